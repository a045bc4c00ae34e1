/*
 * Reads and writes the 16-byte record that comes before a control's own state in a stream. The
 * record is four little-endian 32-bit values: the signature, the length 8, then extent x and
 * extent y.
 */
#include "control/control_framework.h"

namespace glim {
namespace {

void PutU32(uint8_t* p, uint32_t v) {
  // For example, 0x12344321 is stored as the bytes 21 43 34 12.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t U32At(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

HResult ReadFrameworkRecord(Stream* stream, int32_t* extentX, int32_t* extentY) {
  uint8_t record[16];
  HResult hr = ReadExact(stream, record, sizeof record);
  if (Failed(hr)) return hr;
  // A wrong signature, or any length other than 8, is rejected before the extent outputs are
  // written.
  if (U32At(record) != kFrameworkStreamSignature || U32At(record + 4) != 8) return E_UNEXPECTED;
  *extentX = static_cast<int32_t>(U32At(record + 8));
  *extentY = static_cast<int32_t>(U32At(record + 12));
  return S_OK;
}

HResult WriteFrameworkRecord(Stream* stream, int32_t extentX, int32_t extentY) {
  uint8_t record[16];
  PutU32(record, kFrameworkStreamSignature);
  PutU32(record + 4, 8);
  PutU32(record + 8, static_cast<uint32_t>(extentX));
  PutU32(record + 12, static_cast<uint32_t>(extentY));
  uint32_t written = 0;
  // The written count is ignored, so only the stream's result decides success.
  return stream->Write(record, sizeof record, &written);
}

}  // namespace glim
