// Throughput of the fixed-point primitives that the renderer calls per edge, per curve step and
// per stroke join. Inputs cycle through a small precomputed array so that the loop measures the
// arithmetic rather than a random number generator.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>

#include "base/geometry.h"

namespace glim {
namespace {

// Stepping from index 1023 gives 1024 & 1023 = 0, so every loop wraps without a branch; a size
// that is not a power of two would make the mask skip entries.
constexpr size_t kInputs = 1024;  // power of two: index with a mask

// Built from a fixed seed, so every run and every benchmark sees the same 1024 pairs.
struct Inputs {
  std::array<int32_t, kInputs> a{};
  std::array<int32_t, kInputs> b{};
  Inputs() {
    std::mt19937 rng(42);
    for (size_t i = 0; i < kInputs; ++i) {
      // a is shifted right by 0 to 15 bits and b by 8 to 23, so operand magnitudes vary from call
      // to call: a reaches the full 32-bit range and b stays within about 2^23.
      a[i] = static_cast<int32_t>(rng()) >> (rng() % 16);
      b[i] = static_cast<int32_t>(rng()) >> (8 + rng() % 16);
    }
  }
};

// A function-local static, so the inputs are built once, on the first call, and shared by all the
// benchmarks below.
const Inputs& Data() {
  static const Inputs inputs;
  return inputs;
}

void BM_FixedMul(benchmark::State& state) {
  const Inputs& in = Data();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FixedMul(in.a[i], in.b[i]));
    i = (i + 1) & (kInputs - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FixedMul);

void BM_FixedDiv(benchmark::State& state) {
  const Inputs& in = Data();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FixedDiv(in.a[i], in.b[i]));
    i = (i + 1) & (kInputs - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FixedDiv);

void BM_VectorLength(benchmark::State& state) {
  const Inputs& in = Data();
  size_t i = 0;
  for (auto _ : state) {
    // The extra shift of 8 puts x in the same 8-to-23-bit shift range as y.
    benchmark::DoNotOptimize(VectorLength(SPoint{in.a[i] >> 8, in.b[i]}));
    i = (i + 1) & (kInputs - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VectorLength);

void BM_MatrixTransformPoint(benchmark::State& state) {
  const Inputs& in = Data();
  const Matrix2D m{0x12345, -0x2345, 0x3456, 0xFEDC, 1000, -2000};
  size_t i = 0;
  SPoint out;
  for (auto _ : state) {
    MatrixTransformPoint(m, SPoint{in.a[i] >> 8, in.b[i]}, &out);
    // The result is written through a pointer, so out itself goes to DoNotOptimize to keep the
    // transform from being removed.
    benchmark::DoNotOptimize(out);
    i = (i + 1) & (kInputs - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatrixTransformPoint);

void BM_FixedSin(benchmark::State& state) {
  const Inputs& in = Data();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FixedSin(in.a[i]));
    i = (i + 1) & (kInputs - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FixedSin);

void BM_FixedAtan2(benchmark::State& state) {
  const Inputs& in = Data();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FixedAtan2(in.a[i], in.b[i]));
    i = (i + 1) & (kInputs - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FixedAtan2);

}  // namespace
}  // namespace glim

BENCHMARK_MAIN();
