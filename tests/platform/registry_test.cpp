// The registry: keys and string values, their REGEDIT4 text, and the file that several
// processes share.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/registry.h"
#include "support/command.h"
#include "support/scoped_env.h"

namespace glim {
namespace {

using testing::ScopedEnv;
using testing::ScratchDir;

// Reads the whole file as bytes; a missing file gives an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Counts entries whose names hold ".tmp-", the temporary files an update leaves behind only when
// it is cut short.
size_t LeftoverTempFiles(const std::string& folder) {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) ++count;
  return count;
}

// Key and value names match without case; the first spelling written is the one kept, while the
// data is replaced by the latest write.
TEST(Registry, KeysAndValuesWithoutCaseKeepTheirFirstSpelling) {
  Registry r;
  ASSERT_TRUE(r.SetString("HKEY_CLASSES_ROOT\\Glimmora.Glimmora\\CLSID", "", "{A}"));
  ASSERT_TRUE(r.SetString("hkey_classes_root\\GLIMMORA.glimmora", "Extra", "1"));
  ASSERT_TRUE(r.SetString("HKEY_CLASSES_ROOT\\Glimmora.Glimmora", "EXTRA", "2"));  // the same value
  EXPECT_EQ(r.ReadString("HKEY_CLASSES_ROOT\\glimmora.GLIMMORA\\clsid", ""), "{A}");
  EXPECT_EQ(r.Subkeys("HKEY_CLASSES_ROOT"), std::vector<std::string>{"Glimmora.Glimmora"});
  std::vector<RegistryValue> values = r.Values("HKEY_CLASSES_ROOT\\Glimmora.Glimmora");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "Extra");
  EXPECT_EQ(values[0].data, "2");

  // A missing value reads as false rather than as an empty string.
  EXPECT_FALSE(r.ReadString("HKEY_CLASSES_ROOT\\Glimmora.Glimmora", "Missing"));
  EXPECT_TRUE(r.DeleteValue("HKEY_CLASSES_ROOT\\Glimmora.Glimmora", "extra"));
  // The value is already gone, so the second delete reports false.
  EXPECT_FALSE(r.DeleteValue("HKEY_CLASSES_ROOT\\Glimmora.Glimmora", "extra"));

  ASSERT_TRUE(r.CreateKey("HKEY_CLASSES_ROOT\\Other"));
  // DeleteTree matches the path without case and removes the key with its subkeys; a second call
  // finds nothing, and the sibling Other is untouched.
  EXPECT_TRUE(r.DeleteTree("HKEY_CLASSES_ROOT\\GLIMMORA.Glimmora"));
  EXPECT_FALSE(r.KeyExists("HKEY_CLASSES_ROOT\\Glimmora.Glimmora\\CLSID"));
  EXPECT_FALSE(r.DeleteTree("HKEY_CLASSES_ROOT\\Glimmora.Glimmora"));
  EXPECT_TRUE(r.KeyExists("HKEY_CLASSES_ROOT\\Other"));
}

TEST(Registry, UnusablePathsAndNamesAreRefused) {
  Registry r;
  // Refused: an empty path, an empty name between or around separators, a first name starting with
  // '-', and names holding control characters such as newline or 0x01.
  const char* paths[] = {"", "A\\\\B", "A\\", "\\A", "-A", "A\\B\nC", "A\\\x01"};
  for (const char* path : paths) {
    EXPECT_FALSE(r.CreateKey(path)) << path;
    EXPECT_FALSE(r.SetString(path, "", "x")) << path;
  }
  EXPECT_FALSE(r.SetString("A", "two\nlines", "x"));
  std::string deep = "A";
  // 1 + 512 repeats is 513 names, one past the depth allowed; 512 names are accepted below.
  for (int i = 0; i < 512; ++i) deep += "\\B";  // 513 names
  EXPECT_FALSE(r.CreateKey(deep));
  EXPECT_FALSE(r.KeyExists(deep));
  ASSERT_TRUE(r.CreateKey("A"));
  EXPECT_FALSE(r.DeleteTree(deep + "\\A")) << "a path too deep names no key, not the top";
  EXPECT_TRUE(r.KeyExists("A"));
  EXPECT_TRUE(r.CreateKey(deep.substr(0, deep.size() - 2)));  // 512 names
  // Later names may start with '-' and hold spaces, quotes and brackets.
  EXPECT_TRUE(r.CreateKey("A\\-B\\x y\\\"q\\]"));  // only the first name may not start with '-'
}

