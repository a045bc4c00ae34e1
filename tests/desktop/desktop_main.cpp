// The desktop tests run inside one QApplication, on the platform the environment names
// (offscreen for the window tests, xcb under Xvfb for the screenshot). The windows keep their
// recent movies in a configuration folder of the run's own, never in the user's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  QTemporaryDir config;
  if (config.isValid()) qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
