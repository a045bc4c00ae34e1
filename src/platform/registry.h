// The registry: a tree of keys holding named string values, as registration and activation by
// name need it, kept in one text file in the REGEDIT4 form that people read and diff:
//
//   REGEDIT4
//
//   [HKEY_CLASSES_ROOT\.glm]
//   @="Glimmora.Glimmora"
//   "Content Type"="application/glimmora"
//
// A key path is its names joined by '\' ("HKEY_CLASSES_ROOT\CLSID\{...}"); names of keys and
// values compare without regard to the case of ASCII letters and keep the case they were first
// written with. The unnamed value of a key (its default) has the empty name and is written '@'.
// Every key is written as a section of its own (so keys without values survive); subkeys and
// values in the order of their names without case, so the default value comes first.
//
// Text in the file: quoted strings with '\\' and '\"' as the only escapes; a value holding a
// line break or another control character (tab apart) is written as `hex(1):` bytes ending in
// 00, which is read back too, continued over lines by a trailing '\'. Blank lines and lines
// starting with ';' are comments. Lines end in LF when written; CR LF is read as well. Anything
// else (another kind of value, the deletion forms "[-key]" and "name"=-) makes the file damaged.
//
// The file (RegistryFilePath): $GLIMPLAY_REGISTRY, else $XDG_DATA_HOME/glimplay/registry.reg,
// else ~/.local/share/glimplay/registry.reg. A missing or empty file is an empty registry.
// UpdateRegistryFile changes it under an advisory lock (flock on "<file>.lock") held from the
// read to the rename, writing the whole new text to a temporary file in the same folder, synced,
// then renamed over the old file: a concurrent writer never loses another's keys and a writer
// killed half-way leaves the old file whole (the temporary files such a writer leaves behind
// are removed by the next update). A damaged file is reported with its line and never
// overwritten. Readers take no lock: a rename is seen whole or not at all.
//
// Threads: a Registry is a plain value, used by one thread at a time; files are shared between
// processes as said above.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glim {

struct RegistryValue {
  std::string name;  // empty: the key's default value
  std::string data;
};

class Registry {
 public:
  Registry();
  ~Registry();
  Registry(const Registry& other);
  Registry& operator=(const Registry& other);
  Registry(Registry&&) noexcept;
  Registry& operator=(Registry&&) noexcept;

  // A path is usable when it has at least one name and every name is non-empty and free of
  // control characters; the first may not start with '-'.
  static bool ValidKeyPath(std::string_view path);
  // Value names: no control characters ('\\' and '"' are fine; they are escaped).
  static bool ValidValueName(std::string_view name);

  // Creates the key and any missing parents (opening what exists); false for an invalid path.
  bool CreateKey(std::string_view path);
  bool KeyExists(std::string_view path) const;
  // Sets a string value, creating the key; false for an invalid path or name.
  bool SetString(std::string_view path, std::string_view name, std::string_view data);
  std::optional<std::string> ReadString(std::string_view path, std::string_view name) const;
  // Removes a value; false when it was not there.
  bool DeleteValue(std::string_view path, std::string_view name);
  // Removes the key with all its subkeys; false when it was not there.
  bool DeleteTree(std::string_view path);
  // The names of the key's subkeys in order, or of the top-level keys for an empty path.
  std::vector<std::string> Subkeys(std::string_view path) const;
  std::vector<RegistryValue> Values(std::string_view path) const;
  bool Empty() const;

 private:
  struct Key;
  friend std::string FormatRegistryText(const Registry& registry);
  std::unique_ptr<Key> root_;  // nameless: its subkeys are the top-level keys
};

// Where reading failed: the 1-based line and what is wrong there.
struct RegistryTextError {
  size_t line = 0;
  std::string message;
};

// Reads registry text (any bytes); false with the first error when the text is damaged.
bool ParseRegistryText(std::string_view text, Registry* out, RegistryTextError* error);
std::string FormatRegistryText(const Registry& registry);

// The registry file of this user (see above); empty when no folder can be named (no HOME).
std::string RegistryFilePath();

// Reads a registry file; a missing file is an empty registry. False with a message naming the
// file (and the line, when damaged).
bool LoadRegistryFile(const std::string& path, Registry* out, std::string* error);

// Applies `change` to the file's registry under the lock and writes the result atomically;
// the file is left as it is when the change leaves the text unchanged. False with a message
// when the file is damaged (then `change` is not called), cannot be read, or the new text
// cannot be written; the old file is then whole. The folder is created when missing.
bool UpdateRegistryFile(const std::string& path, const std::function<void(Registry&)>& change,
                        std::string* error);

}  // namespace glim
