/*
 * Keeps a tree of keys and string values in memory, with names compared without ASCII case, and
 * moves it to and from REGEDIT4 text and a per-user file. Each Key holds two ordered maps keyed by
 * Folded names, so lookups, duplicate names and the written order all go through that folding.
 * SplitPath and Walk turn backslash paths into steps down the tree. FormatRegistryText walks the
 * tree depth-first with an explicit stack. RegistryTextReader fills a fresh Registry that
 * ParseRegistryText hands over only when the whole text reads. UpdateRegistryFile resolves a link,
 * creates folders, locks, clears leftover temporary files, reads and parses, applies the change,
 * and writes a synced temporary file renamed over the old one only when the text differs.
 */
#include "platform/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "base/ascii.h"
#include "platform/file_lock.h"

namespace glim {

// A registry file larger than this is refused unread: registration writes a few kilobytes.
constexpr size_t kMaxRegistryFileBytes = 16u << 20;
// Keys nest at most this deep, so that walking the tree never recurses further.
constexpr size_t kMaxKeyDepth = 512;

namespace {

constexpr char kHeader[] = "REGEDIT4";
constexpr size_t kHexLineWidth = 76;  // where written hex data continues on the next line

// Tab is let through, as quoted text may hold it; every other byte below 0x20 is a control
// character, while 0x7f and bytes from 0x80 up are not.
bool IsControl(unsigned char c) { return c < 0x20 && c != '\t'; }

// The name without the case of ASCII letters: the key of a name in its key's maps, so that
// lookups and inserts cost a logarithm however many names a (hostile) file holds. Maps order
// std::string by unsigned bytes: the default value's empty name comes first.
std::string Folded(std::string_view name) {
  std::string folded(name);
  // Only ASCII letters change, so names that differ in the case of a non-ASCII letter stay
  // distinct entries.
  for (char& c : folded) c = LowerAscii(c);
  return folded;
}

// The names of a path; nothing for a path deeper than kMaxKeyDepth, counted before any is kept.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> names;
  // Counting separators first bounds both the work and the depth. 511 backslashes make 512 names
  // and pass, while 512 are refused with an empty result, which callers read as an invalid or
  // unreachable path.
  if (static_cast<size_t>(std::count(path.begin(), path.end(), '\\')) >= kMaxKeyDepth) return names;
  size_t start = 0;
  while (true) {
    size_t end = path.find('\\', start);
    // A leading, trailing or doubled '\' yields an empty name here. ValidKeyPath rejects it, and
    // Walk finds no key under it.
    names.push_back(path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return names;
}

// Empty text counts as printable. This one test decides both which names are valid and whether
// data is written quoted or as hex.
bool Printable(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return IsControl(static_cast<unsigned char>(c)); });
}

}  // namespace

// ---- The tree ----

struct Registry::Key {
  // The spelling the key was first created with; its parent's map holds the folded form.
  std::string name;
  std::map<std::string, RegistryValue> values;          // by folded name
  std::map<std::string, std::unique_ptr<Key>> subkeys;  // by folded name

  // Finds a child by its name in any ASCII case; nullptr when there is none.
  Key* Find(std::string_view child) const {
    auto found = subkeys.find(Folded(child));
    return found == subkeys.end() ? nullptr : found->second.get();
  }
  Key* FindOrAdd(std::string_view child) {
    // operator[] inserts an empty slot on a miss, so a new child keeps the spelling given here,
    // while a later call in another case reuses the existing key and its first spelling.
    std::unique_ptr<Key>& slot = subkeys[Folded(child)];
    if (!slot) {
      slot = std::make_unique<Key>();
      slot->name = std::string(child);
    }
    return slot.get();
  }
  // Deep copy: the values map is copied whole and each subkey recursively, as deep as the tree
  // itself.
  std::unique_ptr<Key> Copy() const {
    auto copy = std::make_unique<Key>();
    copy->name = name;
    copy->values = values;
    for (const auto& [folded, k] : subkeys) copy->subkeys.emplace(folded, k->Copy());
    return copy;
  }
};

