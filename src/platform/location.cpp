/*
 * Parses, resolves and checks URI-style locations for the player. SplitLocation cuts a string into
 * scheme, authority, path, query and fragment. ResolveParts combines a reference with a base
 * following RFC 3986, and JoinLocation reassembles the result. A base that is a bare file path is
 * first turned into a file: location by PathToFileLocation. CheckNavigationLocation ties these
 * together: it cleans a location as browsers do, allows a few schemes outright, and resolves a
 * relative location against the movie's location before deciding. The part views point into the
 * text that was split, which must outlive them.
 */
#include "platform/location.h"

#include <unistd.h>

#include <cstdlib>

#include "base/ascii.h"

namespace glim {
namespace {

constexpr size_t kNone = std::string_view::npos;

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  c = LowerAscii(c);
  // Returns -1 for any character that is not a hexadecimal digit, which callers read as no escape.
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

void AppendEscape(std::string* out, uint8_t byte) {
  // Escapes use upper-case hex digits: byte 0x20 becomes %20 and 0xE9 becomes %E9.
  static constexpr char kHex[] = "0123456789ABCDEF";
  out->push_back('%');
  out->push_back(kHex[byte >> 4]);
  out->push_back(kHex[byte & 0xF]);
}

// The position of the colon that ends a valid scheme, or kNone.
size_t SchemeEnd(std::string_view s) {
  if (s.empty() || !IsAlpha(s[0])) return kNone;
  for (size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == ':') return i;
    if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return kNone;
  }
  return kNone;
}

// The five components of a URI reference; views into the text it was split from, except the
// path, which resolution builds anew.
struct LocationParts {
  bool hasScheme = false;
  std::string_view scheme;
  bool hasAuthority = false;
  std::string_view authority;
  std::string path;
  bool hasQuery = false;
  std::string_view query;
  bool hasFragment = false;
  std::string_view fragment;
};

LocationParts SplitLocation(std::string_view s) {
  LocationParts p;
  size_t colon = SchemeEnd(s);
  if (colon != kNone) {
    p.hasScheme = true;
    p.scheme = s.substr(0, colon);
    s.remove_prefix(colon + 1);
  }
  // The fragment is cut off before the query, so a '?' inside a fragment stays in the fragment.
  if (size_t hash = s.find('#'); hash != kNone) {
    p.hasFragment = true;
    p.fragment = s.substr(hash + 1);
    s = s.substr(0, hash);
  }
  if (size_t question = s.find('?'); question != kNone) {
    // hasQuery marks a query that is present but empty, so "a?" joins back as "a?".
    p.hasQuery = true;
    p.query = s.substr(question + 1);
    s = s.substr(0, question);
  }
  // The authority runs to the first '/' of what remains: "//h/p" gives authority "h" and path
  // "/p", and "//h" gives an empty path.
  if (s.substr(0, 2) == "//") {
    s.remove_prefix(2);
    size_t slash = s.find('/');
    p.hasAuthority = true;
    p.authority = s.substr(0, slash);
    s = slash == kNone ? std::string_view() : s.substr(slash);
  }
  p.path = s;
  return p;
}

std::string JoinLocation(const LocationParts& p) {
  std::string out;
  if (p.hasScheme) out.append(p.scheme).append(":");
  if (p.hasAuthority) out.append("//").append(p.authority);
  out.append(p.path);
  if (p.hasQuery) out.append("?").append(p.query);
  if (p.hasFragment) out.append("#").append(p.fragment);
  return out;
}

void RemoveLastSegment(std::string* out) {
  size_t slash = out->rfind('/');
  // With no slash, the whole output is cleared.
  out->erase(slash == std::string::npos ? 0 : slash);
}

// RFC 3986 remove_dot_segments: "." and ".." segments folded into the path.
std::string RemoveDotSegments(std::string_view in) {
  // "/a/b/../c/./d" becomes "/a/c/d": "/a" and "/b" are copied, "/../" drops "/b", "/c" is copied,
  // "/./" is skipped, and "/d" is copied.
  std::string out;
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./")) {
      in.remove_prefix(2);
    } else if (in.starts_with("/./")) {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = in.substr(0, 1);
    } else if (in.starts_with("/../")) {
      in.remove_prefix(3);
      RemoveLastSegment(&out);
    } else if (in == "/..") {
      in = in.substr(0, 1);
      RemoveLastSegment(&out);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      // An ordinary segment is copied with its leading slash, up to but not including the next
      // slash.
      size_t end = in.find('/', 1);
      if (end == kNone) end = in.size();
      out.append(in.substr(0, end));
      in.remove_prefix(end);
    }
  }
  return out;
}