// Every key, including parents only implied by a path, gets its own section, in the order shown;
// the default value is written as @ before named ones, quotes and backslashes are escaped, tab and
// 0xE9 go out raw, and data holding a newline is written as hex(1) bytes ending in 00.
TEST(Registry, TextIsTheReadableFormAndReadsBackTheSame) {
  Registry r;
  r.SetString("HKEY_CLASSES_ROOT\\.glm", "Content Type", "application/glimmora");
  r.SetString("HKEY_CLASSES_ROOT\\.glm", "", "Glimmora.Glimmora");
  r.CreateKey("HKEY_CLASSES_ROOT\\CLSID\\{X}\\Control");
  r.SetString("HKEY_CLASSES_ROOT\\Odd", "say \"hi\"", "C:\\path\t\xE9");
  r.SetString("HKEY_CLASSES_ROOT\\Odd", "lines", "a\nb");
  const std::string expected =
      "REGEDIT4\n\n"
      "[HKEY_CLASSES_ROOT]\n\n"
      "[HKEY_CLASSES_ROOT\\.glm]\n@=\"Glimmora.Glimmora\"\n\"Content Type\"=\"application/glimmora\"\n\n"
      "[HKEY_CLASSES_ROOT\\CLSID]\n\n"
      "[HKEY_CLASSES_ROOT\\CLSID\\{X}]\n\n"
      "[HKEY_CLASSES_ROOT\\CLSID\\{X}\\Control]\n\n"
      "[HKEY_CLASSES_ROOT\\Odd]\n\"lines\"=hex(1):61,0a,62,00\n\"say \\\"hi\\\"\"=\"C:\\\\path\t\xE9\"\n\n";
  EXPECT_EQ(FormatRegistryText(r), expected);

  // Parsing the text and formatting it again must give the same text.
  Registry back;
  RegistryTextError error;
  ASSERT_TRUE(ParseRegistryText(expected, &back, &error)) << error.line << ": " << error.message;
  EXPECT_EQ(FormatRegistryText(back), expected);
  EXPECT_EQ(back.ReadString("HKEY_CLASSES_ROOT\\Odd", "lines"), "a\nb");

  // Long binary data continues over lines and reads back; CR LF, comments and spacing are read.
  Registry longValue;
  // One hundred 0x01 bytes in hex do not fit one line, so lines end with ",\" and continue
  // indented by two spaces.
  longValue.SetString("K", "v", std::string(100, '\x01'));
  std::string wrapped = FormatRegistryText(longValue);
  EXPECT_NE(wrapped.find(",\\\n  01"), std::string::npos);
  Registry wrappedBack;
  ASSERT_TRUE(ParseRegistryText(wrapped, &wrappedBack, &error));
  EXPECT_EQ(wrappedBack.ReadString("K", "v"), std::string(100, '\x01'));
  // Accepted: a leading blank line, CR LF endings, ';' comments, spaces after a section and around
  // '=', and spaces inside a hex list; 63,00 reads as "c".
  ASSERT_TRUE(ParseRegistryText("\r\nREGEDIT4\r\n; note\r\n[K]  \r\n\"a\" = \"b\"  \r\n@=hex(1): 63 ,00\r\n",
                                &back, &error));
  EXPECT_EQ(back.ReadString("K", "a"), "b");
  EXPECT_EQ(back.ReadString("K", ""), "c");
}

