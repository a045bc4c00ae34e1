// `glimplay play` checks its command line before any window opens: a parameter the player does
// not read, or a size out of range, is bad usage said in a sentence that names the command.
#include <gtest/gtest.h>

#include <filesystem>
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

// A copy of glimplay with a stand-in desktop program beside it, which records its arguments and
// exits with a chosen status: what `play` hands on, and what it gives back.
class StandInDesktop {
 public:
  explicit StandInDesktop(int status) : dir_("play-stand-in") {
    std::filesystem::copy_file(GLIMPLAY_CLI, dir_.Path("glimplay"));
    std::filesystem::permissions(dir_.Path("glimplay"), std::filesystem::perms::owner_all);
    std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + dir_.Path("arguments") + "'\nexit " +
                         std::to_string(status) + "\n";
    std::string path = dir_.Write("glimplay-desktop", std::vector<uint8_t>(script.begin(), script.end()));
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  testing::CommandRun Play(const std::string& arguments) {
    return testing::RunCommand(dir_.Path("glimplay"), "play " + arguments, true);
  }
  std::string Arguments() const {
    std::vector<uint8_t> bytes = dir_.Read("arguments");
    return std::string(bytes.begin(), bytes.end());
  }

 private:
  testing::ScratchDir dir_;
};

// The desktop program runs in play's place: its status is play's (1: the movie could not be
// opened), and it hears the options as given, the location after "--".
TEST(GlimplayPlay, TheDesktopProgramsStatusAndArgumentsPassThrough) {
  for (int status : {0, 1}) {
    StandInDesktop desktop(status);
    testing::CommandRun run = desktop.Play("--param Loop=false --no-dbus nosuch.glm");
    EXPECT_EQ(run.status, status) << run.out;
    EXPECT_EQ(desktop.Arguments(), "--param\nLoop=false\n--no-dbus\n--\nnosuch.glm\n");
  }
}

// A value the player reads other than as given plays all the same, after a warning that says
// how the player reads it; values it takes as given say nothing.
TEST(GlimplayPlay, ValuesReadOtherThanGivenAreWarnedAbout) {
  struct Case {
    std::string param;
    std::string warning;  // "": none
  };
  const Case cases[] = {
      {"Quality=ultra", "Quality=ultra is not one of low, high, autolow, autohigh, best; the player ignores it"},
      {"quality=BEST", ""},
      {"Quality=AutoHigh", ""},
      {"Loop=maybe", "Loop=maybe is not true, false or a number; the player ignores it"},
      {"Loop=FALSE", ""},
      {"Menu=0", ""},
      {"Play= 1 ", ""},
      {"DeviceFont=yes", "DeviceFont=yes is not true, false or a number"},
      {"Scale=stretch", "Scale=stretch is not one of showall, noborder, exactfit; the player ignores it"},
      {"Scale=noBorder", ""},
      {"SAlign=TL", ""},
      {"SAlign=left", "SAlign=left is not made of the letters L, T, R and B; the player reads it as LT"},
      {"SAlign=xyz", "SAlign=xyz is not made of the letters L, T, R and B; the player ignores it"},
      {"BGColor=#ff8000", ""},
      {"BGColor=FF8000", ""},
      {"BGColor=red", "BGColor=red is not a colour RRGGBB or #RRGGBB of six hex digits; the player ignores it"},
      {"BGColor=ff8000aa", "the player reads it as FF8000"},
      {"BGColor=#zz80g0", "the player reads it as 008000"},
      {"Movie=", "Movie= is empty; the player ignores it"},
      {"Movie=intro.glm", ""},
  };
  StandInDesktop desktop(0);
  for (const Case& c : cases) {
    testing::CommandRun run = desktop.Play("--param '" + c.param + "' m.glm");
    EXPECT_EQ(run.status, 0) << c.param << ": " << run.out;
    if (c.warning.empty()) {
      EXPECT_EQ(run.out, "") << c.param;
    } else {
      EXPECT_EQ(run.out.rfind("glimplay play: ", 0), 0u) << c.param << ": " << run.out;
      EXPECT_NE(run.out.find(c.warning), std::string::npos) << c.param << ": " << run.out;
    }
  }
  // A name given twice (in any case): the player holds one value a name, the last.
  testing::CommandRun run = desktop.Play("--param Loop=false --param loop=true m.glm");
  EXPECT_NE(run.out.find("glimplay play: Loop=false is given again later; the player reads only the last value"),
            std::string::npos) << run.out;
}

}  // namespace
}  // namespace glim
