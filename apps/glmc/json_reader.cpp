/*
 * Parses the source JSON and gives checked, typed access to its values, with errors that name a
 * JSON pointer. ParseSourceJson runs nlohmann's parser with comments allowed and a KeyTracker
 * callback that refuses duplicate keys while the tree is built. It also turns the library's parse
 * and overflow errors into JsonSyntaxError with a line and column. ObjectReader wraps a single
 * object: Find and Required record each key they are asked for, so that Finish, called after all
 * lookups, reports the first remaining key as unknown. The Read functions check a value's type,
 * and sometimes its range, and throw SourceError describing what was found. ClosestName, built on
 * a case-blind edit distance, supplies the "did you mean" hints.
 */
#include "glmc/json_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <tuple>
#include <utility>

namespace glmc {
namespace {

// Where the parser stands while it builds the tree: one entry per open object or array, so a
// duplicate key can be reported with the pointer of its object.
class KeyTracker {
 public:
  // The parser calls this for every event, and returning true keeps every value in the tree. A
  // start pushes a frame, a key is recorded in the top frame, an end pops the frame, and each
  // finished value or container advances its parent array's index.
  bool operator()(int /*depth*/, nlohmann::json::parse_event_t event, Json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    switch (event) {
      case Event::object_start: Open(false); break;
      case Event::array_start: Open(true); break;
      case Event::key: Key(parsed.get<std::string>()); break;
      case Event::object_end:
      case Event::array_end:
        // The frame is popped before ValueDone, so the closed container counts as one element of
        // its parent, not of itself.
        frames_.pop_back();
        ValueDone();
        break;
      case Event::value: ValueDone(); break;
    }
    return true;
  }

 private:
  struct Frame {
    bool isArray = false;
    size_t index = 0;        // arrays: index of the next element
    std::string currentKey;  // objects: key of the member being read
    std::set<std::string> keys;
    std::string component;  // this container's name in its parent ("" for the root)
  };

  void Open(bool isArray) {
    Frame frame;
    frame.isArray = isArray;
    if (!frames_.empty()) {
      const Frame& parent = frames_.back();
      // The name is fixed when the container opens. In {"a": [{}, {}]} the second object gets "1"
      // and the array gets "a".
      frame.component = parent.isArray ? std::to_string(parent.index) : parent.currentKey;
    }
    frames_.push_back(std::move(frame));
  }

  void Key(const std::string& key) {
    Frame& frame = frames_.back();
    // Each object has its own key set, so the same key in two sibling objects is no clash.
    if (!frame.keys.insert(key).second) {
      Pointer where;
      // This starts at 1 because the root has no name. In {"a": {"b": 1, "b": 2}} the error points
      // to /a/b.
      for (size_t i = 1; i < frames_.size(); ++i) where /= frames_[i].component;
      throw SourceError(where / key, "duplicate key '" + key + "'");
    }
    frame.currentKey = key;
  }

  void ValueDone() {
    // Only arrays count their elements; object members are tracked by key instead.
    if (!frames_.empty() && frames_.back().isArray) ++frames_.back().index;
  }

