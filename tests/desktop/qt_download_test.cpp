// Downloads on Qt's network access: the pull behaviour and the rules of a transfer, against a
// loopback server and local files.
#include <QTest>
#include <filesystem>

#include "desktop/desktop_fixture.h"
#include "platform/recording_sink.h"
#include "support/loopback_http_server.h"

namespace glim::testing {
namespace {

// Byte i is 'a' + i % 26 (byte 27 is 'b'), so any prefix can be compared and a shifted or repeated
// chunk shows as a mismatch.
std::string Pattern(size_t bytes) {
  std::string text(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

// Each test gets its own download service and loopback server, so routes and request logs never
// carry over between tests.
class QtDownloadTest : public ::testing::Test {
 protected:
  // Begins `location` for `sink` and waits for its stop report.
  std::unique_ptr<DownloadBinding> Download(const std::string& location, RecordingSink* sink) {
    std::string error;
    auto binding = service_.Begin(location, "", sink, &error);
    EXPECT_TRUE(binding) << error;
    // Callbacks must be deferred to the event loop: right after Begin returns, the sink's log is
    // still empty.
    EXPECT_EQ(sink->log, "") << "a callback ran inside Begin";
    // Waits up to 10 s for the stop report; the binding is returned so the caller holds it while
    // checking the sink.
    EXPECT_TRUE(WaitFor([&] { return sink->stops > 0; }, 10000)) << location;
    return binding;
  }

  desktop::QtDownloadService service_;
  LoopbackHttpServer server_;
};

TEST_F(QtDownloadTest, BodiesArriveThroughRedirectsWithRisingProgress) {
  const std::string body = Pattern(5000);
  // The first redirect gives an absolute URL and the second a bare path, which must resolve
  // against the server that sent it.
  server_.Route("/old", RedirectResponse(301, server_.Url("/moved")));
  server_.Route("/moved", RedirectResponse(302, "/movies/new.glm"));
  server_.Route("/movies/new.glm", BodyResponse(body, 1000, 10));
  RecordingSink sink;
  auto binding = Download(server_.Url("/old"), &sink);
  EXPECT_TRUE(sink.ok) << sink.message;
  // Only the final body lands in the sink, even though three responses were read.
  EXPECT_EQ(sink.bytes, body);  // nothing of the redirects' own bodies
  EXPECT_EQ(server_.Requests(), (std::vector<std::string>{"/old", "/moved", "/movies/new.glm"}));
  ASSERT_FALSE(sink.figures.empty());
  // Progress must rise strictly with every report, never repeating a figure.
  for (size_t i = 1; i < sink.figures.size(); ++i) EXPECT_GT(sink.figures[i].progress, sink.figures[i - 1].progress);
  EXPECT_EQ(sink.figures.back().progress, 5000u);
  EXPECT_EQ(sink.figures.back().progressMax, 5000u);
  EXPECT_EQ(sink.callbacksAfterStop, 0);
  // After the stop, pumping the service is expected to report nothing more to do.
  EXPECT_FALSE(service_.Pump(0, 0));
}

TEST_F(QtDownloadTest, FailuresEndAfterTheBytesThatArrived) {
  const std::string body = Pattern(3000);
  server_.Route("/cut", BodyResponse(body, 250, 10, 1000));
  server_.Route("/short", AnnouncedLengthResponse(body, 5000));
  server_.Route("/missing", StatusResponse(404));
  server_.Route("/no-location", StatusResponse(302));
  server_.Route("/to-file", RedirectResponse(302, "file:///etc/passwd"));
  server_.Route("/loop", RedirectResponse(302, "/loop"));
  RefusingPort refusing;
  ScratchDir dir("glimplay-qt-download");
  std::filesystem::create_directory(dir.Path("folder.glm"));
  struct Case {
    std::string location;
    std::string arrived;
    const char* messagePart;
  } cases[] = {
      {server_.Url("/cut"), body.substr(0, 1000), "after 1000 of 3000 bytes"},
      {server_.Url("/short"), body, "after 3000 of 5000 bytes"},
      {server_.Url("/missing"), "", "HTTP status 404"},
      {server_.Url("/no-location"), "", "HTTP status 302"},
      {server_.Url("/to-file"), "", "redirect to file:///etc/passwd was refused"},
      {server_.Url("/loop"), "", "more than 8 redirects"},
      {refusing.Url("/movie.glm"), "", "refused"},
      {dir.Path("missing.glm"), "", "No such file"},
      {dir.Path("folder.glm"), "", "not a regular file"},
  };
  // Each case uses a fresh sink and expects exactly one failed stop after exactly the bytes that
  // arrived; for /cut that is the first 1000 of 3000, and the message names both counts.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    RecordingSink sink;
    auto binding = Download(c.location, &sink);
    EXPECT_EQ(sink.stops, 1);
    EXPECT_FALSE(sink.ok);
    EXPECT_EQ(sink.bytes, c.arrived);
    EXPECT_FALSE(sink.failedWithBytes);
    EXPECT_NE(sink.message.find(c.messagePart), std::string::npos) << sink.message;
    EXPECT_EQ(sink.callbacksAfterStop, 0);
  }
}

TEST_F(QtDownloadTest, FilesRelativeLocationsAndRefusedSchemes) {
  ScratchDir dir("glimplay-qt-download");
  std::string body = Pattern(2500);
  dir.Write("movie.glm", std::vector<uint8_t>(body.begin(), body.end()));
  RecordingSink file;
  std::string error;
  auto binding = service_.Begin("movie.glm", "file://" + dir.Path("page.html"), &file, &error);
  ASSERT_TRUE(binding) << error;
  ASSERT_TRUE(WaitFor([&] { return file.stops > 0; }));
  EXPECT_TRUE(file.ok) << file.message;
  EXPECT_EQ(file.bytes, body);

  // Refused at Begin with the reason (the control tells its host); the sink hears nothing.
  RecordingSink refused;
  // An unsupported scheme is refused synchronously: Begin returns no binding and the error names
  // the scheme.
  EXPECT_FALSE(service_.Begin("ftp://host/movie.glm", "", &refused, &error));
  EXPECT_NE(error.find("ftp:"), std::string::npos) << error;
  // Gives the event loop time, so any late callback to the refused sink would show in its log.
  QTest::qWait(20);
  EXPECT_EQ(refused.log, "");
}

TEST_F(QtDownloadTest, AClosedGateHoldsCallbacksAndAnAbortEndsThem) {
  const std::string body = Pattern(2000);
  server_.Route("/slow", BodyResponse(body, 100, 20));
  bool open = false;
  // The gate is polled before delivery; while it returns false, callbacks are held back.
  service_.SetDeliveryGate([&] { return open; });
  RecordingSink held;
  std::string error;
  auto binding = service_.Begin(server_.Url("/slow"), "", &held, &error);
  ASSERT_TRUE(binding) << error;
  QTest::qWait(100);
  EXPECT_EQ(held.log, "") << "a callback ran while the gate was closed";
  open = true;
  // Aborting from inside the first data callback must end all further callbacks at once.
  held.afterData = [&] { binding->Abort(); };
  ASSERT_TRUE(WaitFor([&] { return !held.log.empty(); }));
  QTest::qWait(300);  // the rest of the body arrives, for nobody
  // The log holds one progress report followed by its data, with nothing after the abort.
  EXPECT_EQ(held.log, "progress " + std::to_string(held.bytes.size()) + "/2000, data first");
  EXPECT_EQ(held.bytes, body.substr(0, held.bytes.size()));
  // An abort ends the transfer without any stop report.
  EXPECT_EQ(held.stops, 0);
}

}  // namespace
}  // namespace glim::testing