// RFC 3986 merge: a relative path appended to the base path's directory.
std::string MergePaths(const LocationParts& base, std::string_view relative) {
  if (base.hasAuthority && base.path.empty()) return "/" + std::string(relative);
  size_t slash = base.path.rfind('/');
  std::string merged = slash == kNone ? std::string() : base.path.substr(0, slash + 1);
  return merged.append(relative);
}

// RFC 3986 reference resolution (5.2.2) of `r` against the absolute base `b`.
std::string ResolveParts(const LocationParts& b, const LocationParts& r) {
  // The reference's own parts stand unless the base fills them in.
  LocationParts t = r;
  // The result always has a scheme, since the base is absolute, and its fragment is always the
  // reference's.
  t.hasScheme = true;
  if (!r.hasScheme) {
    t.scheme = b.scheme;
    if (!r.hasAuthority) {
      t.hasAuthority = b.hasAuthority;
      t.authority = b.authority;
      if (r.path.empty()) {
        t.path = b.path;
        if (!r.hasQuery) {
          t.hasQuery = b.hasQuery;
          t.query = b.query;
        }
        return JoinLocation(t);
      }
      // A relative path is merged with the base path; an absolute one stands as given.
      if (!r.path.starts_with('/')) t.path = MergePaths(b, r.path);
    }
  }
  t.path = RemoveDotSegments(t.path);
  return JoinLocation(t);
}

// Decodes %XX escapes; a "%" that starts no escape stands for itself. False on an escaped zero
// byte, which no path or scheme may hold.
bool PercentDecode(std::string_view in, std::string* out) {
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    // A '%' needs two more characters after it to start an escape: "a%41" gives "aA", while "%4"
    // at the end and "%zz" stay as written.
    int high = in[i] == '%' && i + 2 < in.size() ? HexValue(in[i + 1]) : -1;
    int low = high >= 0 ? HexValue(in[i + 2]) : -1;
    if (low < 0) {
      out->push_back(in[i]);
      continue;
    }
    // %00 fails the whole decode.
    if (high == 0 && low == 0) return false;
    out->push_back(static_cast<char>(high << 4 | low));
    i += 2;
  }
  return true;
}

bool KeptInFileLocation(char c) {
  // Every other byte is percent-encoded, including space, '%', '?', '#' and all bytes above 0x7F.
  // A file path therefore cannot be read as a query or fragment, and it decodes back unchanged.
  static constexpr std::string_view kKept = "/-._~!$&'()*+,;=:@";
  return IsAlpha(c) || IsDigit(c) || kKept.find(c) != kNone;
}

std::string CurrentDirectory() {
  // glibc allocates a buffer of the right size when given none.
  char* cwd = getcwd(nullptr, 0);
  if (!cwd) return {};  // unreachable directory: the relative path is taken from the root
  std::string dir(cwd);
  std::free(cwd);
  return dir;
}

// What browsers do to a location before they parse it: leading and trailing C0 controls and
// spaces dropped, tabs and line breaks anywhere removed.
std::string CleanAsBrowsersDo(std::string_view location) {
  auto isEdgeJunk = [](char c) { return static_cast<uint8_t>(c) <= 0x20; };
  while (!location.empty() && isEdgeJunk(location.front())) location.remove_prefix(1);
  while (!location.empty() && isEdgeJunk(location.back())) location.remove_suffix(1);
  std::string cleaned;
  for (char c : location) {
    if (c != '\t' && c != '\n' && c != '\r') cleaned.push_back(c);
  }
  return cleaned;
}

// A relative location whose first segment holds a colon, literally or percent-encoded, would be
// read as a scheme by a less careful parser further on.
bool HidesScheme(std::string_view relative) {
  // The first segment ends at '/', '?', '#' or '\\': "1a:b" has no valid scheme yet is caught
  // here. An escaped zero byte also counts as hiding a scheme, because it fails to decode.
  std::string_view first = relative.substr(0, relative.find_first_of("/?#\\"));
  std::string decoded;
  return !PercentDecode(first, &decoded) || decoded.find(':') != std::string::npos;
}

NavigationDecision Allowed(std::string_view location) {
  // The allowed location has bytes up to 0x20 and byte 0x7F escaped; bytes above 0x7F are kept.
  return {true, EscapeLocationBytes(location, LocationEscape::kControlsAndSpace), {}};
}

