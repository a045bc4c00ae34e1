// The container every host shares: it embeds the control, hears everything it reports through
// one client, loads a page's parameters, activates it in a window and calls its members by name;
// it refuses what is not a player control, and calls before anything is embedded, with a result
// instead of a crash; and a movie that cannot be shown, or not whole, is told.
#include <gtest/gtest.h>

#include "control/control_container.h"
#include "control/control_fixture.h"
#include "control/host_site.h"
#include "platform/component/persist.h"
#include "support/player_fixture.h"

namespace glim::testing {
namespace {

constexpr char kMovie[] = "https://pages.example/dir/three.glm";

struct RecordingClient : ContainerClient {
  std::vector<std::string> events;
  std::vector<bool> playStates;
  std::vector<MovieProblem> problems;
  std::vector<std::string> navigations;
  std::vector<bool> modeless;
  void ReadyStateChanged(int32_t state) override { events.push_back("state " + std::to_string(state)); }
  void Command(const std::string& command, const std::string& args) override {
    events.push_back("command " + command + "|" + args);
  }
  void PlayStateChanged(bool playing) override { playStates.push_back(playing); }
  HResult OpenLocation(const std::string& location, const std::string& target) override {
    navigations.push_back(location + " -> " + target);
    return S_OK;
  }
  void ModelessChanged(bool enable) override { modeless.push_back(enable); }
  void MovieProblemFound(const MovieProblem& problem) override { problems.push_back(problem); }
};

struct ContainerTest : ::testing::Test {
  HeadlessClock clock;
  MemoryDownloadService downloads;
  PlatformServices services{{.clock = &clock, .downloads = &downloads}};
  RecordingClient client;
  ControlContainer container;

  ~ContainerTest() override { container.Close(); }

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
  ASSERT_EQ(container.Embed(nullptr, "https://pages.example/dir/page.html", &client), S_OK);
  EXPECT_EQ(container.LoadParams({{"Loop", "false"}, {"Movie", "three.glm"}}), S_OK);
  EXPECT_EQ(Get("Loop"), "false");
  EXPECT_EQ(Get("movie"), "three.glm");  // names in any case, as scripts write them

  downloads.Serve(kMovie, ColourFramesMovie(3));
  HeadlessWindow window(&clock, 100, 100);
  window.SetHandler(&container);
  ASSERT_EQ(container.Activate(&window), S_OK);
  for (int i = 0; i < 4; ++i) downloads.Pump(0, 0);  // relative to the page: the served movie
  EXPECT_EQ(Get("TotalFrames"), "3");
  EXPECT_EQ(client.events, (std::vector<std::string>{"state 3", "state 4"}));

  EXPECT_EQ(container.Invoke("FrameNum", kDispatchPropertyPut, std::vector<std::string>{"2"}, nullptr), S_OK);
  EXPECT_EQ(Get("FrameNum"), "2");
  EXPECT_EQ(container.Invoke("Rewind", kDispatchMethod, std::vector<std::string>{}, nullptr), S_OK);
  EXPECT_EQ(Get("FrameNum"), "0");
  EXPECT_EQ(container.Invoke("NoSuchMember", kDispatchMethod, std::vector<std::string>{}, nullptr),
            DISP_E_UNKNOWNNAME);
  // Playback started with the first frame and stopped at the seek; said once each.
  EXPECT_EQ(client.playStates, (std::vector<bool>{true, false}));
  EXPECT_TRUE(client.problems.empty());

