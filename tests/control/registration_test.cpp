// The module's registration in a registry file, and creating the control by name from it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <jpeglib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "control/activation.h"
#include "control/control_fixture.h"
#include "control/registration.h"
#include "render/pixel_output.h"
#include "support/command.h"
#include "support/player_fixture.h"
#include "support/scoped_env.h"

namespace glim::testing {
namespace {

// Full key paths as they appear in the registry file. The tests compare against them verbatim, so
// any change to the module's class, page, library or interface ids must be made here too.
const std::string kControl = "HKEY_CLASSES_ROOT\\CLSID\\{4B19E7A3-63C2-4F5D-9E21-7D08A5C3B6F4}";
const std::string kPage = "HKEY_CLASSES_ROOT\\CLSID\\{4B19E7A4-63C2-4F5D-9E21-7D08A5C3B6F4}";
const std::string kLibrary = "HKEY_CLASSES_ROOT\\TypeLib\\{4B19E7A0-63C2-4F5D-9E21-7D08A5C3B6F4}";
// The bare library id, with no key path. It is the value held by the class's TypeLib key and by
// both interface TypeLib keys.
const std::string kLibraryId = "{4B19E7A0-63C2-4F5D-9E21-7D08A5C3B6F4}";
const std::string kIGlimmoraKey = "HKEY_CLASSES_ROOT\\Interface\\{4B19E7A1-63C2-4F5D-9E21-7D08A5C3B6F4}";
const std::string kEventsKey = "HKEY_CLASSES_ROOT\\Interface\\{4B19E7A2-63C2-4F5D-9E21-7D08A5C3B6F4}";
// Each category id is used twice: as a subkey under the control's Implemented Categories, and as a
// key under Component Categories that carries a description.
const std::string kScripting = "{7DD95801-9882-11CF-9FA9-00AA006C42C4}";
const std::string kInitializing = "{7DD95802-9882-11CF-9FA9-00AA006C42C4}";
// The content-type key for the movie type. Unregistering leaves this key and its values in place.
const std::string kMime = "HKEY_CLASSES_ROOT\\MIME\\Database\\Content Type\\application/glimmora";

// One expected registry item. With a name, it is a value under the key, and an empty name is the
// key's default value. With nullopt, it is a bare key that must exist.
struct Entry {
  std::string key;
  std::optional<std::string> name;  // nullopt: the key alone
  // Ignored when name is nullopt.
  std::string data;
};

// Every key a registration leaves (keys above them exist as parents).
std::vector<Entry> RegisteredEntries(const std::string& module) {
  // The module's directory, cut at the last slash. The module path is checked to be absolute, so a
  // slash is always found. For /usr/lib/libglimplay.so.0 this gives /usr/lib, which becomes the
  // HELPDIR value.
  std::string folder = module.substr(0, module.rfind('/'));
  // The same id as in kControl, held bare because the ProgID, MIME and CLSID values name the class
  // by this id alone.
  std::string clsid = "{4B19E7A3-63C2-4F5D-9E21-7D08A5C3B6F4}";
  // The module path itself is the value of both InprocServer32 keys and of the library's platform
  // entry. The expectation therefore depends on where the test process loaded the module from.
  return {
      {kControl, "", "Glimmora Object"},
      {kControl + "\\InprocServer32", "", module},
      {kControl + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {kControl + "\\VersionIndependentProgID", "", "Glimmora.Glimmora"},
      {kControl + "\\ProgID", "", "Glimmora.Glimmora.1"},
      {kControl + "\\TypeLib", "", kLibraryId},
      {kControl + "\\Control", std::nullopt, ""},
      {kControl + "\\MiscStatus", "", "0"},
      {kControl + "\\MiscStatus\\1", "", "131473"},
      {kControl + "\\ToolboxBitmap32", "", module + ", 1"},
      {kControl + "\\Version", "", "1.0"},
      {kControl + "\\EnableFullPane", ".glm", ""},
      {kControl + "\\Implemented Categories\\" + kScripting, std::nullopt, ""},
      {kControl + "\\Implemented Categories\\" + kInitializing, std::nullopt, ""},
      {"HKEY_CLASSES_ROOT\\Glimmora.Glimmora", "", "Glimmora Object"},
      {"HKEY_CLASSES_ROOT\\Glimmora.Glimmora\\CLSID", "", clsid},
      {"HKEY_CLASSES_ROOT\\Glimmora.Glimmora\\CurVer", "", "Glimmora.Glimmora.1"},
      {"HKEY_CLASSES_ROOT\\Glimmora.Glimmora.1", "", "Glimmora Object"},
      {"HKEY_CLASSES_ROOT\\Glimmora.Glimmora.1\\CLSID", "", clsid},
      {kPage, "", "Glimmora General Propery Page Object"},
      {kPage + "\\InprocServer32", "", module},
      {kPage + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {kLibrary + "\\1.0", "", "Glimmora Player"},
      {kLibrary + "\\1.0\\409\\linux", "", module},
      {kLibrary + "\\1.0\\FLAGS", "", "0"},
      {kLibrary + "\\1.0\\HELPDIR", "", folder},
      {kIGlimmoraKey, "", "IGlimmora"},
      {kIGlimmoraKey + "\\ProxyStubClsid", "", "{00020424-0000-0000-C000-000000000046}"},
      {kIGlimmoraKey + "\\ProxyStubClsid32", "", "{00020424-0000-0000-C000-000000000046}"},
      {kIGlimmoraKey + "\\TypeLib", "", kLibraryId},
      {kIGlimmoraKey + "\\TypeLib", "Version", "1.0"},
      {kEventsKey, "", "DGlimmoraEvents"},
      {kEventsKey + "\\ProxyStubClsid", "", "{00020420-0000-0000-C000-000000000046}"},
      {kEventsKey + "\\ProxyStubClsid32", "", "{00020420-0000-0000-C000-000000000046}"},
      {kEventsKey + "\\TypeLib", "", kLibraryId},
      {kEventsKey + "\\TypeLib", "Version", "1.0"},
      {"HKEY_CLASSES_ROOT\\Component Categories\\" + kScripting, "409", "Controls that are safely scriptable"},
      {"HKEY_CLASSES_ROOT\\Component Categories\\" + kInitializing, "409",
       "Controls safely initializable from persistent data"},
      {kMime, "Extension", ".glm"},
      {kMime, "CLSID", clsid},
      {"HKEY_CLASSES_ROOT\\.glm", "", "Glimmora.Glimmora"},
      {"HKEY_CLASSES_ROOT\\.glm", "Content Type", "application/glimmora"},
  };
}

// Builds the registry that an exact registration should produce, so tests can compare formatted
// text instead of walking keys. Entries without a name only create their key.
Registry RegistryOf(const std::vector<Entry>& entries) {
  Registry r;
  for (const Entry& e : entries) {
    if (e.name) {
      r.SetString(e.key, *e.name, e.data);
    } else {
      r.CreateKey(e.key);
    }
  }
  return r;
}

// Reads the whole file byte for byte. A missing file gives an empty string, because the stream
// just fails.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parses the registry file and records a non-fatal failure carrying the parser's message. On
// failure the caller still gets whatever LoadRegistryFile left in r, and the test goes on.
Registry LoadOrFail(const std::string& path) {
  Registry r;
  std::string error;
  EXPECT_TRUE(LoadRegistryFile(path, &r, &error)) << error;
  return r;
}

// Each test gets its own scratch registry file, named by GLIMPLAY_REGISTRY while the test runs.
// Members are initialised in declaration order, so dir exists before path is derived from it, and
// path is set before the variable is.
class Registration : public ::testing::Test {
 protected:
  ScratchDir dir{"registration"};
  std::string path = dir.Path("registry.reg");
  ScopedEnv registry{"GLIMPLAY_REGISTRY", path};
};

TEST_F(Registration, WritesExactlyTheModulesKeysAndTheSameKeysTwice) {
  // Registration records this exact string. So the module must be found at an absolute path,
  // reached through its soname link, and must exist.
  std::string module = LoadedModulePath();
  ASSERT_FALSE(module.empty());
  EXPECT_EQ(module.front(), '/');
  EXPECT_EQ(std::filesystem::path(module).filename(), "libglimplay.so.0") << "the soname link is named";
  EXPECT_TRUE(std::filesystem::exists(module));

  // The first registration, on a file that does not exist yet, must produce exactly the expected
  // keys and nothing more, compared as formatted text.
  ASSERT_EQ(DllRegisterServer(), S_OK) << LastRegistrationError();
  const std::string first = ReadText(path);
  EXPECT_EQ(first, FormatRegistryText(RegistryOf(RegisteredEntries(module))));

  // Comparing inodes catches a file that was replaced with identical content, which the text
  // comparison alone would miss.
  struct stat before{}, after{};
  ::stat(path.c_str(), &before);
  ASSERT_EQ(DllRegisterServer(), S_OK);
  ::stat(path.c_str(), &after);
  EXPECT_EQ(ReadText(path), first);
  EXPECT_EQ(before.st_ino, after.st_ino) << "nothing changed, nothing rewritten";
}

TEST_F(Registration, UnregisteringKeepsTheTypeTheExtensionTheCategoriesAndOthersKeys) {
  std::string error;
  // Unrelated keys are seeded before registering, so the test can check that unregistering touches
  // only the module's own keys.
  ASSERT_TRUE(UpdateRegistryFile(path, [](Registry& r) {
    r.SetString("HKEY_CLASSES_ROOT\\.txt", "", "txtfile");
    r.SetString("HKEY_CLASSES_ROOT\\CLSID\\{00000000-0000-0000-0000-00000000000A}", "", "Another Object");
  }, &error));
  ASSERT_EQ(DllRegisterServer(), S_OK);
  // Another library has since claimed the event interface: its key stays.
  const std::string otherLibrary = "{11111111-2222-3333-4444-555555555555}";
  // Pointing the events interface's TypeLib at another library makes that interface key belong to
  // someone else. Unregistering must then keep the whole key.
  ASSERT_TRUE(UpdateRegistryFile(path, [&](Registry& r) { r.SetString(kEventsKey + "\\TypeLib", "", otherLibrary); },
                                 &error));
  ASSERT_EQ(DllUnregisterServer(), S_OK) << LastRegistrationError();

  // The expected keys are the .glm extension key, the MIME key and the two Component Categories
  // keys, plus the two seeded keys. The class, ProgID, TypeLib and interface keys are dropped.
  // EnableFullPane's .glm is a value name, not part of a key, so it does not match.
  std::vector<Entry> kept;
  for (const Entry& e : RegisteredEntries(LoadedModulePath()))
    if (e.key.find("\\.glm") != std::string::npos || e.key.find("\\MIME\\") != std::string::npos ||
        e.key.find("\\Component Categories\\") != std::string::npos)
      kept.push_back(e);
  kept.push_back({"HKEY_CLASSES_ROOT\\.txt", "", "txtfile"});
  kept.push_back({"HKEY_CLASSES_ROOT\\CLSID\\{00000000-0000-0000-0000-00000000000A}", "", "Another Object"});
  // CLSID needs no bare key here, because the seeded class keeps it. TypeLib and Interface lose
  // every child.
  Registry expected = RegistryOf(kept);
  expected.CreateKey("HKEY_CLASSES_ROOT\\TypeLib");  // emptied parents stay
  expected.CreateKey("HKEY_CLASSES_ROOT\\Interface");
  // The foreign events key is checked first. It is then removed from the loaded copy, so
  // everything else can be compared with the expected text in one go.
  Registry left = LoadOrFail(path);
  ASSERT_TRUE(left.KeyExists(kEventsKey));
  EXPECT_EQ(left.ReadString(kEventsKey + "\\TypeLib", ""), otherLibrary);
  left.DeleteTree(kEventsKey);
  EXPECT_EQ(FormatRegistryText(left), FormatRegistryText(expected));
  // The MIME key is kept whole, so its CLSID value still names the class that was unregistered.
  EXPECT_EQ(left.ReadString(kMime, "CLSID"), "{4B19E7A3-63C2-4F5D-9E21-7D08A5C3B6F4}")
      << "the type still names the removed class";

  // Unregistering again changes nothing; registering again restores everything.
  std::string once = ReadText(path);
  // A second unregistration must find nothing left to remove and leave the text as it was.
  ASSERT_EQ(DllUnregisterServer(), S_OK);
  EXPECT_EQ(ReadText(path), once);
  ASSERT_EQ(DllRegisterServer(), S_OK);
  // The category subkey being back shows that the control's own key was rewritten, not just its
  // parents.
  EXPECT_TRUE(LoadOrFail(path).KeyExists(kControl + "\\Implemented Categories\\" + kScripting));
}

TEST_F(Registration, ADamagedRegistryFailsBothWaysAndIsLeftAsItIs) {
  const std::string damaged = "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\.glm]\n@=\"Glimmora.Glimmora\n";
  std::ofstream(path, std::ios::binary) << damaged;
  // Registering refuses to write over a file it cannot parse. Its error names the file and line as
  // path:4:.
  EXPECT_EQ(DllRegisterServer(), REGDB_E_WRITEREGDB);
  EXPECT_NE(LastRegistrationError().find(path + ":4: "), std::string::npos) << LastRegistrationError();
  EXPECT_EQ(DllUnregisterServer(), REGDB_E_WRITEREGDB);
  // Neither failed call may change the damaged file.
  EXPECT_EQ(ReadText(path), damaged);
  void* raw = nullptr;
  std::string why;
  // Activation reads the same file but fails with the read code instead. Its reason names the same
  // line.
  EXPECT_EQ(CreateObjectByProgId("Glimmora.Glimmora", IGlimmora::kIid, &raw, &why), REGDB_E_READREGDB);
  EXPECT_NE(why.find(":4: "), std::string::npos) << why;
}

// A container's way: ProgID, class id, module, class factory, control; then a movie plays in it.
TEST_F(Registration, AControlMadeByItsProgIdPlaysAMovieAndItsModuleUnloadsWhenUnused) {
  ASSERT_EQ(DllRegisterServer(), S_OK);
  Guid clsid;
  // The ProgID resolves to the control's class id through the registry file, and this alone leaves
  // no module loaded.
  ASSERT_EQ(ClassIdFromProgId("Glimmora.Glimmora", &clsid), S_OK);
  EXPECT_EQ(clsid, kClsidGlimmora);
  ASSERT_EQ(LoadedModuleCount(), 0u);

  // The lambda uses EXPECT rather than ASSERT, since a gtest assertion cannot return a value from
  // a lambda. Callers check the returned pointer themselves.
  auto byName = [] {
    RefPtr<IGlimmora> control;
    std::string why;
    EXPECT_EQ(CreateObjectByProgId("Glimmora.Glimmora", &control, &why), S_OK) << why;
    return control;
  };
  {
    // The probe is released when its block ends. Its module stays loaded until FreeUnusedModules
    // runs, so the host below reuses it.
    RefPtr<IGlimmora> probe = byName();
    ASSERT_TRUE(probe) << "activation by name failed";
  }
  {
    EmbeddedControl host(byName);
    host.PlayMovie("https://pages.example/dir/movie.glm", ColourFramesMovie(6));
    EXPECT_EQ(host.GetLong("ReadyState"), 4);
    EXPECT_EQ(host.GetLong("TotalFrames"), 6);
    // Three frame periods plus 10 ms lands on frame 3, and the extra milliseconds keep it off the
    // boundary. If kFrameMs were 100, that would be 310 ms.
    host.window->Advance(3 * kFrameMs + 10);
    EXPECT_EQ(host.GetLong("FrameNum"), 3);
    RgbColour shown = ReadSurfacePixel(host.window->Pixels(), 10, 10);
    // The pixel's channels are packed as 0xRRGGBB so they can be compared with FrameColour(3).
    EXPECT_EQ(uint32_t{shown.red} << 16 | uint32_t{shown.green} << 8 | shown.blue, FrameColour(3));

    EXPECT_EQ(LoadedModuleCount(), 1u) << "one module for both controls";
    // With a control still alive, freeing unused modules must keep the module.
    FreeUnusedModules();
    EXPECT_EQ(LoadedModuleCount(), 1u) << "a control of the module is alive";
  }
  // Leaving the block destroys the host and releases its control, so nothing holds the module any
  // more.
  FreeUnusedModules();
  EXPECT_EQ(LoadedModuleCount(), 0u);
}

TEST_F(Registration, NamesThatLeadNowhereAreReported) {
  ASSERT_EQ(DllRegisterServer(), S_OK);
  // dladdr on a libjpeg function gives the path of a real shared library, used for the No.Entry
  // case.
  Dl_info jpeg{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&jpeg_std_error), &jpeg), 0);
  // A text file named like a library, which cannot be loaded as one.
  std::string notAModule = dir.Path("not-a-module.so");
  std::ofstream(notAModule) << "text";
  // A class key prefix missing its last digit and brace. It is completed as 1}, 2} and 3} for the
  // three broken classes.
  const std::string odd = "HKEY_CLASSES_ROOT\\CLSID\\{00000000-0000-0000-0000-0000000000B";
  std::string error;
  ASSERT_TRUE(UpdateRegistryFile(path, [&](Registry& r) {
    // The server is a bare soname matching the real module, which must not be found through the
    // library search path.
    r.SetString("HKEY_CLASSES_ROOT\\Relative.Module\\CLSID", "", "{00000000-0000-0000-0000-0000000000B1}");
    r.SetString(odd + "1}\\InprocServer32", "", "libglimplay.so.0");
    r.SetString("HKEY_CLASSES_ROOT\\Not.A.Module\\CLSID", "", "{00000000-0000-0000-0000-0000000000B2}");
    r.SetString(odd + "2}\\InprocServer32", "", notAModule);
    r.SetString("HKEY_CLASSES_ROOT\\No.Entry\\CLSID", "", "{00000000-0000-0000-0000-0000000000B3}");
    r.SetString(odd + "3}\\InprocServer32", "", jpeg.dli_fname);
    // No.Server names a class that has no key. Bad.Id's CLSID value is not an id at all.
    r.SetString("HKEY_CLASSES_ROOT\\No.Server\\CLSID", "", "{00000000-0000-0000-0000-0000000000B4}");
    r.SetString("HKEY_CLASSES_ROOT\\Bad.Id\\CLSID", "", "not an id");
  }, &error)) << error;

  struct Case {
    const char* progId;
    HResult expected;
  };
  const Case cases[] = {
      {"Nobody.Here", CO_E_CLASSSTRING},
      {"CLSID\\{4B19E7A3-63C2-4F5D-9E21-7D08A5C3B6F4}", CO_E_CLASSSTRING},  // not one key name
      {"", CO_E_CLASSSTRING},
      {"Bad.Id", CO_E_CLASSSTRING},
      {"No.Server", REGDB_E_CLASSNOTREG},
      {"Relative.Module", CO_E_DLLNOTFOUND},  // never looked up in the search path
      {"Not.A.Module", CO_E_DLLNOTFOUND},
      {"No.Entry", CO_E_ERRORINDLL},
  };
  for (const Case& c : cases) {
    // raw starts non-null, so each failure is seen to clear the out pointer.
    void* raw = reinterpret_cast<void*>(1);
    std::string why;
    EXPECT_EQ(CreateObjectByProgId(c.progId, IGlimmora::kIid, &raw, &why), c.expected) << c.progId;
    EXPECT_EQ(raw, nullptr);
    // Every failure must come with a reason.
    EXPECT_FALSE(why.empty()) << c.progId;
  }
  // No failed case may leave a module loaded, including the cases that got as far as a library
  // file.
  EXPECT_EQ(LoadedModuleCount(), 0u);

  // The page's class is registered too, and serves the page, not IGlimmora.
  void* raw = nullptr;
  // The page's class activates through the same module but refuses IGlimmora.
  EXPECT_EQ(CreateObjectByClassId(kClsidGlimmoraPropertyPage, IGlimmora::kIid, &raw), E_NOINTERFACE);
  // Unloading after the refusal shows that no reference outlived the failed query.
  FreeUnusedModules();
  EXPECT_EQ(LoadedModuleCount(), 0u);
}

}  // namespace
}  // namespace glim::testing