TEST(Registry, DamagedTextIsReportedWithItsLine) {
  struct Case {
    const char* text;
    size_t line;
  };
  // Lines count from 1; blank lines before a missing header are skipped, so the fault is the first
  // line with content, and in a continued hex value the line holding the fault is reported.
  const Case cases[] = {
      {"REGEDIT5\n[K]\n", 1},
      {"\n\n[K]\n", 3},                               // no header
      {"REGEDIT4\n\"a\"=\"b\"\n", 2},                 // a value before any key
      {"REGEDIT4\n[K]\n\"a\"=dword:00000001\n", 3},   // not a string
      {"REGEDIT4\n[K]\n\"a\"=-\n", 3},                // deleting a value
      {"REGEDIT4\n[-K]\n", 2},                        // deleting a key
      {"REGEDIT4\n[K\n", 2},
      {"REGEDIT4\n[K\\\\L]\n", 2},                    // an empty name
      {"REGEDIT4\n[K]\n\"a=\"b\"\n", 3},              // a quote too few
      {"REGEDIT4\n[K]\n\"a\"=\"b\" x\n", 3},
      {"REGEDIT4\n[K]\n\"a\"=\"b\\n\"\n", 3},         // an escape the form does not have
      {"REGEDIT4\n[K]\n\"a\"=\"b\x01\"\n", 3},
      {"REGEDIT4\n[K]\n\"a\"\"b\"\n", 3},
      {"REGEDIT4\n[K]\n@=hex(1):61\n", 3},            // no terminating 00
      {"REGEDIT4\n[K]\n@=hex(1):61,00,62,00\n", 3},   // a zero inside
      {"REGEDIT4\n[K]\n@=hex(1):6g,00\n", 3},
      {"REGEDIT4\n[K]\n@=hex(1):61,\\\n", 3},         // continues past the end
      {"REGEDIT4\n[K]\n@=hex(1):61,\\\n 62 63,00\n", 4},
      {"REGEDIT4\n[K]\nstray\n", 3},
  };
  for (const Case& c : cases) {
    Registry r;
    // "Kept" is seeded so each case can show that a refused text leaves the target registry
    // unchanged.
    r.SetString("Kept", "", "x");
    RegistryTextError error;
    EXPECT_FALSE(ParseRegistryText(c.text, &r, &error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text << " -> " << error.message;
    EXPECT_FALSE(error.message.empty());
    EXPECT_EQ(r.ReadString("Kept", ""), "x") << "a failed read leaves the registry as it was";
  }
  Registry empty;
  RegistryTextError error;
  // Empty text needs no header and reads as an empty registry.
  EXPECT_TRUE(ParseRegistryText("", &empty, &error));
  EXPECT_TRUE(empty.Empty());
}

// Any bytes: reading never fails other than by reporting, and what it accepts writes back
// stably.
TEST(Registry, MangledTextIsReadOrRefusedNeverMisread) {
  Registry source;
  // The source holds a quoted value name with a backslash, data "x\ny" (the substr drops the NUL)
  // and forty 0x7F bytes, so mangling hits escapes and hex lines.
  source.SetString("HKEY_CLASSES_ROOT\\CLSID\\{4B19E7A3}\\InprocServer32", "", "/usr/lib/libglimplay.so.0");
  source.SetString("HKEY_CLASSES_ROOT\\CLSID\\{4B19E7A3}\\InprocServer32", "ThreadingModel", "Apartment");
  source.SetString("HKEY_CLASSES_ROOT\\.glm", "\"q\"\\", std::string("x\ny\0z", 5).substr(0, 3));
  source.SetString("HKEY_CLASSES_ROOT\\.glm", "", std::string(40, '\x7f'));
  const std::string text = FormatRegistryText(source);
  const char specials[] = {'"', '\\', '[', ']', '\n', '\r', '\0', '\xFF', '=', '@', ',', ';', 'h', '0'};
  // The fixed seed 17 makes all 3000 rounds the same on every run.
  std::mt19937 random(17);
  for (int round = 0; round < 3000; ++round) {
    std::string mangled = text;
    // One to four edits each: overwrite with a special byte, insert one, erase 1 to 8 bytes, or
    // overwrite with a random byte.
    int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !mangled.empty(); ++e) {
      size_t at = random() % mangled.size();
      switch (random() % 4) {
        case 0: mangled[at] = specials[random() % sizeof specials]; break;
        case 1: mangled.insert(at, 1, specials[random() % sizeof specials]); break;
        case 2: mangled.erase(at, 1 + random() % 8); break;
        default: mangled[at] = static_cast<char>(random()); break;
      }
    }
    Registry r;
    RegistryTextError error;
    // A refused text must point at a real line, between 1 and the number of newlines plus one.
    if (!ParseRegistryText(mangled, &r, &error)) {
      size_t lines = static_cast<size_t>(std::count(mangled.begin(), mangled.end(), '\n')) + 1;
      EXPECT_GE(error.line, 1u);
      EXPECT_LE(error.line, lines);
      continue;
    }
    // Whatever is accepted must format to text that parses again and formats identically.
    std::string written = FormatRegistryText(r);
    Registry again;
    ASSERT_TRUE(ParseRegistryText(written, &again, &error)) << error.line << ": " << error.message;
    EXPECT_EQ(FormatRegistryText(again), written);
  }
}

TEST(RegistryFile, ItsPlaceFollowsTheEnvironment) {
  struct Case {
    std::optional<std::string> explicitPath, dataHome, home;
    std::string expected;
  };
  // GLIMPLAY_REGISTRY wins when set and non-empty; else an absolute XDG_DATA_HOME is used; an
  // empty explicit path or a relative data home falls back to HOME/.local/share, and nullopt
  // stands for an unset variable.
  const Case cases[] = {
      {"/srv/reg.reg", "/data", "/home/u", "/srv/reg.reg"},
      {std::nullopt, "/data", "/home/u", "/data/glimplay/registry.reg"},
      {"", "/data", "/home/u", "/data/glimplay/registry.reg"},
      {std::nullopt, "relative/data", "/home/u", "/home/u/.local/share/glimplay/registry.reg"},
      {std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/glimplay/registry.reg"},
  };
  for (const Case& c : cases) {
    ScopedEnv a("GLIMPLAY_REGISTRY", c.explicitPath), b("XDG_DATA_HOME", c.dataHome), h("HOME", c.home);
    EXPECT_EQ(RegistryFilePath(), c.expected);
  }
}

TEST(RegistryFile, UpdatesWriteWholeFilesAndLeaveAnUnchangedFileAlone) {
  ScratchDir dir("registry-file");
  std::string path = dir.Path("deep/er/registry.reg");
  std::string error;
  Registry loaded;
  // The missing file and its missing folders deep/er still load as an empty registry.
  ASSERT_TRUE(LoadRegistryFile(path, &loaded, &error)) << "a missing file is an empty registry";
  EXPECT_TRUE(loaded.Empty());
  ASSERT_TRUE(UpdateRegistryFile(path, [](Registry&) {}, &error)) << error;
  EXPECT_FALSE(std::filesystem::exists(path)) << "nothing to write: no file made";

  // The first real change creates the folders and writes the whole text.
  ASSERT_TRUE(UpdateRegistryFile(path, [](Registry& r) { r.SetString("HKEY_CLASSES_ROOT\\A", "", "1"); }, &error))
      << error;
  EXPECT_EQ(ReadText(path), "REGEDIT4\n\n[HKEY_CLASSES_ROOT]\n\n[HKEY_CLASSES_ROOT\\A]\n@=\"1\"\n\n");
  // The key "a" matches "A" with the same data, so nothing changes; an unchanged inode shows the
  // file was not replaced.
  struct stat before{};
  ::stat(path.c_str(), &before);
  ASSERT_TRUE(UpdateRegistryFile(path, [](Registry& r) { r.SetString("HKEY_CLASSES_ROOT\\a", "", "1"); }, &error));
  struct stat after{};
  ::stat(path.c_str(), &after);
  EXPECT_EQ(before.st_ino, after.st_ino) << "the same keys again: the file is not rewritten";

  // A registry kept elsewhere behind a link stays a link.
  std::string link = dir.Path("link.reg");
  // An update through the link writes the registry it points to, keeps the link a link, and leaves
  // no temporary file beside the target.
  std::filesystem::create_symlink(path, link);
  ASSERT_TRUE(UpdateRegistryFile(link, [](Registry& r) { r.SetString("HKEY_CLASSES_ROOT\\B", "", "2"); }, &error));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  ASSERT_TRUE(LoadRegistryFile(path, &loaded, &error));
  EXPECT_EQ(loaded.ReadString("HKEY_CLASSES_ROOT\\B", ""), "2");
  EXPECT_EQ(LeftoverTempFiles(dir.Path("deep/er")), 0u);
}

TEST(RegistryFile, ADamagedOrStrangeFileIsRefusedAndLeftAsItIs) {
  ScratchDir dir("registry-damaged");
  std::string path = dir.Path("registry.reg");
  const std::string damaged = "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\A]\n\"x\"=dword:00000001\n";
  WriteText(path, damaged);
  std::string error;
  bool called = false;
  EXPECT_FALSE(UpdateRegistryFile(path, [&](Registry&) { called = true; }, &error));
  EXPECT_FALSE(called);
  EXPECT_NE(error.find(path + ":4: "), std::string::npos) << error;
  EXPECT_EQ(ReadText(path), damaged);
  Registry loaded;
  EXPECT_FALSE(LoadRegistryFile(path, &loaded, &error));
  EXPECT_NE(error.find(":4: "), std::string::npos) << error;

  // A folder, and a file too large to be a registry, are refused unread.
  EXPECT_FALSE(LoadRegistryFile(dir.Path(""), &loaded, &error));
  std::string large = dir.Path("large.reg");
  WriteText(large, "REGEDIT4\n");
  // 17u << 20 is 17,825,792 bytes, refused by size with "larger than" in the error.
  std::filesystem::resize_file(large, 17u << 20);
  EXPECT_FALSE(UpdateRegistryFile(large, [](Registry& r) { r.CreateKey("K"); }, &error));
  EXPECT_NE(error.find("larger than"), std::string::npos) << error;
}

// Writers in separate processes, each adding its own keys: with the lock around each
// read-modify-write none of them loses another's.
TEST(RegistryFile, ConcurrentWritersKeepEachOthersKeys) {
  ScratchDir dir("registry-concurrent");
  std::string path = dir.Path("registry.reg");
  // Each child runs 25 separate updates; _exit ends a child without running the parent's exit
  // handlers.
  constexpr int kWriters = 4, kKeysEach = 25;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int k = 0; k < kKeysEach; ++k) {
        std::string error;
        std::string key = "HKEY_CURRENT_USER\\Writer" + std::to_string(w) + "\\Key" + std::to_string(k);
        // A failed update makes the child exit 1, which the parent's status check catches.
        if (!UpdateRegistryFile(path, [&](Registry& r) { r.SetString(key, "", "v"); }, &error)) _exit(1);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Registry r;
  std::string error;
  ASSERT_TRUE(LoadRegistryFile(path, &r, &error)) << error;
  // Every writer must still have all 25 of its keys, so no update overwrote another's.
  for (int w = 0; w < kWriters; ++w)
    EXPECT_EQ(r.Subkeys("HKEY_CURRENT_USER\\Writer" + std::to_string(w)).size(), size_t{kKeysEach}) << w;
  EXPECT_EQ(LeftoverTempFiles(dir.Path("")), 0u);
}

// A writer killed in the middle of writing (here by the file-size limit, which stops it with
// SIGXFSZ inside write) leaves the old file whole; the next writer clears its leftovers.
TEST(RegistryFile, AWriterKilledHalfWayLeavesTheOldFileWhole) {
  ScratchDir dir("registry-killed");
  std::string path = dir.Path("registry.reg");
  std::string error;
  ASSERT_TRUE(UpdateRegistryFile(path, [](Registry& r) { r.SetString("HKEY_CLASSES_ROOT\\Old", "", "kept"); },
                                 &error));
  const std::string old = ReadText(path);

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // 1000 keys make text far past 2048 bytes; with the default SIGXFSZ action the write past the
    // limit kills the child.
    rlimit limit{2048, 2048};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_DFL);
    std::string childError;
    UpdateRegistryFile(path, [](Registry& r) {
      for (int i = 0; i < 1000; ++i) r.SetString("HKEY_CLASSES_ROOT\\New\\Key" + std::to_string(i), "", "value");
    }, &childError);
    _exit(0);  // not reached: the write past the limit kills the process
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was meant to die while writing";
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  // The old file is byte for byte unchanged, and exactly one temporary file remains from the
  // killed writer.
  EXPECT_EQ(ReadText(path), old);
  EXPECT_EQ(LeftoverTempFiles(dir.Path("")), 1u);

  // The next update clears the leftover; the result keeps Old, adds After, and has none of New.
  ASSERT_TRUE(UpdateRegistryFile(path, [](Registry& r) { r.SetString("HKEY_CLASSES_ROOT\\After", "", "1"); },
                                 &error)) << error;
  EXPECT_EQ(LeftoverTempFiles(dir.Path("")), 0u);
  Registry r;
  ASSERT_TRUE(LoadRegistryFile(path, &r, &error));
  EXPECT_EQ(r.ReadString("HKEY_CLASSES_ROOT\\Old", ""), "kept");
  EXPECT_EQ(r.ReadString("HKEY_CLASSES_ROOT\\After", ""), "1");
  EXPECT_FALSE(r.KeyExists("HKEY_CLASSES_ROOT\\New"));
}

}  // namespace
}  // namespace glim
