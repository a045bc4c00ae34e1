// Network downloads through libcurl against a loopback server: slow bodies, cut connections,
// wrong lengths, redirects, error statuses, and an abort in the middle of a transfer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/curl_download.h"
#include "platform/recording_sink.h"
#include "support/loopback_http_server.h"

namespace glim {
namespace {

using testing::LoopbackHttpServer;
using testing::RecordingSink;
using testing::ScriptedResponse;

// Each byte mixes i % 26 with i / 1000, so a piece delivered at the wrong offset does not match.
// For example, i = 1027 gives 'a' + 13 + 1, which is 'o'.
std::string Pattern(size_t bytes) {
  std::string s(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) s[i] = static_cast<char>('a' + i % 26 + i / 1000);
  return s;
}

// Pumps until no binding runs (at most a few seconds of real time).
void PumpUntilDone(CurlDownloadService* service) {
  // Pump returns true while any binding still runs. The ASSERT ends only this helper, not the
  // calling test, when five seconds pass.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (service->Pump(0, 20)) ASSERT_LT(std::chrono::steady_clock::now(), deadline);
}

class CurlDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The loopback server is reached directly, whatever proxy the environment names.
    setenv("no_proxy", "127.0.0.1", 1);
    setenv("NO_PROXY", "127.0.0.1", 1);
    ASSERT_TRUE(server_.Listening());
    ASSERT_TRUE(service_.Ready());
  }

  // Downloads `path` from the server into `sink` until the binding stops.
  void Download(const std::string& path, RecordingSink* sink) {
    std::string error;
    // Begin returns an empty binding and fills `error` on refusal; the binding is held until
    // Download returns so that it stays live through the pumping.
    auto binding = service_.Begin(server_.Url(path), "", sink, &error);
    ASSERT_TRUE(binding) << error;
    PumpUntilDone(&service_);
    // Every download must end in exactly one stop, with no callback after it.
    EXPECT_EQ(sink->stops, 1);
    EXPECT_EQ(sink->callbacksAfterStop, 0);
  }

  LoopbackHttpServer server_;
  CurlDownloadService service_;
};

