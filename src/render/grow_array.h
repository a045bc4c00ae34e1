// Arrays of the rendering scratch that grow by realloc and stay grown: the band repeat's kept
// spans and runs, the sub-rows' span points and merged coverage runs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace glim {

// Makes *items (from malloc/realloc, or null) hold at least `needed` elements, doubling and
// never fewer than `minimum`; the count and the byte size are checked before anything is
// allocated. False, with the array as it was, when it cannot grow.
template <typename T>
bool GrowArray(T** items, int32_t* capacity, int64_t needed, int32_t minimum) {
  if (needed <= *capacity) return true;
  const int64_t wanted = std::max<int64_t>({needed, int64_t{*capacity} * 2, int64_t{minimum}});
  if (wanted > INT32_MAX || static_cast<uint64_t>(wanted) > SIZE_MAX / sizeof(T)) return false;
  void* grown = std::realloc(*items, static_cast<size_t>(wanted) * sizeof(T));
  if (grown == nullptr) return false;
  *items = static_cast<T*>(grown);
  *capacity = static_cast<int32_t>(wanted);
  return true;
}

}  // namespace glim