Registry::Registry() : root_(std::make_unique<Key>()) {}
Registry::~Registry() = default;
Registry::Registry(const Registry& other) : root_(other.root_->Copy()) {}
Registry& Registry::operator=(const Registry& other) {
  if (this != &other) root_ = other.root_->Copy();
  return *this;
}
// The moved-from object gets a fresh empty root rather than null, so every member stays usable on
// it afterwards.
Registry::Registry(Registry&& other) noexcept : root_(std::exchange(other.root_, std::make_unique<Key>())) {}
Registry& Registry::operator=(Registry&& other) noexcept {
  // The old tree goes to the source, which frees it when it is destroyed or reassigned.
  std::swap(root_, other.root_);
  return *this;
}

bool Registry::ValidKeyPath(std::string_view path) {
  // A leading '-' is the "[-key]" deletion form of the text, so no key path may start with it. The
  // empty path names the root, which is never a key that can be created.
  if (path.empty() || path.front() == '-') return false;
  std::vector<std::string_view> names = SplitPath(path);
  // names is empty only when SplitPath found the path too deep.
  return !names.empty() &&
         std::all_of(names.begin(), names.end(), [](std::string_view n) { return !n.empty() && Printable(n); });
}

bool Registry::ValidValueName(std::string_view name) { return Printable(name); }

bool Registry::CreateKey(std::string_view path) {
  if (!ValidKeyPath(path)) return false;
  Key* key = root_.get();
  // Existing keys are opened and missing ones made: for "A\B\C" with only A present, B and C are
  // added. Validation comes first, so a bad path creates nothing.
  for (std::string_view name : SplitPath(path)) key = key->FindOrAdd(name);
  return true;
}

namespace {

// The key at `path` under `root`, or nullptr; the empty path is the root itself.
template <class KeyT>
KeyT* Walk(KeyT* root, std::string_view path) {
  // Subkeys and DeleteTree rely on the empty path meaning the root; the other lookups turn it away
  // before calling.
  if (path.empty()) return root;
  std::vector<std::string_view> names = SplitPath(path);
  if (names.empty()) return nullptr;  // deeper than any key
  KeyT* key = root;
  for (std::string_view name : names) {
    key = key->Find(name);
    if (!key) return nullptr;
  }
  return key;
}

}  // namespace

// The empty path would reach the root, which is not a key of its own.
bool Registry::KeyExists(std::string_view path) const { return !path.empty() && Walk(root_.get(), path); }

bool Registry::SetString(std::string_view path, std::string_view name, std::string_view data) {
  // CreateKey validates the path and makes the key, so the Walk that follows finds it.
  if (!ValidValueName(name) || !CreateKey(path)) return false;
  Key* key = Walk(root_.get(), path);
  // try_emplace keeps an existing entry and its first-written name. Setting "content type" after
  // "Content Type" replaces only the data and keeps the spelling "Content Type".
  auto [slot, added] = key->values.try_emplace(Folded(name), RegistryValue{std::string(name), std::string(data)});
  if (!added) slot->second.data = std::string(data);
  return true;
}

std::optional<std::string> Registry::ReadString(std::string_view path, std::string_view name) const {
  // The empty path is refused, so the root's values map is never reached from here.
  Key* key = path.empty() ? nullptr : Walk(root_.get(), path);
  if (!key) return std::nullopt;
  auto found = key->values.find(Folded(name));
  return found == key->values.end() ? std::nullopt : std::optional<std::string>(found->second.data);
}

bool Registry::DeleteValue(std::string_view path, std::string_view name) {
  Key* key = path.empty() ? nullptr : Walk(root_.get(), path);
  return key && key->values.erase(Folded(name)) > 0;
}

bool Registry::DeleteTree(std::string_view path) {
  if (path.empty()) return false;
  size_t split = path.rfind('\\');
  // Splits at the last '\': "A\B\C" gives parent "A\B" and name "C". A path without '\' has the
  // root as its parent. Erasing the unique_ptr frees the whole subtree.
  std::string_view parentPath = split == std::string_view::npos ? std::string_view() : path.substr(0, split);
  std::string_view name = split == std::string_view::npos ? path : path.substr(split + 1);
  Key* parent = Walk(root_.get(), parentPath);
  return parent && parent->subkeys.erase(Folded(name)) > 0;
}

