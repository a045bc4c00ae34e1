// Locations: the movie locations a container gives the control and the locations a movie asks to
// open, in the generic syntax of URI references (scheme ":" then the rest; no scheme: relative).
//
// - LocationScheme / IsAbsoluteLocation: the scheme in lower case, or none. A scheme is a letter
//   followed by letters, digits, "+", "-" or "." and a colon, before any "/", "?" or "#"; so
//   "/tmp/a:b.glm" and "./a:b.glm" have none, while "movie:1.glm" has the scheme "movie".
// - ResolveLocation: a reference resolved against a base by RFC 3986 reference resolution
//   (dot segments removed, query and fragment rules as RFC 3986 states them). A base
//   without a scheme is a filesystem path and counts as the file: location of that path (a
//   relative path is taken from the current directory).
// - FileLocationToPath / PathToFileLocation: file: locations of this machine (host empty or
//   "localhost") and absolute paths, with percent-encoding of the bytes a path may hold.
// - CheckNavigationLocation: whether a location a movie asks to open may be handed to the
//   container (see there).
//
// Everything here is plain string work on bytes (locations are bytes in the system code page);
// the only system call is the current directory for relative paths. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace glim {

// The scheme of `location` in lower case ("http" for "HTTP://..."), or "" when it has none.
std::string LocationScheme(std::string_view location);
// True when `location` has a scheme.
bool IsAbsoluteLocation(std::string_view location);

// Resolves `reference` against `base` into `resolved`. An absolute reference stands as it is
// (dot segments removed). False when the base is empty or is itself a relative reference that is
// not a filesystem path (such as "?q" or "#f").
bool ResolveLocation(std::string_view base, std::string_view reference, std::string* resolved);

// The local path of a file: location: percent-escapes decoded, query and fragment dropped. False
// (with `error` saying why) for another scheme, another host, a relative path, or an escape that
// decodes to a zero byte. A "%" that starts no escape stands for itself.
bool FileLocationToPath(std::string_view location, std::string* path, std::string* error);
// The file: location of a path ("file:///tmp/a%20b.glm" for "/tmp/a b.glm"); a relative path is
// taken from the current directory. Every byte other than letters, digits, "/" and
// "-._~!$&'()*+,;=:@" is percent-encoded, so "%", "?" and "#" in names survive the round trip.
std::string PathToFileLocation(std::string_view path);

// `location` with the password of its user information left out ("http://joe@host/" for
// "http://joe:secret@host/"), for messages that a host may log.
std::string LocationForMessages(std::string_view location);

// Which raw bytes EscapeLocationBytes encodes.
enum class LocationEscape {
  kControlsAndSpace,  // C0 controls, space and DEL: never meaningful in a location
  kAllButPrintableAscii,  // those and every byte above 0x7F, for a request line
};
// Percent-encodes the chosen raw bytes; everything else (escapes already present included)
// stays as it is.
std::string EscapeLocationBytes(std::string_view location, LocationEscape which);

// The decision about a location that a movie asks to open.
struct NavigationDecision {
  bool allowed = false;
  std::string location;  // allowed: the absolute location to hand to the container
  std::string reason;    // refused: why, in words a host can log
};

// A movie is untrusted, so a location it asks to open is checked before the container sees it.
// Allowed are http:, https: and mailto: locations, and relative locations that resolve against
// the movie's own location (`movieLocation`, absolute, or a filesystem path) to an http: or https:
// location. Every other scheme is refused (javascript:, vbscript:, data:, file: and all the rest),
// and so is a relative location of a movie that came from a file: location or a path: it
// resolves to a file: location, which a page must not be made to open. A relative location
// without a movie location to resolve it against is refused too.
//
// The location is first cleaned as browsers clean what they are given: leading and trailing
// controls and spaces dropped, tabs and line breaks inside removed ("java\tscript:" is
// javascript:); the scheme is compared without case. A relative location whose first segment
// holds a colon, even percent-encoded ("%6Aavascript:..." or "javascript%3A..."), hides a scheme
// and is refused. The allowed location has its remaining controls and spaces percent-encoded.
NavigationDecision CheckNavigationLocation(std::string_view location, std::string_view movieLocation);

}  // namespace glim
