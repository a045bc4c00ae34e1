// Local-file downloads: pieces on the player's clock, unreadable inputs, refused locations, and
// bindings aborted while their data is due.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/file_download.h"
#include "platform/location.h"
#include "platform/standard_download.h"
#include "platform/recording_sink.h"
#include "support/command.h"

namespace glim {
namespace {

using testing::RecordingSink;
using testing::ScratchDir;

std::string Pattern(size_t bytes) {
  std::string s(bytes, '\0');
  // Each byte mixes i * 7 with i / 251, so a piece delivered at the wrong offset does not match.
  for (size_t i = 0; i < bytes; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
  return s;
}

std::string WriteFile(const ScratchDir& dir, const std::string& name, const std::string& content) {
  return dir.Write(name, std::vector<uint8_t>(content.begin(), content.end()));
}

// Clock times wrap within 31 bits. kNearWrap + 100 masks to 36 and kNearWrap + 250 to 186, so the
// wrap case below still sees 100 and 250 ticks elapsed.
constexpr uint32_t kClockMask = 0x7FFFFFFF;
constexpr uint32_t kNearWrap = 0x7FFFFFC0;

// Each Pump's callbacks for files delivered in pieces: pieces arrive only as the clock passes
// their time, complete and in order, with their progress.
TEST(FileDownloadTest, PiecesArriveAsTheClockPasses) {
  struct Case {
    const char* name;
    size_t fileBytes;
    FileDownloadOptions options;
    std::vector<uint32_t> pumpTimes;
    std::vector<std::string> rounds;
  };
  // Going by these cases, options of {1000, 100} deliver 1000 bytes each time 100 ticks pass, and
  // a zero in either field sends the whole file in the first pump. Where the clock goes back, 400
  // delivers nothing, and 550 is only 50 past 500, so the next piece waits until 600.
  const Case cases[] = {
      {"whole file at once", 2500, {0, 100}, {5}, {"progress 2500/2500, data first, stop ok"}},
      {"no interval", 2500, {1000, 0}, {5}, {"progress 2500/2500, data first, stop ok"}},
      {"pieces across the clock's wrap",
       2500,
       {1000, 100},
       {kNearWrap, kNearWrap + 99, (kNearWrap + 100) & kClockMask, (kNearWrap + 250) & kClockMask},
       {"progress 1000/2500, data first", "", "progress 2000/2500, data",
        "progress 2500/2500, data, stop ok"}},
      {"a jump brings every due piece together",
       2500,
       {1000, 100},
       {0, 1000},
       {"progress 1000/2500, data first", "progress 2500/2500, data, stop ok"}},
      {"the clock going back does not count",
       2500,
       {1000, 100},
       {500, 400, 550, 600},
       {"progress 1000/2500, data first", "", "", "progress 2000/2500, data"}},
      {"pieces of one byte",
       3,
       {1, 10},
       {7, 17, 27},
       {"progress 1/3, data first", "progress 2/3, data", "progress 3/3, data, stop ok"}},
      {"empty file", 0, {1000, 100}, {0}, {"data first, stop ok"}},
  };
  ScratchDir dir("file-download-pieces");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string content = Pattern(c.fileBytes);
    std::string path = WriteFile(dir, "movie.glm", content);
    FileDownloadService service(c.options);
    RecordingSink sink;
    std::string error;
    auto binding = service.Begin(path, "", &sink, &error);
    ASSERT_TRUE(binding) << error;
    EXPECT_EQ(sink.log, "") << "no callback from Begin";
    for (size_t i = 0; i < c.pumpTimes.size(); ++i) {
      // Each pump's callbacks form one round, and Pump reports running exactly until a stop has
      // been reported.
      bool running = service.Pump(c.pumpTimes[i], 1000);
      EXPECT_EQ(sink.TakeRound(), c.rounds[i]) << "pump " << i;
      EXPECT_EQ(running, sink.stops == 0) << "pump " << i;
    }
    // Whatever arrived must be the file's prefix up to the last progress figure.
    uint32_t arrived = sink.figures.empty() ? 0 : sink.figures.back().progress;
    EXPECT_EQ(sink.bytes, content.substr(0, arrived));
    if (sink.stops) {
      EXPECT_EQ(sink.lastResult, PullResult::kEnd);
    }
  }
}

TEST(FileDownloadTest, SmallReadsGetTheBytesInOrder) {
  ScratchDir dir("file-download-reads");
  std::string content = Pattern(5000);
  std::string path = WriteFile(dir, "movie.glm", content);
  FileDownloadService service({1500, 10});
  RecordingSink sink;
  // Seven-byte reads force many reads per piece without changing the bytes or their order.
  sink.readBytes = 7;
  auto binding = service.BeginPath(path, &sink);
  // 5000 bytes at 1500 per 10 ticks need four pumps, well under the 1000-tick bound.
  for (uint32_t t = 0; service.Pump(t, 0); t += 10) ASSERT_LT(t, 1000u);
  EXPECT_EQ(sink.bytes, content);
  EXPECT_TRUE(sink.ok);
}

TEST(FileDownloadTest, ProgressKeepsItsRatioAboveFourGigabytes) {
  ScratchDir dir("file-download-huge");
  std::string path = dir.Path("huge.glm");
  // 5 GiB + 3 does not fit in 32 bits.
  const uint64_t kSize = (uint64_t{5} << 30) + 3;  // sparse: no disk space is used
  WriteFile(dir, "huge.glm", "");
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kSize)), 0);
  FileDownloadService service({1000, 100});
  RecordingSink sink;
  auto binding = service.BeginPath(path, &sink);
  sink.afterData = [&] { binding->Abort(); };
  service.Pump(0, 0);
  // Both progress and its maximum are halved: 1000 bytes show as 500 of kSize >> 1, keeping the
  // ratio. The abort in afterData stops the transfer after this first piece.
  EXPECT_EQ(sink.log, "progress 500/" + std::to_string(kSize >> 1) + ", data first");
  EXPECT_EQ(sink.bytes.size(), 1000u);
}

