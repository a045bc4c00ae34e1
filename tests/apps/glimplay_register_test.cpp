// `glimplay register` and `unregister` into a scratch registry and data folder: the control's
// keys, and the desktop recognising movies and opening them with the player, checked with the
// desktop's own tools (xdg-mime, desktop-file-validate).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "control/registration.h"
#include "platform/registry.h"
#include "support/command.h"

namespace glim {
namespace {

using testing::CommandRun;
using testing::RunCommand;
using testing::ScratchDir;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Runs a shell script (written to a file, so that its own quotes stay as they are).
CommandRun RunScript(const ScratchDir& dir, const std::string& script) {
  std::string path = dir.Write("script.sh", std::vector<uint8_t>(script.begin(), script.end()));
  return RunCommand("sh", Quoted(path), true);
}

// A user whose desktop data and settings live in the scratch folder.
struct DesktopUser {
  explicit DesktopUser(const std::string& name) : dir(name) {
    std::filesystem::create_directories(dir.Path("config"));
  }
  // The environment of every command of this user.
  std::string Env() const {
    return "env XDG_DATA_HOME=" + Quoted(dir.Path("data")) + " XDG_CONFIG_HOME=" + Quoted(dir.Path("config")) +
           " XDG_CONFIG_DIRS=" + Quoted(dir.Path("config")) + " ";
  }
  CommandRun Glimplay(const std::string& arguments) const {
    return RunCommand(Env() + GLIMPLAY_CLI, arguments + " --registry " + Quoted(Registry()), true);
  }
  std::string Xdg(const std::string& arguments) const {
    std::string out = RunCommand(Env() + "xdg-mime", arguments, false).out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  std::string Registry() const { return dir.Path("registry.reg"); }
  ScratchDir dir;
};

void RequireDesktopTools() {
  for (const char* tool : {"xdg-mime", "mimetype", "update-mime-database", "update-desktop-database",
                           "desktop-file-validate"})
    ASSERT_EQ(RunCommand("command -v", tool, false).status, 0) << tool << " is missing: run scripts/setup.sh";
}

TEST(Register, TheDesktopKnowsMoviesAndOpensThemWithThePlayer) {
  RequireDesktopTools();
  DesktopUser user("register-desktop");
  std::filesystem::copy_file(GLIMPLAY_DEMO_MOVIE, user.dir.Path("demo.glm"));
  std::filesystem::copy_file(GLIMPLAY_DEMO_MOVIE, user.dir.Path("renamed-movie"));
  ASSERT_EQ(user.Xdg("query filetype " + Quoted(user.dir.Path("demo.glm"))), "application/octet-stream")
      << "known before registering: the test would prove nothing";

  CommandRun run = user.Glimplay("register");
  ASSERT_EQ(run.status, 0) << run.out;

  // The registry names the library this program loaded.
  Registry registry;
  std::string error;
  ASSERT_TRUE(LoadRegistryFile(user.Registry(), &registry, &error)) << error;
  std::optional<std::string> clsid = registry.ReadString("HKEY_CLASSES_ROOT\\Glimmora.Glimmora\\CLSID", "");
  ASSERT_TRUE(clsid);
  EXPECT_EQ(*clsid, "{4B19E7A3-63C2-4F5D-9E21-7D08A5C3B6F4}");
  EXPECT_EQ(registry.ReadString("HKEY_CLASSES_ROOT\\CLSID\\" + *clsid + "\\InprocServer32", ""), LoadedModulePath());
  EXPECT_EQ(registry.ReadString("HKEY_CLASSES_ROOT\\.glm", "Content Type"), "application/glimmora");

  // The desktop: the type by name and by content, the player as its application.
  EXPECT_EQ(user.Xdg("query filetype " + Quoted(user.dir.Path("demo.glm"))), "application/glimmora");
  EXPECT_EQ(user.Xdg("query filetype " + Quoted(user.dir.Path("renamed-movie"))), "application/glimmora");
  EXPECT_EQ(user.Xdg("query default application/glimmora"), "glimplay.desktop");
  std::string entry = user.dir.Path("data/applications/glimplay.desktop");
  CommandRun valid = RunCommand("desktop-file-validate", Quoted(entry), true);
  EXPECT_EQ(valid.status, 0) << valid.out;
  std::string program = std::filesystem::canonical(GLIMPLAY_CLI).string();
  EXPECT_NE(ReadText(entry).find("\nExec=" + program + " play %u\n"), std::string::npos) << ReadText(entry);
  EXPECT_TRUE(std::filesystem::exists(user.dir.Path("data/icons/hicolor/scalable/apps/glimplay.svg")));
  EXPECT_TRUE(
      std::filesystem::exists(user.dir.Path("data/icons/hicolor/scalable/mimetypes/application-glimmora.svg")));

  // Unregistered: the desktop forgets the player; the registry keeps the type and extension.
  run = user.Glimplay("unregister");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(user.Xdg("query filetype " + Quoted(user.dir.Path("demo.glm"))), "application/octet-stream");
  EXPECT_EQ(user.Xdg("query default application/glimmora"), "");
  EXPECT_FALSE(std::filesystem::exists(entry));
  ASSERT_TRUE(LoadRegistryFile(user.Registry(), &registry, &error)) << error;
  EXPECT_FALSE(registry.KeyExists("HKEY_CLASSES_ROOT\\Glimmora.Glimmora"));
  EXPECT_EQ(registry.ReadString("HKEY_CLASSES_ROOT\\.glm", ""), "Glimmora.Glimmora");

  // A second unregister finds nothing to remove, and says so.
  run = user.Glimplay("unregister");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("the player was not registered in"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("no desktop files of the player were in"), std::string::npos) << run.out;
}

TEST(Register, ConcurrentRegistrationsIntoOneRegistryEndComplete) {
  DesktopUser reference("register-reference");
  ASSERT_EQ(reference.Glimplay("register").status, 0);
  std::string once = ReadText(reference.Registry());

  // Four registrations at once into a shared registry that holds someone else's key: two users
  // each registering twice at once into their own desktop folder.
  ScratchDir shared("register-shared");
  std::string registry = shared.Path("registry.reg");
  std::ofstream(registry) << "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\.txt]\n@=\"txtfile\"\n";
  std::string script;
  for (int i = 0; i < 4; ++i) {
    std::string data = shared.Path("data" + std::to_string(i % 2));
    script += "XDG_DATA_HOME=" + Quoted(data) + " " + GLIMPLAY_CLI + " register --registry " + Quoted(registry) +
              " >/dev/null 2>&1 & p" + std::to_string(i) + "=$!; ";
  }
  script += "s=0; for p in $p0 $p1 $p2 $p3; do wait $p || s=1; done; exit $s";
  CommandRun run = RunScript(shared, script);
  ASSERT_EQ(run.status, 0) << run.out;

  Registry expected;
  RegistryTextError error;
  ASSERT_TRUE(ParseRegistryText(once, &expected, &error)) << error.message;
  expected.SetString("HKEY_CLASSES_ROOT\\.txt", "", "txtfile");
  EXPECT_EQ(ReadText(registry), FormatRegistryText(expected));
}

TEST(Register, ADamagedRegistryIsRefusedWithItsLineAndAKilledWriteLeavesTheOldFile) {
  DesktopUser user("register-damaged");
  const std::string damaged = "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\.glm\n";
  std::ofstream(user.Registry()) << damaged;
  CommandRun run = user.Glimplay("register");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find(user.Registry() + ":3: "), std::string::npos) << run.out;
  EXPECT_EQ(ReadText(user.Registry()), damaged);
  EXPECT_FALSE(std::filesystem::exists(user.dir.Path("data/applications/glimplay.desktop")))
      << "nothing of the desktop's side without the registration";

