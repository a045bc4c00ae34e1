// `glimplay play` checks its command line before any window opens: a parameter the player does
// not read, or a size out of range, is bad usage said in a sentence that names the command.
#include <gtest/gtest.h>

#include <string>

#include "support/command.h"

namespace glim {
namespace {

TEST(GlimplayPlay, MistakesAreUsageErrorsNamingTheCommand) {
  struct Case {
    std::string arguments;
    std::string said;  // a part of the message
  };
  const Case cases[] = {
      {"--param Foo=bar m.glm", "glimplay play: --param Foo=bar: the player has no setting Foo (its settings: Movie, "},
      {"--param Qualty=low m.glm", "no setting Qualty"},
      {"--param Loop m.glm", "glimplay play: --param takes NAME=VALUE, not 'Loop'"},
      {"--param =1 m.glm", "--param takes NAME=VALUE"},
      {"--width 0 m.glm", "from 1 to 16384"},
      {"--height 20000 m.glm", "from 1 to 16384"},
  };
  for (const Case& c : cases) {
    testing::CommandRun run = testing::RunCommand(GLIMPLAY_CLI, "play " + c.arguments, true);
    EXPECT_EQ(run.status, 2) << c.arguments << ": " << run.out;
    EXPECT_NE(run.out.find(c.said), std::string::npos) << c.arguments << ": " << run.out;
    EXPECT_EQ(run.out.find("glimplay-desktop"), std::string::npos) << run.out;
  }
  // Every setting a page gives is named, in any case.
  testing::CommandRun run = testing::RunCommand(GLIMPLAY_CLI, "play --param Foo=1 m.glm", true);
  for (const char* name : {"Movie", "Loop", "Play", "BGColor", "Quality", "Scale", "SAlign", "DeviceFont", "Menu"})
    EXPECT_NE(run.out.find(name), std::string::npos) << name << ": " << run.out;
}

}  // namespace
}  // namespace glim