std::vector<std::string> Registry::Subkeys(std::string_view path) const {
  std::vector<std::string> names;
  // An empty path gives the root and so the top-level keys. They come in folded order, each in its
  // stored spelling.
  if (const Key* key = Walk(root_.get(), path))
    for (const auto& entry : key->subkeys) names.push_back(entry.second->name);
  return names;
}

std::vector<RegistryValue> Registry::Values(std::string_view path) const {
  std::vector<RegistryValue> values;
  // An empty path gives nothing, as the root holds no values reachable by path.
  if (const Key* key = path.empty() ? nullptr : Walk(root_.get(), path))
    for (const auto& entry : key->values) values.push_back(entry.second);
  return values;
}

// A key without values still counts, matching the text, where every key gets a section of its own.
bool Registry::Empty() const { return root_->subkeys.empty(); }

// ---- Text ----

namespace {

// Only '\' and '"' are escaped, the two escapes ReadQuoted accepts. Data holding control
// characters is sent to hex instead.
void AppendQuoted(std::string_view text, std::string* out) {
  out->push_back('"');
  for (char c : text) {
    if (c == '\\' || c == '"') out->push_back('\\');
    out->push_back(c);
  }
  out->push_back('"');
}

// `hex(1):` bytes with the terminating zero, continued over lines as the file form has it.
void AppendHexString(std::string_view data, size_t column, std::string* out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out->append("hex(1):");
  // Seven columns for "hex(1):".
  column += 7;
  // i runs one past the data so that the terminating 00 is written; the first byte follows the
  // prefix without a comma.
  for (size_t i = 0; i <= data.size(); ++i) {
    unsigned char byte = i < data.size() ? static_cast<unsigned char>(data[i]) : 0;
    if (i > 0) {
      out->push_back(',');
      ++column;
      // column + 3 reserves the two digits and one more character, the next comma or the '\' that
      // continues the line, so that no line passes kHexLineWidth. A continued line starts at
      // column 2, after its two spaces.
      if (column + 3 > kHexLineWidth) {
        out->append("\\\n  ");
        column = 2;
      }
    }
    out->push_back(kDigits[byte >> 4]);
    out->push_back(kDigits[byte & 15]);
    column += 2;
  }
}

void AppendValue(const RegistryValue& value, std::string* out) {
  // lineStart tells the hex writer how many columns the name and '=' already used: "Content Type"=
  // takes 15.
  size_t lineStart = out->size();
  if (value.name.empty()) {
    out->push_back('@');
  } else {
    AppendQuoted(value.name, out);
  }
  out->push_back('=');
  // A value with a line break, or any other control character but tab, goes to hex(1).
  if (Printable(value.data)) {
    AppendQuoted(value.data, out);
  } else {
    AppendHexString(value.data, out->size() - lineStart, out);
  }
  out->push_back('\n');
}

}  // namespace

std::string FormatRegistryText(const Registry& registry) {
  std::string out = std::string(kHeader) + "\n\n";
  // Depth-first, parents before children; an explicit stack of (key, path) keeps the walk flat.
  struct Pending {
    const Registry::Key* key;
    std::string path;
  };
  std::vector<Pending> stack;
  // Pushing in reverse makes the stack pop the top-level keys in folded-name order.
  for (auto k = registry.root_->subkeys.rbegin(); k != registry.root_->subkeys.rend(); ++k)
    stack.push_back({k->second.get(), k->second->name});
  while (!stack.empty()) {
    // Moved out before pop_back, which destroys the element.
    Pending next = std::move(stack.back());
    stack.pop_back();
    out += "[" + next.path + "]\n";
    for (const auto& entry : next.key->values) AppendValue(entry.second, &out);  // the default first
    // A blank line ends every section, including one without values.
    out.push_back('\n');
    for (auto k = next.key->subkeys.rbegin(); k != next.key->subkeys.rend(); ++k)
      stack.push_back({k->second.get(), next.path + "\\" + k->second->name});
  }
  return out;
}