  // A registration killed while writing (the file-size limit stops it half-way): the old
  // registry stays whole, and the next registration goes through.
  const std::string old = "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\.txt]\n@=\"txtfile\"\n\n";
  std::ofstream(user.Registry(), std::ios::trunc) << old;
  run = RunScript(user.dir, "(ulimit -f 2; exec " + user.Env() + GLIMPLAY_CLI + " register --registry " +
                                Quoted(user.Registry()) + ")\nkill -l $?\n");
  EXPECT_NE(run.out.find("XFSZ"), std::string::npos) << "the write was meant to be cut off: " << run.out;
  EXPECT_EQ(ReadText(user.Registry()), old);
  run = user.Glimplay("register");
  ASSERT_EQ(run.status, 0) << run.out;
  Registry registry;
  std::string error;
  ASSERT_TRUE(LoadRegistryFile(user.Registry(), &registry, &error)) << error;
  EXPECT_EQ(registry.ReadString("HKEY_CLASSES_ROOT\\.txt", ""), "txtfile");
  EXPECT_TRUE(registry.KeyExists("HKEY_CLASSES_ROOT\\Glimmora.Glimmora.1"));
  for (const auto& file : std::filesystem::directory_iterator(user.dir.Path("")))
    EXPECT_EQ(file.path().filename().string().find(".tmp-"), std::string::npos) << file.path();
}

}  // namespace
}  // namespace glim

namespace glim {
namespace {

// A container that knows the player only by its registered name: the registry names the module,
// the module is loaded, and its class factory makes the control that plays the movie.
TEST(Register, ThePlayerIsCreatedByItsRegisteredName) {
  testing::ScratchDir dir("register-progid");
  std::string registry = dir.Path("registry.reg");
  std::string env = "env XDG_DATA_HOME='" + dir.Path("data") + "' GLIMPLAY_REGISTRY='" + registry + "' ";
  const std::string text = "wait 200\nstate\n";
  std::string script = dir.Write("script.txt", std::vector<uint8_t>(text.begin(), text.end()));
  testing::CommandRun before = testing::RunCommand(
      env + GLIMPLAY_CLI, std::string("drive --progid Glimmora.Glimmora ") + GLIMPLAY_DEMO_MOVIE + " --script " + script,
      true);
  EXPECT_EQ(before.status, 1) << before.out;  // not registered yet
  EXPECT_NE(before.out.find("Glimmora.Glimmora"), std::string::npos) << before.out;

  ASSERT_EQ(testing::RunCommand(env + GLIMPLAY_CLI, "register", true).status, 0);
  testing::CommandRun run = testing::RunCommand(
      env + GLIMPLAY_CLI, std::string("drive --progid Glimmora.Glimmora ") + GLIMPLAY_DEMO_MOVIE + " --script " + script,
      true);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("\"event\":\"state\",\"time\":200,\"frame\":2"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace glim
