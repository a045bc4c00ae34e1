// The window on a full disk and under a read-only configuration folder: run by the resources
// test, which mounts the file systems and names them in GLIMPLAY_FULL_FOLDER (nearly full, with a
// list of recent movies written before it filled up, in config/glimplay/desktop.conf) and
// GLIMPLAY_READONLY_FOLDER (read-only); each test is skipped without its folder.
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>
#include <cstdlib>

#include "desktop/desktop_fixture.h"

namespace glim::testing {
namespace {

// XDG_CONFIG_HOME for one test, and back as it was after it.
class ConfigFolder {
 public:
  explicit ConfigFolder(const QString& path) : old_(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("XDG_CONFIG_HOME", path.toLocal8Bit());
  }
  ~ConfigFolder() { qputenv("XDG_CONFIG_HOME", old_); }

 private:
  QByteArray old_;
};

QString Folder(const char* variable) { return QString::fromLocal8Bit(std::getenv(variable)); }
QStringList FilesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

using DesktopFullDisk = DesktopTest;

TEST_F(DesktopFullDisk, ExportLeavesNoHalfPicture) {
  if (!std::getenv("GLIMPLAY_FULL_FOLDER")) GTEST_SKIP() << "GLIMPLAY_FULL_FOLDER is not set";
  const QString folder = Folder("GLIMPLAY_FULL_FOLDER");
  Open(Demo());
  ASSERT_TRUE(WaitForFirstFrame());
  const QString path = folder + QStringLiteral("/frame.png");
  std::string error;
  EXPECT_FALSE(window->ExportFrame(path, &error));
  EXPECT_NE(error.find("frame.png': No space left on device"), std::string::npos) << error;
  EXPECT_FALSE(QFileInfo::exists(path));
  // Nothing beside it either: only what filled the disk is there.
  EXPECT_EQ(FilesIn(folder), QStringList{QStringLiteral(".filler")});
}

// The movie plays; the list of recent movies stays whole, whether or not it could take it.
TEST_F(DesktopFullDisk, RecentListStaysWhole) {
  if (!std::getenv("GLIMPLAY_FULL_FOLDER")) GTEST_SKIP() << "GLIMPLAY_FULL_FOLDER is not set";
  const QString config = Folder("GLIMPLAY_FULL_FOLDER") + QStringLiteral("/config");
  const QString file = config + QStringLiteral("/glimplay/desktop.conf");
  const QStringList before = QSettings(file, QSettings::IniFormat).value(QStringLiteral("recent/locations")).toStringList();
  ASSERT_FALSE(before.isEmpty()) << "the resources test writes a list first";
  ConfigFolder folder(config);
  Open(Demo());
  ASSERT_TRUE(WaitForFirstFrame());
  ASSERT_TRUE(WaitFor([&] { return Host().ReadyState() == 4; }));
  EXPECT_TRUE(Host().Playing());
  // Whole: the earlier entry is still there (the new one too when the file's own space took it).
  const QStringList after = QSettings(file, QSettings::IniFormat).value(QStringLiteral("recent/locations")).toStringList();
  EXPECT_TRUE(after.contains(before.front())) << after.join(QStringLiteral(", ")).toStdString();
  EXPECT_EQ(FilesIn(config + QStringLiteral("/glimplay")), QStringList{QStringLiteral("desktop.conf")});
}

using DesktopReadOnlyConfig = DesktopTest;

// A configuration folder that cannot be written changes nothing of playing.
TEST_F(DesktopReadOnlyConfig, PlaysAndExports) {
  if (!std::getenv("GLIMPLAY_READONLY_FOLDER")) GTEST_SKIP() << "GLIMPLAY_READONLY_FOLDER is not set";
  ConfigFolder folder(Folder("GLIMPLAY_READONLY_FOLDER"));
  Open(Demo());
  ASSERT_TRUE(WaitForFirstFrame());
  ASSERT_TRUE(WaitFor([&] { return Host().ReadyState() == 4; }));
  const int32_t first = Host().FrameNum();
  EXPECT_TRUE(WaitFor([&] { return Host().FrameNum() != first; }, 2000)) << "the movie does not play";
  std::string error;
  EXPECT_TRUE(window->ExportFrame(QString::fromStdString(scratch.Path("frame.png")), &error)) << error;
}

}  // namespace
}  // namespace glim::testing
