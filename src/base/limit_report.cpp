/*
 * Tests a LimitReport for any nonzero count and adds another report's counts into it, kind by
 * kind.
 */
#include "base/limit_report.h"

namespace glim {

bool LimitReport::Any() const {
  for (uint32_t c : counts)
    if (c != 0) return true;
  return false;
}

void LimitReport::Add(const LimitReport& other) {
  // Hit saturates each sum at UINT32_MAX, so merging never wraps a count to zero.
  for (int i = 0; i < kLimitKindCount; ++i) Hit(static_cast<LimitKind>(i), other.counts[i]);
}

}  // namespace glim
