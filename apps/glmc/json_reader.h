// Reading the JSON of a movie source with every mistake tied to its place.
//
// A source is parsed with ParseSourceJson: syntax errors come back with their line and column,
// and a key given twice in one object is an error (the parser would silently keep the last).
// The semantic readers then walk the tree with ObjectReader, which hands out the members an
// object may have and, in Finish(), reports any member nobody asked for, so a typo in a key
// never passes unnoticed. Every semantic mistake is thrown as a SourceError holding the JSON
// pointer of the value at fault ("/library/logo/path") and a message; the command line prints
// them as "FILE: POINTER: MESSAGE".
//
// Usage:
//   Json root = ParseSourceJson(text);                  // throws JsonSyntaxError
//   ObjectReader movie(root["movie"], Pointer("/movie"));
//   double rate = ReadNumber(movie.Required("frameRate"), movie.At("frameRate"));
//   movie.Finish();                                     // throws on unknown keys
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace glmc {

// Objects keep their members in source order: the library's order is the order of definition.
using Json = nlohmann::ordered_json;
using Pointer = Json::json_pointer;

// A mistake in the source, at the value `pointer` names ("" for the whole document).
class SourceError : public std::runtime_error {
 public:
  SourceError(const Pointer& where, const std::string& message)
      : std::runtime_error(message), pointer(where.to_string()) {}
  std::string pointer;
};

// The text is not JSON: line and column (both from 1) of the offending character.
class JsonSyntaxError : public std::runtime_error {
 public:
  JsonSyntaxError(int atLine, int atColumn, const std::string& message)
      : std::runtime_error(message), line(atLine), column(atColumn) {}
  int line;
  int column;
};

// Parses a source. Comments (// and /* */) are allowed; a duplicate key throws a SourceError
// at the repeated member.
Json ParseSourceJson(std::string_view text);

// The members of one JSON object, handed out by name.
class ObjectReader {
 public:
  // Throws unless `value` is an object.
  ObjectReader(const Json& value, Pointer where);

  const Pointer& Where() const { return where_; }
  Pointer At(std::string_view key) const { return where_ / std::string(key); }
  bool Has(std::string_view key) const;
  // The member, or nullptr when absent; either way the key counts as known.
  const Json* Find(std::string_view key);
  // The member; throws "missing key" when absent.
  const Json& Required(std::string_view key);
  // Throws at the first member that was never asked for, naming the keys this object takes.
  void Finish() const;

 private:
  const Json& value_;
  Pointer where_;
  std::vector<std::string> known_;
};

// Typed values; each throws a SourceError at `where` when the value does not fit.
double ReadNumber(const Json& value, const Pointer& where);
double ReadNumber(const Json& value, const Pointer& where, double min, double max);
int64_t ReadInteger(const Json& value, const Pointer& where, int64_t min, int64_t max);
std::string ReadString(const Json& value, const Pointer& where);
bool ReadBool(const Json& value, const Pointer& where);
// A JSON array, checked to hold between `minSize` and `maxSize` elements.
const Json& ReadArray(const Json& value, const Pointer& where, size_t minSize = 0,
                      size_t maxSize = SIZE_MAX);

// The closest of `candidates` to a misspelt `word`, when one is close enough to suggest.
std::optional<std::string> ClosestName(std::string_view word,
                                       const std::vector<std::string>& candidates);

}  // namespace glmc
