// What a movie asks of its window: GMCommand events as JSON lines and, with --on-command, a
// program run with exactly their two arguments; locations opened by the desktop when allowed,
// refused (and said so) when not.
#include <QFile>
#include <QProcess>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "author/button_writer.h"
#include "desktop/desktop_fixture.h"
#include "support/player_fixture.h"

namespace glim::testing {
namespace {

using MovieRequests = DesktopTest;

// Arguments that a shell would split, expand or run.
constexpr char kArgs[] = "it's \"quoted\"; $(touch pwned) `touch pwned` * > out";

// One frame whose actions ask for a command, a script location and a web page.
std::vector<uint8_t> AskingMovie() {
  return ColourFramesMovie(1, [](MovieWriter& movie, int32_t) {
    FrameActions(movie, [](ActionListWriter& actions) {
      actions.GetUrl("GMCommand:say", kArgs);
      actions.GetUrl("javascript:alert(1)", "");
      actions.GetUrl("https://example.org/page", "_blank");
    });
  });
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(MovieRequests, CommandsArePrintedLocationsCheckedBeforeOpening) {
  desktop::DesktopOptions options;
  options.location = scratch.Write("asking.glm", AskingMovie());
  Open(options);
  ASSERT_TRUE(WaitForFirstFrame());
  ASSERT_TRUE(WaitFor([&] { return Lines(out.str()).size() >= 3; }));
  std::vector<std::string> lines = Lines(out.str());
  EXPECT_EQ(lines[0], R"x({"args":"it's \"quoted\"; $(touch pwned) `touch pwned` * > out","command":"say","event":"GMCommand"})x");
  EXPECT_EQ(lines[1].rfind(R"x({"event":"refused","location":"javascript:alert(1)","reason":)x", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], R"({"event":"navigate","location":"https://example.org/page","target":"_blank"})");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl("https://example.org/page"));
  EXPECT_TRUE(window->StatusText().startsWith("Refused to open javascript:alert(1)")) << window->StatusText().toStdString();
  EXPECT_NE(err.str().find("refused to open javascript:alert(1)"), std::string::npos) << err.str();
}

// The command line's `play` starts the desktop player, which hands the command to the program.
TEST_F(MovieRequests, OnCommandRunsTheProgramWithExactlyTwoArguments) {
  std::string movie = scratch.Write("asking.glm", AskingMovie());
  std::string record = scratch.Path("argv.txt");
  std::string script = scratch.Path("record.sh");
  {
    std::ofstream file(script);
    file << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; } > '" << record << ".part'\n"
         << "mv '" << record << ".part' '" << record << "'\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);

  QProcess player;
  player.setWorkingDirectory(QString::fromStdString(scratch.Path("")));
  player.start(GLIMPLAY_CLI, {"play", QString::fromStdString(movie), "--on-command", QString::fromStdString(script)});
  ASSERT_TRUE(player.waitForStarted());
  bool recorded = WaitFor([&] { return std::filesystem::exists(record); }, 10000);
  player.kill();
  player.waitForFinished();
  ASSERT_TRUE(recorded) << player.readAllStandardError().toStdString();

  std::ifstream in(record);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, std::string("2\n[say]\n[") + kArgs + "]\n");
  EXPECT_FALSE(std::filesystem::exists(scratch.Path("pwned")));
  std::string printed = player.readAllStandardOutput().toStdString();
  EXPECT_NE(printed.find(R"("command":"say","event":"GMCommand")"), std::string::npos) << printed;
}

}  // namespace
}  // namespace glim::testing
