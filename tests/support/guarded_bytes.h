// Test data surrounded by guard bytes: a reader that stays inside [start, end) gives the same
// answers whatever the guards hold, so running a check with two guard values shows that no read
// left the data (without a sanitizer).
#pragma once

#include <cstdint>
#include <vector>

namespace glim::test {

struct GuardedBytes {
  static constexpr int32_t kGuardSize = 8;
  std::vector<uint8_t> buffer;
  int32_t start = 0;  // offset of the first data byte
  int32_t end = 0;    // offset one past the last data byte

  GuardedBytes(const std::vector<uint8_t>& data, uint8_t guard)
      : buffer(data.size() + 2 * kGuardSize, guard),
        start(kGuardSize),
        end(kGuardSize + static_cast<int32_t>(data.size())) {
    for (size_t i = 0; i < data.size(); ++i) buffer[kGuardSize + i] = data[i];
  }
  const uint8_t* Body() const { return buffer.data(); }
};

constexpr uint8_t kGuardValues[] = {0x00, 0xFF};

}  // namespace glim::test