TEST(FileDownloadTest, UnreadableInputsEndWithAFailureNamingThem) {
  ScratchDir dir("file-download-unreadable");
  std::string missing = dir.Path("missing.glm");
  std::string fifo = dir.Path("pipe.glm");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string locked = WriteFile(dir, "locked.glm", Pattern(100));
  chmod(locked.c_str(), 0);
  struct Case {
    std::string location;
    std::string named;
  };
  // A missing path, its file: location, a directory, a FIFO and /dev/null are all accepted by
  // Begin, then fail on the first pump with a message naming them.
  std::vector<Case> cases = {
      {missing, missing},
      {PathToFileLocation(missing), missing},
      {dir.Path(""), dir.Path("")},
      {fifo, fifo},
      {"/dev/null", "/dev/null"},
  };
  // The superuser reads every file, whatever its permissions say.
  if (geteuid() != 0) cases.push_back({locked, locked});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    StandardDownloadService service({1000, 100});
    RecordingSink sink;
    std::string error;
    auto binding = service.Begin(c.location, "", &sink, &error);
    ASSERT_TRUE(binding) << error;
    // After the failure nothing is left running.
    EXPECT_FALSE(service.Pump(0, 0));
    EXPECT_EQ(sink.log, "stop failed");
    EXPECT_NE(sink.message.find(c.named), std::string::npos) << sink.message;
  }
}

TEST(FileDownloadTest, AFileThatShrinksEndsWithAFailureAfterItsBytes) {
  ScratchDir dir("file-download-shrinks");
  std::string content = Pattern(3000);
  std::string path = WriteFile(dir, "movie.glm", content);
  FileDownloadService service({1000, 100});
  RecordingSink sink;
  auto binding = service.BeginPath(path, &sink);
  service.Pump(0, 0);
  // Shrinking the file between pumps means the second piece finds only 500 of its bytes. The log
  // still shows 3000/3000 before the failure, whose message states the 1500 bytes that arrived.
  ASSERT_EQ(truncate(path.c_str(), 1500), 0);
  EXPECT_FALSE(service.Pump(1000, 0));
  EXPECT_EQ(sink.log, "progress 1000/3000, data first, progress 3000/3000, data, stop failed");
  EXPECT_EQ(sink.bytes, content.substr(0, 1500));
  EXPECT_FALSE(sink.failedWithBytes);
  EXPECT_NE(sink.message.find("ended after 1500 of 3000 bytes"), std::string::npos) << sink.message;
}

