#include "render/worker_pool.h"

#include <gtest/gtest.h>

#include <vector>

namespace glim {
namespace {

// The pool runs every piece of a job exactly once, whatever the number of threads.
TEST(WorkerPool, RunsEveryPieceOnce) {
  for (int32_t threads : {1, 2, 5}) {
    WorkerPool pool(threads);
    for (int32_t count : {0, 1, 3, 17}) {
      std::vector<int32_t> runs(static_cast<size_t>(count), 0);
      pool.Run(count, [](void* context, int32_t piece) {
        ++(*static_cast<std::vector<int32_t>*>(context))[static_cast<size_t>(piece)];
      }, &runs);
      EXPECT_EQ(runs, std::vector<int32_t>(static_cast<size_t>(count), 1)) << threads << " " << count;
    }
  }
}

}  // namespace
}  // namespace glim
