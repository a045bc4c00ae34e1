// The window's Export Frame on a disk that is full: run by the resources test, which mounts a
// nearly full file system and names it in GLIMPLAY_FULL_FOLDER (skipped without it).
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <cstdlib>

#include "desktop/desktop_fixture.h"

namespace glim::testing {
namespace {

using DesktopFullDisk = DesktopTest;

TEST_F(DesktopFullDisk, ExportLeavesNoHalfPicture) {
  const char* folder = std::getenv("GLIMPLAY_FULL_FOLDER");
  if (!folder) GTEST_SKIP() << "GLIMPLAY_FULL_FOLDER is not set";
  Open(Demo());
  ASSERT_TRUE(WaitForFirstFrame());
  const QString path = QString::fromLocal8Bit(folder) + QStringLiteral("/frame.png");
  std::string error;
  EXPECT_FALSE(window->ExportFrame(path, &error));
  EXPECT_NE(error.find("frame.png': No space left on device"), std::string::npos) << error;
  EXPECT_FALSE(QFileInfo::exists(path));
  // Nothing beside it either: only what filled the disk is there.
  EXPECT_EQ(QDir(QString::fromLocal8Bit(folder)).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral(".filler")});
}

}  // namespace
}  // namespace glim::testing