  // The control's view tells whether it is zoomed, to containers that ask.
  RefPtr<ViewStatus> view;
  ASSERT_EQ(Query(container.Control(), &view), S_OK);
  bool zoomed = true;
  EXPECT_EQ(view->GetZoomed(&zoomed), S_OK);
  EXPECT_FALSE(zoomed);
  EXPECT_EQ(container.Invoke("Zoom", kDispatchMethod, std::vector<std::string>{"50"}, nullptr), S_OK);
  EXPECT_EQ(view->GetZoomed(&zoomed), S_OK);
  EXPECT_TRUE(zoomed);
  view.Reset();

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
  EXPECT_TRUE(Failed(container.Embed(notAControl.Get(), "", &client)));
  EXPECT_FALSE(container.Embedded());
  EXPECT_EQ(container.Invoke("Play", kDispatchMethod, std::vector<std::string>{}, nullptr), E_UNEXPECTED);
}

// What an object finds through its site: locations resolved against the document, navigation
// and the modeless switch reaching the client, and nothing any more once the site is detached.
TEST(HostSiteTest, AnObjectReachesTheClientThroughItsSite) {
  RecordingClient client;
  RefPtr<HostSite> host;
  ASSERT_EQ(HostSite::Create("http://example.org/movies/page.html", &client, &host), S_OK);
  RefPtr<ClientSite> site;
  ASSERT_EQ(Query(host.Get(), &site), S_OK);  // the object sees only its site

  RefPtr<BindHost> bindHost;
  ASSERT_EQ(FindSiteService(site.Get(), &bindHost), S_OK);
  Bstr resolved = nullptr;
  ASSERT_EQ(bindHost->ResolveLocation(u"../clip.glm", &resolved), S_OK);
  EXPECT_EQ(StringToUtf8(resolved), "http://example.org/clip.glm");
  FreeString(resolved);

  RefPtr<HyperlinkFrame> frame;
  ASSERT_EQ(FindSiteService(site.Get(), &frame), S_OK);
  EXPECT_EQ(frame->Navigate(u"http://example.org/next.html", u"_top"), S_OK);
  EXPECT_EQ(client.navigations, (std::vector<std::string>{"http://example.org/next.html -> _top"}));

  RefPtr<InPlaceFrame> inPlace;
  ASSERT_EQ(FindSiteService(site.Get(), &inPlace), S_OK);
  ASSERT_EQ(inPlace->EnableModeless(false), S_OK);
  EXPECT_FALSE(host->ModelessEnabled());
  ASSERT_EQ(inPlace->EnableModeless(true), S_OK);
  EXPECT_EQ(client.modeless, (std::vector<bool>{false, true}));

  host->Detach();
  EXPECT_EQ(frame->Navigate(u"http://example.org/late.html", u""), E_NOTIMPL);
  EXPECT_EQ(client.navigations.size(), 1u);

  RefPtr<BindHost> none;
  EXPECT_EQ(FindSiteService(static_cast<Unknown*>(nullptr), &none), E_NOINTERFACE);
}

std::vector<uint8_t> TooLargeHeader() {
  // "GMV", version 1, a total length of 512 MiB (little-endian), then some body bytes.
  std::vector<uint8_t> bytes = {'G', 'M', 'V', 1, 0x00, 0x00, 0x00, 0x20};
  bytes.resize(40, 0);
  return bytes;
}

// Each movie that cannot be shown, or not whole, is told once, with what arrived of it.
TEST(MovieProblems, AreToldWithWhatArrived) {
  std::vector<uint8_t> five = ColourFramesMovie(5);
  std::vector<uint8_t> cut(five.begin(), five.end() - 3);  // the End tag and a byte of the last frame
  std::vector<uint8_t> half(five.begin(), five.begin() + static_cast<std::ptrdiff_t>(five.size() / 2));
  const std::string text = "hello, world: a page of text, not a movie at all";
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool fails;                // the transfer breaks after the bytes
    bool served;               // false: the location is missing
    MovieProblemKind kind;
    int32_t announced;
    int32_t readyState;        // at the end
    const char* message;       // part of the problem's message
  } cases[] = {
      {"not a movie", {text.begin(), text.end()}, false, true, MovieProblemKind::kNotAMovie, 0, 4, "not a Glimmora"},
      {"cut short", cut, false, true, MovieProblemKind::kCutShort, 5, 3, "before its last frame"},
      {"header cut", {'G', 'M', 'V', 1, 200}, false, true, MovieProblemKind::kCutShort, 0, 3, "before its header"},
      {"too large", TooLargeHeader(), false, true, MovieProblemKind::kTooLarge, 0, 4, "larger"},
      {"broken transfer", half, true, true, MovieProblemKind::kDownloadFailed, 5, 3, "connection reset"},
      {"missing", {}, false, false, MovieProblemKind::kDownloadFailed, 0, 3, "not served"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmbeddedControl host;
    const std::string location = "https://pages.example/dir/problem.glm";
    if (c.fails) {
      host.downloads.ServeThenFail(location, c.bytes, "connection reset");
    } else if (c.served) {
      host.downloads.Serve(location, c.bytes);
    }
    host.downloads.SetPieceSize(7);
    ASSERT_EQ(host.Put("Movie", VariantFromUtf8(location)), S_OK);
    host.Activate();
    host.PumpUntilDone();

    ASSERT_EQ(host.problems.size(), 1u);
    const MovieProblem& problem = host.problems[0];
    EXPECT_EQ(problem.kind, c.kind);
    EXPECT_EQ(problem.location, location);
    EXPECT_NE(problem.message.find(c.message), std::string::npos) << problem.message;
    EXPECT_EQ(problem.framesAnnounced, c.announced);
    EXPECT_EQ(host.GetLong("ReadyState"), c.readyState);
    ASSERT_EQ(host.ended.size(), 1u);
    EXPECT_EQ(host.ended[0].rfind(c.fails || !c.served ? "failed " : "ok ", 0), 0u) << host.ended[0];
    if (c.kind == MovieProblemKind::kNotAMovie || c.kind == MovieProblemKind::kTooLarge) {
      // Told at the first bytes, before the transfer ended; the frame count still fails.
      EXPECT_LT(problem.byteOffset, static_cast<int64_t>(c.bytes.size()));
      Variant frames;
      EXPECT_EQ(host.Get("TotalFrames", &frames), E_FAIL);
    } else {
      EXPECT_EQ(problem.byteOffset, static_cast<int64_t>(c.bytes.size()));
    }
  }
}

TEST(MovieProblems, CountTheFramesThatArrivedWhole) {
  std::vector<uint8_t> five = ColourFramesMovie(5);
  EmbeddedControl host;
  host.downloads.ServeThenFail(kMovie, std::vector<uint8_t>(five.begin(), five.end() - 3), "reset");
  ASSERT_EQ(host.Put("Movie", VariantFromUtf8(kMovie)), S_OK);
  host.Activate();
  host.PumpUntilDone();
  ASSERT_EQ(host.problems.size(), 1u);
  EXPECT_EQ(host.problems[0].framesArrived, 4);  // the fifth frame's ShowFrame tag is cut
  EXPECT_EQ(host.problems[0].framesAnnounced, 5);

  // A whole movie is no problem, and a new location starts afresh.
  host.problems.clear();
  host.downloads.Serve("https://pages.example/dir/whole.glm", five);
  ASSERT_EQ(host.Put("Movie", VariantFromUtf8("whole.glm")), S_OK);
  host.PumpUntilDone();
  EXPECT_TRUE(host.problems.empty());
  EXPECT_EQ(host.GetLong("ReadyState"), 4);
}

}  // namespace
}  // namespace glim::testing
