// The desktop tests run inside one QApplication, on the platform the environment names
// (offscreen for the window tests, xcb under Xvfb for the screenshot).
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