NavigationDecision Refused(std::string reason) { return {false, {}, std::move(reason)}; }

}  // namespace

std::string LocationScheme(std::string_view location) {
  size_t colon = SchemeEnd(location);
  std::string scheme;
  if (colon == kNone) return scheme;
  // The scheme is lower-cased, so "HTTP" and "http" compare equal; a location without a scheme
  // gives an empty string.
  for (char c : location.substr(0, colon)) scheme.push_back(LowerAscii(c));
  return scheme;
}

bool IsAbsoluteLocation(std::string_view location) { return SchemeEnd(location) != kNone; }

bool ResolveLocation(std::string_view base, std::string_view reference, std::string* resolved) {
  std::string fileBase;
  if (!IsAbsoluteLocation(base)) {
    // A base without a scheme is taken as a file path. An empty base, or one that is only a query
    // or fragment, cannot be used.
    if (base.empty() || base[0] == '?' || base[0] == '#') return false;
    fileBase = PathToFileLocation(base);
    base = fileBase;
  }
  *resolved = ResolveParts(SplitLocation(base), SplitLocation(reference));
  return true;
}

bool FileLocationToPath(std::string_view location, std::string* path, std::string* error) {
  if (LocationScheme(location) != "file") {
    *error = "not a file: location";
    return false;
  }
  LocationParts parts = SplitLocation(location);
  std::string host;
  for (char c : parts.authority) host.push_back(LowerAscii(c));
  if (!host.empty() && host != "localhost") {
    *error = "a file: location on another host (" + host + ")";
    return false;
  }
  if (!parts.path.starts_with('/')) {
    *error = "a file: location without an absolute path";
    return false;
  }
  if (!PercentDecode(parts.path, path)) {
    *error = "a file: location with an escaped zero byte";
    return false;
  }
  return true;
}

std::string PathToFileLocation(std::string_view path) {
  std::string absolute;
  if (!path.starts_with('/')) absolute = CurrentDirectory() + "/";
  absolute.append(path);
  std::string location = "file://";
  for (char c : absolute) {
    if (KeptInFileLocation(c)) {
      location.push_back(c);
    } else {
      AppendEscape(&location, static_cast<uint8_t>(c));
    }
  }
  return location;
}

std::string LocationForMessages(std::string_view location) {
  LocationParts parts = SplitLocation(location);
  // The last '@' ends the user information, and the first colon before it starts the password.
  size_t at = parts.authority.rfind('@');
  if (!parts.hasAuthority || at == kNone) return std::string(location);
  size_t colon = parts.authority.substr(0, at).find(':');
  if (colon == kNone) return std::string(location);
  // The password runs from the colon to the "@"; the authority is a view into `location`.
  size_t start = static_cast<size_t>(parts.authority.data() - location.data()) + colon;
  std::string shown(location);
  return shown.erase(start, at - colon);
}

std::string EscapeLocationBytes(std::string_view location, LocationEscape which) {
  std::string out;
  for (char c : location) {
    uint8_t byte = static_cast<uint8_t>(c);
    // kControlsAndSpace escapes bytes 0x00..0x20 and 0x7F, so "a b" becomes "a%20b";
    // kAllButPrintableAscii also escapes every byte above 0x7F.
    bool escape = byte <= 0x20 || byte == 0x7F ||
                  (which == LocationEscape::kAllButPrintableAscii && byte > 0x7F);
    if (escape) {
      AppendEscape(&out, byte);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

NavigationDecision CheckNavigationLocation(std::string_view location, std::string_view movieLocation) {
  std::string cleaned = CleanAsBrowsersDo(location);
  std::string scheme = LocationScheme(cleaned);
  if (!scheme.empty()) {
    // An absolute location passes only with http, https or mailto, compared lower-cased.
    if (scheme == "http" || scheme == "https" || scheme == "mailto") return Allowed(cleaned);
    return Refused("the scheme " + scheme + ": is not opened for a movie");
  }
  if (HidesScheme(cleaned)) {
    return Refused("a relative location whose first segment holds a colon may hide a scheme");
  }
  std::string resolved;
  // A movie location that is empty, or only a query or fragment, leaves nothing to resolve
  // against.
  if (!ResolveLocation(movieLocation, cleaned, &resolved)) {
    return Refused("a relative location needs the movie's own location to resolve against");
  }
  scheme = LocationScheme(resolved);
  if (scheme == "http" || scheme == "https") return Allowed(resolved);
  return Refused("the relative location resolves to a " + scheme +
                 ": location, which is not opened for a movie");
}

}  // namespace glim