TEST(FileDownloadTest, LocationsAreRefusedOrResolvedAtBegin) {
  ScratchDir dir("file-download-locations");
  std::string content = Pattern(300);
  std::string path = WriteFile(dir, "a b.glm", content);
  std::string page = dir.Path("page.html");
  struct Case {
    std::string location;
    std::string base;
    const char* errorPart;  // nullptr: the file is read
  };
  // Relative, percent-encoded names resolve against a page given as a path or as a file: location,
  // dropping the query and fragment. Foreign schemes are named, a file: URL with a host is
  // refused, a "?query" base cannot resolve, and an empty location is refused.
  const Case cases[] = {
      {path, "", nullptr},
      {PathToFileLocation(path), "", nullptr},
      {"a%20b.glm", page, nullptr},
      {"a%20b.glm", PathToFileLocation(page), nullptr},
      {"./a%20b.glm?x#y", page, nullptr},
      {"gopher://host/m.glm", "", "gopher:"},
      {"javascript:alert(1)", "", "javascript:"},
      {"file://server/m.glm", "", "another host"},
      {"m.glm", "?query", "cannot be resolved"},
      {"", "", "no location"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location + " on " + c.base);
    StandardDownloadService service;
    RecordingSink sink;
    std::string error;
    auto binding = service.Begin(c.location, c.base, &sink, &error);
    if (c.errorPart) {
      EXPECT_FALSE(binding);
      EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(binding) << error;
    EXPECT_FALSE(service.Pump(0, 0));
    EXPECT_TRUE(sink.ok) << sink.message;
    EXPECT_EQ(sink.bytes, content);
  }
}

// An abandoned binding's data never reaches its sink, even data due in the running Pump; a
// binding begun inside a callback is served from the next Pump.
TEST(FileDownloadTest, AbortedBindingsFallSilentAtOnce) {
  ScratchDir dir("file-download-abort");
  std::string content = Pattern(3000);
  std::string path = WriteFile(dir, "movie.glm", content);
  std::string shortPath = WriteFile(dir, "short.glm", content.substr(0, 500));
  // Holding the service in a unique_ptr lets it be destroyed before the last binding.
  auto service = std::make_unique<FileDownloadService>(FileDownloadOptions{1000, 100});
  RecordingSink a, b, c, d, e;
  std::unique_ptr<DownloadBinding> bindingA = service->BeginPath(path, &a);
  std::unique_ptr<DownloadBinding> bindingB = service->BeginPath(path, &b);
  std::unique_ptr<DownloadBinding> bindingC = service->BeginPath(path, &c);
  std::unique_ptr<DownloadBinding> bindingD;
  // Aborted in the round that would also end it: no stop report follows.
  std::unique_ptr<DownloadBinding> bindingE = service->BeginPath(shortPath, &e);
  // short.glm fits in one 500-byte piece, so aborting in afterData comes in the same round that
  // would have reported the stop.
  e.afterData = [&] { bindingE->Abort(); };
  a.afterData = [&] {
    bindingA.reset();  // dropped inside its own callback
    // The second Abort must have no further effect, and b gets nothing even though its first piece
    // was due in this pump.
    bindingB->Abort();
    bindingB->Abort();
    // A binding begun during a callback is first served in the next pump, so d's log stays empty
    // for now.
    bindingD = service->BeginPath(path, &d);
  };
  // Pump still returns true because c and d are running.
  EXPECT_TRUE(service->Pump(0, 0));
  EXPECT_EQ(a.log, "progress 1000/3000, data first");
  EXPECT_EQ(b.log, "");
  EXPECT_EQ(c.TakeRound(), "progress 1000/3000, data first");
  EXPECT_EQ(d.log, "");
  EXPECT_EQ(e.log, "progress 500/500, data first");
  // Pumps at 100, 200 and 300 finish c and give d its three pieces and its stop.
  for (uint32_t t = 100; t <= 300; t += 100) service->Pump(t, 0);
  EXPECT_EQ(a.log, "progress 1000/3000, data first");
  EXPECT_EQ(a.bytes, content.substr(0, 1000));
  EXPECT_EQ(b.log, "");
  EXPECT_TRUE(c.ok);
  EXPECT_EQ(c.bytes, content);
  EXPECT_EQ(d.log, "progress 1000/3000, data first, progress 2000/3000, data, "
                   "progress 3000/3000, data, stop ok");
  EXPECT_FALSE(service->Pump(400, 0));
  // A binding may outlive its service; aborting it then does nothing.
  std::unique_ptr<DownloadBinding> late = service->BeginPath(path, &a);
  // Destroying the service first leaves `late` outliving it; the unchanged log of a, reused here
  // as the sink, shows that nothing was delivered.
  service.reset();
  late->Abort();
  EXPECT_EQ(a.log, "progress 1000/3000, data first");
}

}  // namespace
}  // namespace glim