namespace {

// Reads the text line by line; the first error sticks and ends the reading.
class RegistryTextReader {
 public:
  // The reader keeps views into text and writes into out as it goes. ParseRegistryText gives it a
  // throwaway Registry, so a failed read leaves the caller's untouched.
  RegistryTextReader(std::string_view text, Registry* out) : text_(text), out_(out) {}

  bool Read(RegistryTextError* error) {
    bool header = false;
    std::string_view line;
    // Stopping at the first failure keeps error_ on the first error and its line. Text with no
    // non-blank lines reads as an empty registry, because the header is never checked then.
    while (!failed_ && NextLine(&line)) {
      std::string_view trimmed = TrimEnd(line);
      // Blank lines are skipped everywhere, but ';' comments only after the header: a first line
      // starting with ';' fails the header check.
      if (trimmed.empty() || (header && trimmed.front() == ';')) continue;
      if (!header) {
        if (trimmed != kHeader) Fail("the file does not start with the line REGEDIT4");
        header = true;
      } else if (trimmed.front() == '[') {
        ReadSection(trimmed);
      } else if (trimmed.front() == '@' || trimmed.front() == '"') {
        ReadValue(trimmed);
      } else {
        // Lines are trimmed only at their end, so an indented key or value line ends up here.
        Fail("expected a [key] line or a value (\"name\"=... or @=...)");
      }
    }
    if (failed_ && error) *error = error_;
    return !failed_;
  }

 private:
  static std::string_view TrimEnd(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
  }
  static std::string_view TrimStart(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
  }

  // Every call consumes and counts one line, including the continuation lines ReadHexString pulls,
  // so lineNumber_ is the 1-based number of the last line read.
  bool NextLine(std::string_view* line) {
    if (at_ >= text_.size()) return false;
    size_t end = text_.find('\n', at_);
    if (end == std::string_view::npos) end = text_.size();
    *line = text_.substr(at_, end - at_);
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    // After the last line, end + 1 may pass text_.size(), which the first check treats as the end,
    // so a final LF yields no extra empty line.
    at_ = end + 1;
    ++lineNumber_;
    return true;
  }

  void Fail(std::string message) {
    if (failed_) return;
    failed_ = true;
    error_ = {lineNumber_, std::move(message)};
  }

  void ReadSection(std::string_view line) {
    // The line is non-empty and starts with '['. The path is what lies between the brackets:
    // "[A\B]" gives "A\B", and "[]" gives an empty path that CreateKey refuses.
    if (line.back() != ']') return Fail("a [key] line must end with ']'");
    std::string_view path = line.substr(1, line.size() - 2);
    // Checked before CreateKey only so that the deletion form gets its own message; CreateKey
    // refuses it too.
    if (!path.empty() && path.front() == '-') return Fail("deleting keys ([-key]) is not supported here");
    if (!out_->CreateKey(path)) return Fail("not a usable key path");
    // The values that follow go to this key. section_ stays empty until the first key line, which
    // is how ReadValue rejects earlier values.
    section_ = std::string(path);
  }

  // A quoted text at the start of `*rest`; moves `*rest` past it.
  bool ReadQuoted(std::string_view* rest, std::string* text) {
    // *rest starts at the opening quote, hence i from 1. On success *rest begins just after the
    // closing quote: "ab"=x gives ab with =x left.
    std::string_view s = *rest;
    text->clear();
    for (size_t i = 1; i < s.size(); ++i) {
      char c = s[i];
      if (c == '"') {
        *rest = s.substr(i + 1);
        return true;
      }
      // Since control characters other than tab are refused, a quoted value never holds a line
      // break; such data arrives only through hex(1).
      if (IsControl(static_cast<unsigned char>(c))) {
        Fail("a control character inside a quoted text");
        return false;
      }
      if (c == '\\') {
        if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) {
          Fail("inside quotes only \\\\ and \\\" are escapes");
          return false;
        }
        c = s[++i];
      }
      text->push_back(c);
    }
    Fail("a quoted text does not end on its line");
    return false;
  }

