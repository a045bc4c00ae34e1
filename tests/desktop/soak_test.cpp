// The desktop window over a long time: it plays the demo and the movie with every feature in
// turn, under random pointer moves, clicks, drags and context-menu choices, and after each stretch
// of input plays untouched while the frames are counted against the movie's rate. Resident
// memory and open descriptors of the process are read at each change of movie and must stay
// flat.
//
// Runs only when GLIMPLAY_SOAK_SECONDS gives the played time in seconds (wall time: the window
// plays on Qt's real timers); scripts/soak.sh runs it for as long as asked, CI for seconds.
// GLIMPLAY_SOAK_SEED chooses the input (default 1). Figures are printed as "soak: ..." lines.
#include <dirent.h>

#include <QElapsedTimer>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "control/automation_table.h"
#include "control/member_table.h"
#include "desktop/desktop_fixture.h"
#include "remote_player.h"

namespace glim::testing {
namespace {

// Growth of resident memory from the sample after the warm-up to the last that still counts as
// flat: fonts, surfaces and Qt's caches fill during the first movies.
constexpr long kRssGrowthLimitKb = 8 * 1024;
constexpr int kWarmUpMovies = 4;

struct Resources {
  long rssKb = 0;
  int descriptors = 0;
};

Resources ReadResources() {
  Resources r;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) r.rssKb = std::strtol(line.c_str() + 6, nullptr, 10);
  }
  if (DIR* fds = opendir("/proc/self/fd")) {
    while (dirent* entry = readdir(fds)) r.descriptors += entry->d_name[0] != '.';
    closedir(fds);
    r.descriptors -= 1;  // the listing's own descriptor
  }
  return r;
}

