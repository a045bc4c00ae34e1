// Locations: schemes, reference resolution, file: locations and paths, and the check of the
// locations a movie asks to open.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <string>

#include "platform/location.h"

namespace glim {
namespace {

TEST(LocationTest, SchemesAreFoundWithoutCase) {
  struct Case {
    const char* location;
    const char* scheme;
  };
  const Case cases[] = {
      {"HTTP://example.com/", "http"},
      {"hTtPs://example.com/", "https"},
      {"a+b-c.d:rest", "a+b-c.d"},
      {"mailto:someone@example.com", "mailto"},
      {"movie:1.glm", "movie"},
      {"1abc:x", ""},          // a scheme starts with a letter
      {":x", ""},
      {"/tmp/a:b.glm", ""},    // a slash before the colon: a path
      {"./a:b.glm", ""},
      {"dir/file.glm", ""},
      {"?q=a:b", ""},
      {"#a:b", ""},
      {"java script:x", ""},  // a space is no scheme character
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocationScheme(c.location), c.scheme) << c.location;
    EXPECT_EQ(IsAbsoluteLocation(c.location), c.scheme[0] != '\0') << c.location;
  }
}

// The reference resolution examples of RFC 3986 (5.4), normal and abnormal, on its base.
TEST(LocationTest, ResolvesTheRfcExamples) {
  struct Case {
    const char* reference;
    const char* resolved;
  };
  const Case cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"http:g", "http:g"},
  };
  for (const Case& c : cases) {
    std::string resolved;
    ASSERT_TRUE(ResolveLocation("http://a/b/c/d;p?q", c.reference, &resolved)) << c.reference;
    EXPECT_EQ(resolved, c.resolved) << c.reference;
  }
}

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

TEST(LocationTest, PathBasesCountAsFileLocations) {
  struct Case {
    std::string base;
    const char* reference;
    std::string resolved;
  };
  const Case cases[] = {
      {"/home/u/movies/intro.glm", "next.glm", "file:///home/u/movies/next.glm"},
      {"/tmp/a b/m.glm", "../x.glm", "file:///tmp/x.glm"},
      {"/tmp/a b/m.glm", "x.glm", "file:///tmp/a%20b/x.glm"},
      {"/tmp/100%/m.glm", "x.glm", "file:///tmp/100%25/x.glm"},
      {"/tmp/m.glm", "https://h/x.glm", "https://h/x.glm"},
      {"movies/m.glm", "x.glm", "file://" + CurrentDirectory() + "/movies/x.glm"},
      {"file:///tmp/m.glm", "../x.glm", "file:///x.glm"},
  };
  for (const Case& c : cases) {
    std::string resolved;
    ASSERT_TRUE(ResolveLocation(c.base, c.reference, &resolved)) << c.base;
    EXPECT_EQ(resolved, c.resolved) << c.base << " + " << c.reference;
  }
  std::string resolved;
  EXPECT_FALSE(ResolveLocation("", "x.glm", &resolved));
  EXPECT_FALSE(ResolveLocation("?q", "x.glm", &resolved));
  EXPECT_FALSE(ResolveLocation("#f", "x.glm", &resolved));
}

TEST(LocationTest, FileLocationsBecomePathsOfThisMachineOnly) {
  struct Case {
    const char* location;
    const char* path;       // nullptr: refused
    const char* errorPart;  // refused: part of the error
  };
  const Case cases[] = {
      {"file:///tmp/a%20b.glm", "/tmp/a b.glm", nullptr},
      {"FILE:///tmp/x.glm", "/tmp/x.glm", nullptr},
      {"file://localhost/tmp/x.glm", "/tmp/x.glm", nullptr},
      {"file://LocalHost/tmp/x.glm", "/tmp/x.glm", nullptr},
      {"file:/tmp/x.glm", "/tmp/x.glm", nullptr},
      {"file:///tmp/x.glm?query#fragment", "/tmp/x.glm", nullptr},
      {"file:///tmp/%e9t%C3%A9.glm", "/tmp/\xe9t\xc3\xa9.glm", nullptr},
      {"file:///tmp/100%.glm", "/tmp/100%.glm", nullptr},  // no escape: the "%" stands
      {"file:///tmp/%2", "/tmp/%2", nullptr},
      {"file://server/share/x.glm", nullptr, "another host (server)"},
      {"file://user@localhost/x.glm", nullptr, "another host"},
      {"file:x.glm", nullptr, "absolute path"},
      {"file:///tmp/a%00b.glm", nullptr, "zero byte"},
      {"http://host/x.glm", nullptr, "not a file"},
  };
  for (const Case& c : cases) {
    std::string path;
    std::string error;
    bool ok = FileLocationToPath(c.location, &path, &error);
    EXPECT_EQ(ok, c.path != nullptr) << c.location;
    if (c.path) {
      EXPECT_EQ(path, c.path) << c.location;
    }
    if (c.errorPart) {
      EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.location << ": " << error;
    }
  }
}

