// Feeds a fuzzed movie to the stream the way a download would: in chunks of fuzzed sizes, with
// seeks forwards and backwards, single steps and rewinds between them. The operations are drawn
// from the end of the input (FuzzedDataProvider), so a plain movie file is a valid input as it is.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <fuzzer/FuzzedDataProvider.h>

#include "display/display_list.h"
#include "movie/movie_stream.h"

namespace {

constexpr int kMaxOperations = 64;

void Operate(glim::MovieStream& stream, FuzzedDataProvider& ops) {
  switch (ops.ConsumeIntegralInRange<int>(0, 4)) {
    case 0: stream.Seek(ops.ConsumeIntegralInRange<int32_t>(0, stream.FrameCount() + 2)); break;
    case 1:
      stream.Seek(ops.ConsumeIntegralInRange<int32_t>(0, std::max(0, stream.CurrentFrame())));
      break;
    case 2:
      for (int i = ops.ConsumeIntegralInRange<int>(1, 8); i > 0; --i) stream.Step();
      break;
    case 3: stream.RewindStream(); break;
    default: stream.ActionQueue().Clear(); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider ops(data, size);
  glim::DisplayList display;  // outlives the stream, which clears it when destroyed
  glim::MovieStream stream;
  stream.AttachDisplay(&display);

  size_t fed = 0;
  for (int n = 0; n < kMaxOperations && fed < size; ++n) {
    size_t chunk = ops.ConsumeIntegralInRange<size_t>(0, 512);
    if (chunk > size - fed) chunk = size - fed;
    stream.Append(data + fed, static_cast<int32_t>(chunk));
    fed += chunk;
    Operate(stream, ops);
  }
  if (fed < size) stream.Append(data + fed, static_cast<int32_t>(size - fed));
  // The whole movie, then back to the start and through it once more.
  stream.Seek(0xFFFF);
  stream.ActionQueue().Clear();
  stream.Seek(0);
  stream.Seek(stream.FrameCount());
  return 0;
}