TEST_F(CurlDownloadTest, CompleteBodiesArriveWithRisingProgress) {
  const std::string body = Pattern(3000);
  struct Case {
    const char* name;
    ScriptedResponse response;
    std::string expected;
    uint32_t progressMax;
    bool inPieces;  // arrives over several notifications
  };
  // In the no-Content-Length case the expected progressMax is 0, and an announced length of 1000
  // on a 3000-byte body cuts the body to its first 1000 bytes.
  const Case cases[] = {
      {"slow pieces", testing::BodyResponse(body, 300, 15), body, 3000, true},
      {"no Content-Length", testing::UnframedResponse(body), body, 0, false},
      // Bytes beyond the announced length are not part of the body.
      {"more than announced", testing::AnnouncedLengthResponse(body, 1000), body.substr(0, 1000),
       1000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = "/" + std::string(c.name);
    // Spaces become dashes, so "slow pieces" is served at "/slow-pieces".
    for (char& ch : path) ch = ch == ' ' ? '-' : ch;
    server_.Route(path, c.response);
    RecordingSink sink;
    Download(path, &sink);
    EXPECT_TRUE(sink.ok) << sink.message;
    EXPECT_EQ(sink.bytes, c.expected);
    EXPECT_EQ(sink.lastResult, PullResult::kEnd);
    ASSERT_FALSE(sink.figures.empty());
    // Progress must rise strictly from one notification to the next, and the last figure must
    // equal the body's size.
    for (size_t i = 1; i < sink.figures.size(); ++i) {
      EXPECT_GT(sink.figures[i].progress, sink.figures[i - 1].progress);
    }
    for (const auto& figure : sink.figures) EXPECT_EQ(figure.progressMax, c.progressMax);
    EXPECT_EQ(sink.figures.back().progress, c.expected.size());
    if (c.inPieces) {
      EXPECT_GT(sink.figures.size(), 1u);
    }
    // The first data notification in the log must be the one marked "first".
    EXPECT_EQ(sink.log.find("data first"), sink.log.find("data"));
    EXPECT_EQ(sink.log.find("data first", 1), sink.log.find("data first"));
  }
}

TEST_F(CurlDownloadTest, RedirectsAreFollowed) {
  const std::string body = Pattern(500);
  // The first redirect is absolute; the second is relative and resolves against /moved's URL to
  // /movies/new.glm.
  server_.Route("/old", testing::RedirectResponse(301, server_.Url("/moved")));
  server_.Route("/moved", testing::RedirectResponse(302, "/movies/new.glm"));
  server_.Route("/movies/new.glm", testing::BodyResponse(body));
  RecordingSink sink;
  Download("/old", &sink);
  EXPECT_TRUE(sink.ok) << sink.message;
  EXPECT_EQ(sink.bytes, body);  // nothing of the redirects' own bodies
  // The server records each request path in order, so exactly these three were fetched.
  EXPECT_EQ(server_.Requests(), (std::vector<std::string>{"/old", "/moved", "/movies/new.glm"}));
}

TEST_F(CurlDownloadTest, FailuresEndAfterTheBytesThatArrived) {
  const std::string body = Pattern(3000);
  server_.Route("/cut", testing::BodyResponse(body, 250, 10, 1000));
  server_.Route("/short", testing::AnnouncedLengthResponse(body, 5000));
  server_.Route("/missing", testing::StatusResponse(404));
  server_.Route("/broken", testing::StatusResponse(500));
  server_.Route("/no-location", testing::StatusResponse(302));
  server_.Route("/to-file", testing::RedirectResponse(302, "file:///etc/passwd"));
  server_.Route("/loop", testing::RedirectResponse(302, "/loop"));
  testing::RefusingPort refusing;
  struct Case {
    std::string url;
    std::string arrived;
    const char* messagePart;
  };
  // Each failure still delivers the bytes that came before it, such as 1000 of 3000 for "/cut" and
  // 3000 of an announced 5000 for "/short". "edirect" matches either capitalisation of the word.
  const Case cases[] = {
      {server_.Url("/cut"), body.substr(0, 1000), "after 1000 of 3000 bytes"},
      {server_.Url("/short"), body, "after 3000 of 5000 bytes"},
      {server_.Url("/missing"), "", "HTTP status 404"},
      {server_.Url("/broken"), "", "HTTP status 500"},
      {server_.Url("/no-location"), "", "HTTP status 302"},
      {server_.Url("/to-file"), "", "/to-file: "},
      {server_.Url("/loop"), "", "edirect"},
      {refusing.Url("/movie.glm"), "", "/movie.glm: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    RecordingSink sink;
    std::string error;
    auto binding = service_.Begin(c.url, "", &sink, &error);
    ASSERT_TRUE(binding) << error;
    PumpUntilDone(&service_);
    EXPECT_EQ(sink.stops, 1);
    EXPECT_FALSE(sink.ok);
    EXPECT_EQ(sink.bytes, c.arrived);
    EXPECT_FALSE(sink.failedWithBytes);
    // The message must name the requested URL as well as the cause.
    EXPECT_NE(sink.message.find(c.url), std::string::npos) << sink.message;
    EXPECT_NE(sink.message.find(c.messagePart), std::string::npos) << sink.message;
    EXPECT_EQ(sink.callbacksAfterStop, 0);
  }
}

TEST_F(CurlDownloadTest, AnAbortMidTransferStopsItsData) {
  const std::string body = Pattern(2000);
  server_.Route("/slow", testing::BodyResponse(body, 100, 20));
  server_.Route("/other", testing::BodyResponse(body, 500, 20));
  RecordingSink aborted;
  RecordingSink other;
  std::string error;
  auto binding = service_.Begin(server_.Url("/slow"), "", &aborted, &error);
  auto otherBinding = service_.Begin(server_.Url("/other"), "", &other, &error);
  ASSERT_TRUE(binding && otherBinding) << error;
  // Resetting the binding inside its first data callback ends the transfer from within the
  // delivery.
  aborted.afterData = [&] { binding.reset(); };
  PumpUntilDone(&service_);
  // Only the first round reached the sink: one progress, one data, and no stop.
  EXPECT_EQ(aborted.log, "progress " + std::to_string(aborted.bytes.size()) + "/2000, data first");
  EXPECT_LT(aborted.bytes.size(), body.size());
  EXPECT_EQ(aborted.bytes, body.substr(0, aborted.bytes.size()));
  EXPECT_TRUE(other.ok) << other.message;
  EXPECT_EQ(other.bytes, body);
  // Whatever the server still sends goes nowhere.
  auto quietUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
  while (std::chrono::steady_clock::now() < quietUntil) EXPECT_FALSE(service_.Pump(0, 10));
  EXPECT_EQ(aborted.stops, 0);
}

TEST_F(CurlDownloadTest, OnlyWebLocationsAreTaken) {
  RecordingSink sink;
  std::string error;
  // A plain path and an ftp: URL are refused at Begin, and the message names the cause or the
  // scheme.
  EXPECT_FALSE(service_.Begin("/tmp/movie.glm", "", &sink, &error));
  EXPECT_NE(error.find("not an http: or https: location"), std::string::npos) << error;
  EXPECT_FALSE(service_.Begin("ftp://host/movie.glm", "", &sink, &error));
  EXPECT_NE(error.find("ftp:"), std::string::npos) << error;
  // A relative location resolves against the base.
  server_.Route("/movies/m.glm", testing::BodyResponse("GMV"));
  // "m.glm" resolves against /movies/page.html to /movies/m.glm.
  auto binding = service_.Begin("m.glm", server_.Url("/movies/page.html"), &sink, &error);
  ASSERT_TRUE(binding) << error;
  PumpUntilDone(&service_);
  EXPECT_EQ(sink.bytes, "GMV");
}

}  // namespace
}  // namespace glim
