// Positions of the media-player remote: microseconds and frames at the movie's rate (16.16).
#include <gtest/gtest.h>

#include "mpris_service.h"

namespace desktop {
namespace {

TEST(MprisTime, PositionsNameTheirFramesAtEveryRate) {
  // 12 and 10 fps, 29.97 as the header's 8.8 gives it, half a frame per second, the fastest.
  const glim::Fixed rates[] = {12 << 16, 10 << 16, 0x1DF8 << 8, 0x8000, 0xFFFF << 8};
  for (glim::Fixed rate : rates) {
    for (int32_t frame : {0, 1, 2, 7, 11, 12, 13, 99, 1000, 65534, 65535}) {
      int64_t start = FrameStartMicroseconds(frame, rate);
      int64_t next = FrameStartMicroseconds(frame + 1, rate);
      EXPECT_EQ(FrameAtMicroseconds(start, rate), frame) << "rate " << rate << " frame " << frame;
      EXPECT_EQ(FrameAtMicroseconds(next - 1, rate), frame) << "rate " << rate << " frame " << frame;
      EXPECT_LT(start, next);
    }
  }
}

TEST(MprisTime, ExactValuesAndEdges) {
  EXPECT_EQ(FrameStartMicroseconds(25, 10 << 16), 2500000);
  EXPECT_EQ(FrameStartMicroseconds(1, 12 << 16), 83334);  // 83333.3 rounded up
  EXPECT_EQ(FrameStartMicroseconds(40, 10 << 16), 4000000);
  EXPECT_EQ(FrameAtMicroseconds(83333, 12 << 16), 0);
  EXPECT_EQ(FrameStartMicroseconds(-1, 12 << 16), 0);  // before the first frame
  EXPECT_EQ(FrameStartMicroseconds(5, 0), 0);          // no rate known
  EXPECT_EQ(FrameAtMicroseconds(-5, 12 << 16), 0);
  EXPECT_EQ(FrameAtMicroseconds(INT64_MAX, 0xFFFF << 8), INT32_MAX);  // far past any movie
}

}  // namespace
}  // namespace desktop
