#include "common/render_threads.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace glimcli {
namespace {

// --threads wins; else GLIMPLAY_THREADS when it is a whole number in range; else 0 (one thread
// per core), with a warning for a variable that is set but malformed.
TEST(RenderThreadsOption, OptionThenEnvironmentThenOnePerCore) {
  struct Case {
    int32_t requested;
    const char* environment;  // nullptr: unset
    int32_t chosen;
    bool warns;
  } cases[] = {
      {4, "2", 4, false}, {0, "3", 3, false},   {0, nullptr, 0, false}, {0, "", 0, false},
      {0, "0", 0, true},  {0, "65", 0, true},   {0, "2x", 0, true},     {0, "-1", 0, true},
  };
  for (const Case& c : cases) {
    if (c.environment) {
      setenv("GLIMPLAY_THREADS", c.environment, 1);
    } else {
      unsetenv("GLIMPLAY_THREADS");
    }
    std::string warning;
    EXPECT_EQ(ChooseRenderThreads(c.requested, &warning), c.chosen)
        << c.requested << " " << (c.environment ? c.environment : "(unset)");
    EXPECT_EQ(!warning.empty(), c.warns) << warning;
  }
  unsetenv("GLIMPLAY_THREADS");
}

}  // namespace
}  // namespace glimcli