// The frame interval in milliseconds, as the movie's header gives it (`glimplay info`).
int FrameIntervalMs(const std::string& movie) {
  CommandRun run = RunCommand(GLIMPLAY_CLI, "info '" + movie + "'", true);
  QRegularExpressionMatch match =
      QRegularExpression(QStringLiteral("interval (\\d+) ms")).match(QString::fromStdString(run.out));
  return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// The times of the frames the window shows (ms on one clock); everything else is ignored.
class FrameCounter : public desktop::PlayerNotifications {
 public:
  FrameCounter() { clock_.start(); }
  std::vector<int64_t> times;
  int64_t Now() const { return clock_.elapsed(); }
  void ReadyStateChanged(int32_t) override {}
  void Progress(int32_t) override {}
  void Command(const std::string&, const std::string&) override {}
  void FrameChanged(int32_t) override { times.push_back(clock_.elapsed()); }
  void PlayStateChanged(bool) override {}
  void OpenLocation(const std::string&, const std::string&) override {}
  void LocationRefused(const std::string&, const std::string&) override {}
  void DownloadEnded(bool, const std::string&) override {}
  void MovieProblemFound(const std::string&) override {}
  void MovieChanged(const std::string&) override {}

 private:
  QElapsedTimer clock_;
};

// Timer periods that passed without a frame because the event loop came late, from `start`
// through the frames to `end`: what each gap of more than a quarter interval beyond its period
// took (a busy machine, or the clock dropping a tick after overruns, as its rules say). A timer
// whose own period drifted by less than that loses frames that no gap excuses.
double LatePeriods(const std::vector<int64_t>& frames, int64_t start, int64_t end, int interval) {
  std::vector<int64_t> times{start};
  times.insert(times.end(), frames.begin(), frames.end());
  times.push_back(end + interval);  // the end stands for the frame due after it
  double late = 0;
  for (size_t i = 1; i < times.size(); ++i) {
    int64_t gap = times[i] - times[i - 1];
    if (4 * gap > 5 * interval) late += static_cast<double>(gap - interval) / interval;
  }
  return late;
}

class DesktopSoak : public DesktopTest {
 protected:
  std::mt19937 random{1};
  int Uniform(int below) { return static_cast<int>(random() % static_cast<uint32_t>(below)); }
  QPoint AnyPoint() { return {Uniform(Player()->width()), Uniform(Player()->height())}; }

  // A right click whose menu chooses one of its enabled items at random (or closes unchosen).
  void RandomMenuChoice(QPoint at) {
    Player()->onMenuShown = [this](QMenu* menu) {
      std::vector<QAction*> enabled;
      for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isEnabled()) enabled.push_back(action);
      // "About" opens the desktop's handler for a web page: the fixture records it.
      QAction* chosen = enabled.empty() || Uniform(8) == 0 ? nullptr : enabled[static_cast<size_t>(Uniform(static_cast<int>(enabled.size())))];
      QTimer::singleShot(0, menu, [menu, chosen] {
        if (chosen) chosen->trigger();
        menu->close();
      });
    };
    Mouse(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    Mouse(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    Player()->onMenuShown = nullptr;
    QCoreApplication::processEvents();
  }

  // One random act of a person, then a pause of up to `pauseMs`.
  void RandomInput(int pauseMs) {
    int choice = Uniform(100);
    if (choice < 35) {
      Move(AnyPoint());
    } else if (choice < 60) {
      Click(AnyPoint());
    } else if (choice < 70) {
      QPoint from = AnyPoint(), to = AnyPoint();
      Press(from, {DragTo((from + to) / 2), [] { QTest::qWait(30); }, DragTo(to), ReleaseAt(to)});
    } else {
      RandomMenuChoice(AnyPoint());
    }
    QTest::qWait(Uniform(pauseMs + 1));
  }
};

TEST_F(DesktopSoak, PlaysOnUnderRandomInput) {
  const char* seconds = std::getenv("GLIMPLAY_SOAK_SECONDS");
  if (!seconds) GTEST_SKIP() << "GLIMPLAY_SOAK_SECONDS is not set";
  const int64_t playedMs = static_cast<int64_t>(std::atof(seconds) * 1000);
  if (const char* seed = std::getenv("GLIMPLAY_SOAK_SEED")) random.seed(static_cast<uint32_t>(std::atoi(seed)));
  // Short runs measure short stretches; long ones long stretches, where drift would show.
  const int measureMs = playedMs >= 120000 ? 20000 : 1500;
  const std::string movies[] = {GLIMPLAY_DEMO_MOVIE, GLIMPLAY_SOAK_FEATURES_MOVIE};
  const int intervals[] = {FrameIntervalMs(movies[0]), FrameIntervalMs(movies[1])};
  ASSERT_GT(intervals[0], 0);
  ASSERT_GT(intervals[1], 0);

  Open(Demo({{"Loop", "true"}}));
  FrameCounter counter;
  window->SetNotifications(&counter);
  QElapsedTimer wall;
  wall.start();
  std::vector<Resources> samples;
  int64_t worstDrift = 0, stretches = 0;
  double latePeriods = 0;
  for (int number = 0; wall.elapsed() < playedMs; ++number) {
    const int which = number % 2;
    window->Open(movies[which]);
    ASSERT_TRUE(WaitForFirstFrame()) << "movie " << number << " shows no frame";
    samples.push_back(ReadResources());
    const int acts = 10 + Uniform(20);
    for (int i = 0; i < acts && wall.elapsed() < playedMs; ++i) RandomInput(playedMs >= 120000 ? 1500 : 150);

    // Untouched play: one frame per interval, to the frame, apart from the periods the event
    // loop came late for. A menu choice may have zoomed or turned looping off; the stretch
    // loops from wherever it stands.
    Move({0, 0});
    ASSERT_EQ(PutProperty(Host().Control(), kDispIdLoop, VariantFromBool(true)), S_OK);
    ASSERT_EQ(CallMethod(Host().Control(), kDispIdPlay), S_OK);
    const size_t before = counter.times.size();
    const int64_t start = counter.Now();
    QTest::qWait(measureMs);
    const int64_t end = counter.Now(), elapsed = end - start;
    const std::vector<int64_t> shown(counter.times.begin() + static_cast<ptrdiff_t>(before), counter.times.end());
    const int64_t frames = static_cast<int64_t>(shown.size());
    const double late = LatePeriods(shown, start, end, intervals[which]);
    const int64_t due = elapsed / intervals[which];
    // Never faster than the movie's rate; never slower but for the periods the event loop
    // visibly came late for (a timer whose period drifted loses frames without such gaps).
    worstDrift = std::max(worstDrift, std::abs(due - frames));
    latePeriods += late;
    ++stretches;
    EXPECT_LE(frames, due + 1) << "movie " << number << ": " << frames << " frames in " << elapsed << " ms, " << due
                               << " due at " << intervals[which] << " ms a frame";
    EXPECT_GE(static_cast<double>(frames) + late, static_cast<double>(due - 1))
        << "movie " << number << ": " << frames << " frames in " << elapsed << " ms, " << due << " due at "
        << intervals[which] << " ms a frame, " << late << " periods late";
  }
  window->SetNotifications(nullptr);
  samples.push_back(ReadResources());

  const size_t reference = std::min<size_t>(kWarmUpMovies, samples.size() - 1);
  long peak = 0;
  for (const Resources& r : samples) peak = std::max(peak, r.rssKb);
  std::printf("soak: desktop played %.1f s of wall time, %zu movies in turn, %lld stretches of %d ms checked, "
              "largest difference between frames shown and due %lld (%.1f timer periods came late)\n",
              static_cast<double>(wall.elapsed()) / 1000, samples.size() - 1, static_cast<long long>(stretches), measureMs,
              static_cast<long long>(worstDrift), latePeriods);
  std::printf("soak: desktop playback: RSS %ld kB at first, %ld kB after %zu movies, %ld kB at the end (peak %ld kB); "
              "descriptors %d, %d, %d\n",
              samples.front().rssKb, samples[reference].rssKb, reference, samples.back().rssKb, peak,
              samples.front().descriptors, samples[reference].descriptors, samples.back().descriptors);
  if (samples.size() > kWarmUpMovies + 1) {
    EXPECT_LE(samples.back().rssKb - samples[reference].rssKb, kRssGrowthLimitKb) << "resident memory grew";
    EXPECT_LE(samples.back().descriptors, samples[reference].descriptors) << "descriptors were left open";
  }
}

}  // namespace
}  // namespace glim::testing