TEST(LocationTest, PathsSurviveTheRoundTripThroughFileLocations) {
  const char* paths[] = {"/tmp/plain.glm", "/tmp/a b#c?d%e;f.glm", "/tmp/\xe9\x01\x7f.glm", "/"};
  for (const char* path : paths) {
    std::string location = PathToFileLocation(path);
    EXPECT_EQ(location.find_first_of(" #?\x01\x7f\xe9"), std::string::npos) << location;
    std::string back;
    std::string error;
    ASSERT_TRUE(FileLocationToPath(location, &back, &error)) << location << ": " << error;
    EXPECT_EQ(back, path);
  }
  EXPECT_EQ(PathToFileLocation("/tmp/a b.glm"), "file:///tmp/a%20b.glm");
  EXPECT_EQ(PathToFileLocation("m.glm"), PathToFileLocation(CurrentDirectory() + "/m.glm"));
}

TEST(LocationTest, MessagesLeavePasswordsOut) {
  EXPECT_EQ(LocationForMessages("http://joe:secret@host/m.glm"), "http://joe@host/m.glm");
  EXPECT_EQ(LocationForMessages("https://joe:se:cret@host:8080/m.glm?a=b:c@d"),
            "https://joe@host:8080/m.glm?a=b:c@d");
  EXPECT_EQ(LocationForMessages("http://joe@host/m.glm"), "http://joe@host/m.glm");
  EXPECT_EQ(LocationForMessages("http://host/a:b@c"), "http://host/a:b@c");
  EXPECT_EQ(LocationForMessages("/tmp/a:b@c.glm"), "/tmp/a:b@c.glm");
}

TEST(LocationTest, EscapesOnlyTheChosenBytes) {
  EXPECT_EQ(EscapeLocationBytes("http://h/a b\x01\x7f\xe9%41", LocationEscape::kControlsAndSpace),
            "http://h/a%20b%01%7F\xe9%41");
  EXPECT_EQ(EscapeLocationBytes("http://h/a b\xe9?q=\xff", LocationEscape::kAllButPrintableAscii),
            "http://h/a%20b%E9?q=%FF");
}

// Locations a movie asks to open: what may reach the container, and what is refused.
TEST(LocationTest, NavigationAllowsOnlyWebAndMailLocations) {
  const char* kWebMovie = "http://site.example/movies/intro.glm";
  struct Case {
    const char* location;
    const char* movieLocation;
    const char* allowed;     // the location handed on, or nullptr when refused
    const char* reasonPart;  // refused: part of the reason
  };
  const Case cases[] = {
      {"http://example.com/page", "", "http://example.com/page", nullptr},
      {"HTTPS://example.com/", "", "HTTPS://example.com/", nullptr},
      {"mailto:someone@example.com?subject=Hi there", "",
       "mailto:someone@example.com?subject=Hi%20there", nullptr},
      {" \t http://example.com/a\r\nb \x01", "", "http://example.com/ab", nullptr},
      {"page.html", kWebMovie, "http://site.example/movies/page.html", nullptr},
      {"../index.html?x=1#top", "https://site.example/a/b/m.glm",
       "https://site.example/a/index.html?x=1#top", nullptr},
      {"//other.example/x", "https://site.example/m.glm", "https://other.example/x", nullptr},
      {"#frame5", kWebMovie, "http://site.example/movies/intro.glm#frame5", nullptr},
      // A movie from this machine: a relative location would open a local file.
      {"page.html", "/home/u/intro.glm", nullptr, "resolves to a file: location"},
      {"page.html", "file:///home/u/intro.glm", nullptr, "resolves to a file: location"},
      {"page.html", "", nullptr, "needs the movie's own location"},
      // Other schemes, however they are dressed.
      {"javascript:alert(1)", kWebMovie, nullptr, "javascript:"},
      {"JavaScript:alert(1)", kWebMovie, nullptr, "javascript:"},
      {" \x01\x1f javascript:alert(1)", kWebMovie, nullptr, "javascript:"},
      {"java\tscript:alert(1)", kWebMovie, nullptr, "javascript:"},
      {"java\r\nscript:alert(1)", kWebMovie, nullptr, "javascript:"},
      {"vbscript:msgbox(1)", kWebMovie, nullptr, "vbscript:"},
      {"data:text/html,<script>alert(1)</script>", kWebMovie, nullptr, "data:"},
      {"file:///etc/passwd", kWebMovie, nullptr, "file:"},
      {"FILE://localhost/etc/passwd", kWebMovie, nullptr, "file:"},
      {"ftp://example.com/x", kWebMovie, nullptr, "ftp:"},
      {"about:blank", kWebMovie, nullptr, "about:"},
      {"GMCommand:quit", kWebMovie, nullptr, "gmcommand:"},
      // Schemes hidden from a strict parser but not from a lenient one.
      {"%6Aavascript:alert(1)", kWebMovie, nullptr, "hide a scheme"},
      {"javascript%3Aalert(1)", kWebMovie, nullptr, "hide a scheme"},
      {"java script:alert(1)", kWebMovie, nullptr, "hide a scheme"},
      {"\xa0javascript:alert(1)", kWebMovie, nullptr, "hide a scheme"},
  };
  for (const Case& c : cases) {
    NavigationDecision decision = CheckNavigationLocation(c.location, c.movieLocation);
    EXPECT_EQ(decision.allowed, c.allowed != nullptr) << c.location << ": " << decision.reason;
    if (c.allowed) {
      EXPECT_EQ(decision.location, c.allowed) << c.location;
    } else {
      EXPECT_TRUE(decision.location.empty()) << c.location;
      EXPECT_NE(decision.reason.find(c.reasonPart), std::string::npos)
          << c.location << ": " << decision.reason;
    }
  }
}

}  // namespace
}  // namespace glim