  void ReadValue(std::string_view line) {
    if (section_.empty()) return Fail("a value before any [key] line");
    std::string name;
    std::string_view rest = line;
    // '@' is the default value, kept under the empty name.
    if (rest.front() == '@') {
      rest.remove_prefix(1);
    } else if (!ReadQuoted(&rest, &name)) {
      return;
    }
    // Spaces and tabs may surround '='.
    rest = TrimStart(rest);
    if (rest.empty() || rest.front() != '=') return Fail("expected '=' after the value name");
    rest = TrimStart(rest.substr(1));
    std::string data;
    if (!rest.empty() && rest.front() == '"') {
      if (!ReadQuoted(&rest, &data)) return;
      // Only blanks may follow the closing quote; the line's end was already trimmed.
      if (!TrimStart(rest).empty()) return Fail("text after the quoted value");
    } else if (rest.substr(0, 7) == "hex(1):") {
      if (!ReadHexString(rest.substr(7), &data)) return;
    } else {
      // Other kinds of value and the deletion form "name"=- land here, and the whole text counts
      // as damaged.
      return Fail("only string values are kept (\"text\" or hex(1):...)");
    }
    if (!out_->SetString(section_, name, data)) Fail("not a usable value name");
  }

  // -1 marks a character that is not hex; a to f are accepted in either case.
  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  }

  // Comma-separated bytes ending in 00, over continuation lines ending in '\'.
  bool ReadHexString(std::string_view rest, std::string* data) {
    std::string bytes;
    while (true) {
      std::string_view part = TrimEnd(rest);
      // A trailing '\' after trimming means the bytes continue on the next line. That line is
      // taken straight from the text, so the blank and ';' rules do not apply to it.
      bool continued = !part.empty() && part.back() == '\\';
      if (continued) part.remove_suffix(1);
      if (!ReadHexBytes(part, &bytes)) return false;
      if (!continued) break;
      std::string_view next;
      if (!NextLine(&next)) {
        Fail("hex data continues past the end of the file");
        return false;
      }
      rest = next;
    }
    // "61,62,00" gives the bytes a, b and 0; the 00 is dropped and the data is "ab". A zero byte
    // anywhere earlier is refused below.
    if (bytes.empty() || bytes.back() != '\0') {
      Fail("a hex(1) string must end with the byte 00");
      return false;
    }
    bytes.pop_back();
    if (bytes.find('\0') != std::string::npos) {
      Fail("a string value holds a zero byte");
      return false;
    }
    *data = std::move(bytes);
    return true;
  }

  bool ReadHexBytes(std::string_view part, std::string* bytes) {
    part = TrimStart(TrimEnd(part));
    while (!part.empty()) {
      // Both digits must be present: a lone digit at the end, as in "6", fails like a character
      // that is not hex.
      int high = part.size() >= 2 ? HexDigit(part[0]) : -1;
      int low = part.size() >= 2 ? HexDigit(part[1]) : -1;
      if (high < 0 || low < 0) {
        Fail("expected two hex digits per byte");
        return false;
      }
      // "4f" gives 4 * 16 + 15 = 79.
      bytes->push_back(static_cast<char>(high << 4 | low));
      part = TrimStart(part.substr(2));
      // A trailing comma ends the part without error, which lets a continued line end in ",\". A
      // doubled comma fails as a missing digit.
      if (part.empty()) break;
      if (part.front() != ',') {
        Fail("expected ',' between hex bytes");
        return false;
      }
      part = TrimStart(part.substr(1));
    }
    return true;
  }

  std::string_view text_;
  Registry* out_;
  // Offset of the next unread line in text_.
  size_t at_ = 0;
  size_t lineNumber_ = 0;
  // Path of the last [key] line, as written there.
  std::string section_;
  bool failed_ = false;
  RegistryTextError error_;
};

}  // namespace

bool ParseRegistryText(std::string_view text, Registry* out, RegistryTextError* error) {
  // Parsing into a local Registry and moving it only on success leaves *out as it was when the
  // text is damaged.
  Registry parsed;
  if (!RegistryTextReader(text, &parsed).Read(error)) return false;
  *out = std::move(parsed);
  return true;
}

