// The container every host shares: it embeds the control, hears its events, loads a page's
// parameters, activates it in a window and calls its members by name; and it refuses what is
// not a player control, and calls before anything is embedded, with a result instead of a crash.
#include <gtest/gtest.h>

#include "control/control_container.h"
#include "control/control_framework.h"
#include "control/control_fixture.h"
#include "platform/component/persist.h"
#include "support/player_fixture.h"

namespace glim::testing {
namespace {

constexpr char kMovie[] = "https://pages.example/dir/three.glm";

struct ContainerTest : ::testing::Test {
  HeadlessClock clock;
  MemoryDownloadService downloads;
  ControlContainer container;
  std::vector<std::string> events;

  ContainerTest() {
    SetCurrentClock(&clock);
    SetDownloadService(&downloads);
  }
  ~ContainerTest() override {
    container.Close();
    SetDownloadService(nullptr);
    SetCurrentClock(nullptr);
  }

  ControlEvents Recorder() {
    ControlEvents recorder;
    recorder.readyStateChange = [this](int32_t state) { events.push_back("state " + std::to_string(state)); };
    recorder.command = [this](const std::string& command, const std::string& args) {
      events.push_back("command " + command + "|" + args);
    };
    return recorder;
  }

  // A get by name, as text ("" when it failed).
  std::string Get(const std::string& name) {
    Variant value;
    if (Failed(container.Invoke(name, kDispatchPropertyGet, std::vector<std::string>{}, &value))) return "";
    std::string text = value.type == VarType::Bool ? (value.boolValue ? "true" : "false")
                       : value.type == VarType::I4 ? std::to_string(value.i4)
                       : value.type == VarType::String ? StringToUtf8(value.text)
                                                       : "?";
    VariantClear(&value);
    return text;
  }
};

TEST_F(ContainerTest, EmbedsLoadsActivatesAndCallsByName) {
  ASSERT_EQ(container.Embed(nullptr, "https://pages.example/dir/page.html", Recorder()), S_OK);
  EXPECT_EQ(container.LoadParams({{"Loop", "false"}, {"Movie", "three.glm"}}), S_OK);
  EXPECT_EQ(Get("Loop"), "false");
  EXPECT_EQ(Get("movie"), "three.glm");  // names in any case, as scripts write them

  downloads.Serve(kMovie, ColourFramesMovie(3));
  HeadlessWindow window(&clock, 100, 100);
  window.SetHandler(&container);
  ASSERT_EQ(container.Activate(&window), S_OK);
  for (int i = 0; i < 4; ++i) downloads.Pump(0, 0);  // relative to the page: the served movie
  EXPECT_EQ(Get("TotalFrames"), "3");
  EXPECT_EQ(events, (std::vector<std::string>{"state 3", "state 4"}));

  EXPECT_EQ(container.Invoke("FrameNum", kDispatchPropertyPut, std::vector<std::string>{"2"}, nullptr), S_OK);
  EXPECT_EQ(Get("FrameNum"), "2");
  EXPECT_EQ(container.Invoke("Rewind", kDispatchMethod, std::vector<std::string>{}, nullptr), S_OK);
  EXPECT_EQ(Get("FrameNum"), "0");
  EXPECT_EQ(container.Invoke("NoSuchMember", kDispatchMethod, std::vector<std::string>{}, nullptr),
            DISP_E_UNKNOWNNAME);

  container.Close();
  window.SetHandler(nullptr);
  EXPECT_FALSE(container.Embedded());
  container.Close();  // twice is nothing
}

TEST_F(ContainerTest, RefusesWhatIsNoControlAndCallsBeforeEmbedding) {
  EXPECT_EQ(container.Invoke("Play", kDispatchMethod, std::vector<std::string>{}, nullptr), E_UNEXPECTED);
  EXPECT_EQ(container.LoadParams({{"Loop", "false"}}), E_UNEXPECTED);
  EXPECT_EQ(container.SetMovie("a.glm"), E_UNEXPECTED);

  RefPtr<MemoryPropertyBag> notAControl;
  ASSERT_EQ(MemoryPropertyBag::Create(&notAControl), S_OK);
  EXPECT_TRUE(Failed(container.Embed(notAControl.Get(), "", Recorder())));
  EXPECT_FALSE(container.Embedded());
  EXPECT_EQ(container.Invoke("Play", kDispatchMethod, std::vector<std::string>{}, nullptr), E_UNEXPECTED);
}

}  // namespace
}  // namespace glim::testing