  std::vector<Frame> frames_;
};

std::string JsonTypeName(const Json& value) {
  if (value.is_number()) return "a number";
  if (value.is_string()) return "a string";
  if (value.is_boolean()) return "true or false";
  if (value.is_array()) return "an array";
  if (value.is_object()) return "an object";
  return "null";
}

std::string FormatNumber(double v) {
  char text[32];
  // %g keeps messages short, at 6 significant digits: 0.5 prints as "0.5" and 1234567 as
  // "1.23457e+06".
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

size_t EditDistance(std::string_view a, std::string_view b) {
  // This is Levenshtein distance with a single rolling row. diagonal holds the previous row's
  // value at j - 1. Letters are compared after ASCII lowercasing, so "Colr" and "color" are 1
  // apart.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                  std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

namespace {

// Line and column (both from 1) of byte `end` - 1 of `text`: the last one read when `end`
// bytes have been.
std::pair<int, int> PositionBefore(std::string_view text, size_t end) {
  end = std::min(end, text.size());
  int line = 1, column = 1;
  for (size_t i = 0; i + 1 < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return {line, column};
}

}  // namespace

Json ParseSourceJson(std::string_view text) {
  try {
    KeyTracker tracker;
    // The tracker is passed through std::ref, so one tracker sees every event of the parse instead
    // of a copy per call.
    return Json::parse(text.begin(), text.end(), std::ref(tracker), /*allow_exceptions=*/true,
                       /*ignore_comments=*/true);
  } catch (const Json::parse_error& e) {
    // The library's message reads "[json.exception.parse_error.101] parse error at line L,
    // column C: what went wrong"; keep the last part and the position.
    std::string message = e.what();
    int line = 0, column = 0;
    // When the message has no " at line ", line stays 0 and the position is computed from the byte
    // count instead.
    size_t at = message.find(" at line ");
    if (at != std::string::npos)
      std::sscanf(message.c_str() + at, " at line %d, column %d", &line, &column);
    // The search starts at the position text, so the colon found is the one after the position,
    // just before the description.
    size_t colon = message.find(": ", at == std::string::npos ? 0 : at);
    if (colon != std::string::npos) message = message.substr(colon + 2);
    if (line == 0) std::tie(line, column) = PositionBefore(text, e.byte);  // no position given
    throw JsonSyntaxError(line, column, message);
  } catch (const Json::out_of_range& e) {
    // A number beyond a double ("number overflow parsing '1e400'"): the library says which, not
    // where, so the first place that number stands is named.
    std::string message = e.what();
    size_t open = message.find('\''), close = message.rfind('\'');
    std::string number = open != std::string::npos && close > open ? message.substr(open + 1, close - open - 1) : "";
    // Only the first occurrence of the number's text in the source is found. PositionBefore(offset
    // + 1) gives the position of the number's first character.
    size_t offset = number.empty() ? std::string_view::npos : text.find(number);
    auto [line, column] = offset == std::string_view::npos ? std::pair{1, 1} : PositionBefore(text, offset + 1);
    throw JsonSyntaxError(line, column, "the number " + (number.empty() ? std::string("here") : number) +
                                            " is too large to be read");
  }
}

ObjectReader::ObjectReader(const Json& value, Pointer where)
    : value_(value), where_(std::move(where)) {
  // The check runs once at construction, so every member can treat value_ as an object.
  if (!value_.is_object())
    throw SourceError(where_, "expected an object, found " + JsonTypeName(value_));
}

bool ObjectReader::Has(std::string_view key) const {
  // Unlike Find, this does not mark the key as known, so Finish still reports it if nothing else
  // reads it.
  return value_.contains(std::string(key));
}

const Json* ObjectReader::Find(std::string_view key) {
  std::string name(key);
  // known_ keeps first-asked order without repeats; Finish's list of expected keys follows that
  // order.
  if (std::find(known_.begin(), known_.end(), name) == known_.end()) known_.push_back(name);
  auto it = value_.find(name);
  return it == value_.end() ? nullptr : &*it;
}

const Json& ObjectReader::Required(std::string_view key) {
  const Json* member = Find(key);
  if (member) return *member;
  // A misspelt required key reads better as the typo it is than as a missing key.
  for (const auto& [name, value] : value_.items()) {
    if (std::find(known_.begin(), known_.end(), name) != known_.end()) continue;
    if (ClosestName(name, {std::string(key)}))
      throw SourceError(At(name),
                        "unknown key '" + name + "' (did you mean '" + std::string(key) + "'?)");
  }
  throw SourceError(where_, "missing key '" + std::string(key) + "'");
}

void ObjectReader::Finish() const {
  // This must follow every Find and Required on the object. It throws on the first unknown key met
  // while walking the object's members.
  for (const auto& [key, member] : value_.items()) {
    if (std::find(known_.begin(), known_.end(), key) != known_.end()) continue;
    std::string message = "unknown key '" + key + "'";
    if (std::optional<std::string> near = ClosestName(key, known_)) {
      message += " (did you mean '" + *near + "'?)";
    } else {
      // With no close name, the message lists every known key instead.
      message += "; expected one of:";
      for (size_t i = 0; i < known_.size(); ++i) message += (i ? ", " : " ") + known_[i];
    }
    throw SourceError(At(key), message);
  }
}

double ReadNumber(const Json& value, const Pointer& where) {
  if (!value.is_number())
    throw SourceError(where, "expected a number, found " + JsonTypeName(value));
  double v = value.get<double>();
  if (!std::isfinite(v)) throw SourceError(where, "the number is not finite");
  return v;
}

double ReadNumber(const Json& value, const Pointer& where, double min, double max) {
  double v = ReadNumber(value, where);
  if (v < min || v > max)
    throw SourceError(where, FormatNumber(v) + " is out of range (" + FormatNumber(min) + " to " +
                                 FormatNumber(max) + ")");
  return v;
}

int64_t ReadInteger(const Json& value, const Pointer& where, int64_t min, int64_t max) {
  double v = ReadNumber(value, where);
  // The whole-number test comes before the range test, so 2.5 is reported as not whole. A value
  // like 1e20 passes this test and then fails the range test.
  if (v != std::floor(v))
    throw SourceError(where, "expected a whole number, found " + FormatNumber(v));
  if (v < static_cast<double>(min) || v > static_cast<double>(max))
    throw SourceError(where, FormatNumber(v) + " is out of range (" + std::to_string(min) + " to " +
                                 std::to_string(max) + ")");
  // The range test has already passed, so the value fits in int64_t here.
  return static_cast<int64_t>(v);
}

std::string ReadString(const Json& value, const Pointer& where) {
  if (!value.is_string())
    throw SourceError(where, "expected a string, found " + JsonTypeName(value));
  return value.get<std::string>();
}

bool ReadBool(const Json& value, const Pointer& where) {
  if (!value.is_boolean())
    throw SourceError(where, "expected true or false, found " + JsonTypeName(value));
  return value.get<bool>();
}

const Json& ReadArray(const Json& value, const Pointer& where, size_t minSize, size_t maxSize) {
  if (!value.is_array())
    throw SourceError(where, "expected an array, found " + JsonTypeName(value));
  if (value.size() < minSize || value.size() > maxSize) {
    // For example, 2 to 2 gives "expected 2 elements", 1 to SIZE_MAX gives "expected at least 1
    // element", and 1 to 3 gives "expected 1 to 3 elements".
    std::string expected = minSize == maxSize ? std::to_string(minSize)
                           : maxSize == SIZE_MAX
                               ? "at least " + std::to_string(minSize)
                               : std::to_string(minSize) + " to " + std::to_string(maxSize);
    bool one = (minSize == maxSize || maxSize == SIZE_MAX) && minSize == 1;
    throw SourceError(where, "expected " + expected + (one ? " element" : " elements") +
                                 ", found " + std::to_string(value.size()));
  }
  return value;
}

std::optional<std::string> ClosestName(std::string_view word,
                                       const std::vector<std::string>& candidates) {
  std::optional<std::string> best;
  size_t bestDistance = SIZE_MAX;
  for (const std::string& candidate : candidates) {
    size_t distance = EditDistance(word, candidate);
    // The comparison is strict, so of two equally close candidates the first in the list wins.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = candidate;
    }
  }
  // Close enough: at most a third of the word's letters differ (one for short words).
  size_t allowed = std::max<size_t>(1, word.size() / 3);
  // A 6-letter word allows a distance of 2. "weigth" is 2 away from "weight" (the swapped letters
  // count as two substitutions), so it is suggested. An empty candidate list leaves best empty,
  // and nothing is suggested.
  if (best && bestDistance <= allowed) return best;
  return std::nullopt;
}

}  // namespace glmc