// ---- The file ----

namespace {

// Reads errno, so it has to be called right after the failing call.
std::string ErrnoText(const std::string& path, const char* doing) {
  return path + ": " + doing + ": " + std::strerror(errno);
}

// HOME wins when it is set and non-empty; otherwise the password entry of the real user id is
// used; the result is empty when neither names a folder.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[4096];
  // getpwuid_r fails for an entry larger than the buffer, and the result is then empty.
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return "";
}

// "/a/b" gives "/a", "/a" gives "/", and a bare name gives ".".
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// mkdir -p.
bool MakeFolders(const std::string& folder, std::string* error) {
  struct stat st;
  // An existing folder ends the recursion, so it climbs only as far as the first existing
  // ancestor. At "/" or "." FolderOf returns the same string, which also stops it.
  if (::stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    *error = folder + ": not a folder";
    return false;
  }
  std::string parent = FolderOf(folder);
  if (parent != folder && !MakeFolders(parent, error)) return false;
  // EEXIST is accepted because another process may create the folder between the stat and the
  // mkdir.
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    *error = ErrnoText(folder, "cannot create the folder");
    return false;
  }
  return true;
}

// Reads a whole regular file of at most kMaxRegistryFileBytes; `missing` tells a file that
// does not exist (not an error).
bool ReadWholeFile(const std::string& path, std::string* text, bool* missing, mode_t* mode, std::string* error) {
  *missing = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only ENOENT counts as missing; any other failure to open is an error.
    if (errno == ENOENT) {
      *missing = true;
      return true;
    }
    *error = ErrnoText(path, "cannot open");
    return false;
  }
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) {
    *error = ErrnoText(path, "cannot read");
  } else if (!S_ISREG(st.st_mode)) {
    *error = path + ": not a regular file";
    ok = false;
  } else if (static_cast<uint64_t>(st.st_size) > kMaxRegistryFileBytes) {
    *error = path + ": larger than a registry file can be (" + std::to_string(kMaxRegistryFileBytes) + " bytes)";
    ok = false;
  }
  if (ok) {
    // Only the permission bits are kept, so a rewrite can give the new file the same mode.
    if (mode) *mode = st.st_mode & 07777;
    text->clear();
    char buffer[65536];
    while (true) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *error = ErrnoText(path, "cannot read");
        ok = false;
        break;
      }
      if (n == 0) break;
      // Checked again while reading, because the file can grow after fstat.
      if (text->size() + static_cast<size_t>(n) > kMaxRegistryFileBytes) {
        *error = path + ": grew past the size a registry file can have while being read";
        ok = false;
        break;
      }
      text->append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return ok;
}

bool ParseFile(const std::string& path, const std::string& text, Registry* out, std::string* error) {
  RegistryTextError textError;
  // The message reads path:line: text, followed by the note that the file is left as it is.
  if (ParseRegistryText(text, out, &textError)) return true;
  *error = path + ":" + std::to_string(textError.line) + ": " + textError.message +
           " (the registry file is damaged; it is left as it is)";
  return false;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // write may take fewer bytes than asked, so the loop resumes where it stopped. A zero return
    // counts as failure rather than looping forever.
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// "registry.reg" gives "registry.reg.tmp-", to which mkostemp adds six characters.
std::string TempPrefix(const std::string& path) { return BaseName(path) + ".tmp-"; }

// Temporary files are only made under the lock: any found while holding it were left by a
// writer that died.
void RemoveLeftoverTempFiles(const std::string& path) {
  std::string folder = FolderOf(path);
  std::string prefix = TempPrefix(path);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  // Names are collected first and unlinked only after closedir, so the folder is not changed while
  // it is being listed.
  std::vector<std::string> leftovers;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    // Only the prefix followed by exactly six characters matches, the length of the XXXXXX that
    // mkostemp fills in, so the lock file and the registry file are left alone.
    if (name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix)
      leftovers.emplace_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : leftovers) ::unlink((folder + "/" + name).c_str());
}

// Writes `text` to a new temporary file beside `path`, synced, and renames it over `path`.
bool ReplaceFile(const std::string& path, const std::string& text, mode_t mode, std::string* error) {
  std::string folder = FolderOf(path);
  // mkostemp fills in the XXXXXX in place, hence the writable temp.data(). The file is made beside
  // path so that the rename stays within one filesystem.
  std::string temp = folder + "/" + TempPrefix(path) + "XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = ErrnoText(path, "cannot create a temporary file beside it");
    return false;
  }
  // fchmod gives the new file the old file's mode (0644 when there was none). fsync puts the data
  // on disk before the rename can make it visible.
  bool ok = WriteAll(fd, text) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  if (!ok) *error = ErrnoText(path, "cannot write");
  // A close error overrides the message only when nothing failed before, so an earlier message is
  // kept.
  if (::close(fd) != 0 && ok) {
    *error = ErrnoText(path, "cannot write");
    ok = false;
  }
  // rename replaces path in one step, so readers see either the old text or the new.
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    *error = ErrnoText(path, "cannot replace");
    ok = false;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
  return true;
}

// A symbolic link is followed, so that a registry kept elsewhere stays a link.
std::string WritablePath(const std::string& path, std::string* error) {
  struct stat st;
  // Anything that is not a symbolic link, including a path that does not exist yet, is used as
  // given.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  // realpath resolves every link in the chain, so the rename replaces the final target and the
  // link stays a link. A link to a missing target makes realpath fail.
  if (!::realpath(path.c_str(), resolved)) {
    *error = ErrnoText(path, "cannot follow the link");
    return "";
  }
  return resolved;
}

}  // namespace

std::string RegistryFilePath() {
  const char* explicitPath = std::getenv("GLIMPLAY_REGISTRY");
  if (explicitPath && *explicitPath) return explicitPath;
  // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules say.
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && dataHome[0] == '/') return std::string(dataHome) + "/glimplay/registry.reg";
  std::string home = HomeFolder();
  // An empty result makes UpdateRegistryFile fail with its message about the environment
  // variables.
  if (home.empty()) return "";
  return home + "/.local/share/glimplay/registry.reg";
}

bool LoadRegistryFile(const std::string& path, Registry* out, std::string* error) {
  std::string text;
  bool missing = false;
  // A plain read does not need the mode, hence nullptr. An existing empty file parses as an empty
  // registry, as a missing one does.
  if (!ReadWholeFile(path, &text, &missing, nullptr, error)) return false;
  if (missing) {
    *out = Registry();
    return true;
  }
  return ParseFile(path, text, out, error);
}

bool UpdateRegistryFile(const std::string& requestedPath, const std::function<void(Registry&)>& change,
                        std::string* error) {
  if (requestedPath.empty()) {
    *error = "no registry file: set GLIMPLAY_REGISTRY, XDG_DATA_HOME or HOME";
    return false;
  }
  // Resolving the link first puts the lock, the temporary files and the rename next to the real
  // file.
  std::string path = WritablePath(requestedPath, error);
  if (path.empty() || !MakeFolders(FolderOf(path), error)) return false;
  // The lock lives on a separate file, so it is not affected when the rename replaces the registry
  // file.
  FileLock lock(path + ".lock", error);
  if (!lock.Held()) return false;
  RemoveLeftoverTempFiles(path);

  std::string oldText;
  bool missing = false;
  // 0644 is the mode for a file created now; an existing file's mode replaces it.
  mode_t mode = 0644;
  if (!ReadWholeFile(path, &oldText, &missing, &mode, error)) return false;
  Registry registry;
  // A damaged file returns here before change runs, so it is never overwritten.
  if (!missing && !ParseFile(path, oldText, &registry, error)) return false;
  std::string before = FormatRegistryText(registry);
  change(registry);
  std::string after = FormatRegistryText(registry);
  // Comparing formatted text rather than trees means a change that sets a value to what it already
  // was writes nothing. An empty registry formats to just the header, so a missing file stays
  // missing unless keys are added.
  if (after == before) return true;  // nothing to write (a missing file stays missing)
  return ReplaceFile(path, after, mode, error);
}

}  // namespace glim
