// Test helpers for JPEG streams: pixel patterns to encode and a marker walk to inspect or alter
// the encoded streams (forge sizes, cut or insert segments).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace glim::test {

// One sample tuple per pixel, `components` bytes each, every pixel the same.
std::vector<uint8_t> SolidPixels(int32_t width, int32_t height,
                                 const std::vector<uint8_t>& sample);

// A square of side 2 * half split into four solid quadrants: top-left, top-right, bottom-left,
// bottom-right. With half = 16 every 8x8 block, and every 2x2-subsampled chroma block, is flat,
// so decoded pixels away from the quadrant borders are exact up to rounding.
std::vector<uint8_t> QuadrantPixels(int32_t half,
                                    const std::vector<std::vector<uint8_t>>& samples);

// A complete progressive JPEG of 8-bit RGB `pixels` (width * height * 3 samples): with
// `oneScanPerCoefficient` false, the library's usual 10 scans; with true, a DC scan and then one
// scan per AC coefficient and component, 190 scans in all.
std::vector<uint8_t> ProgressiveJpeg(const std::vector<uint8_t>& pixels, int32_t width,
                                     int32_t height, bool oneScanPerCoefficient);

// One marker segment of a JPEG stream: the marker byte after 0xFF, the offset of its 0xFF and its
// size in bytes (marker included; a scan also includes its entropy-coded data).
struct JpegSegment {
  uint8_t marker = 0;
  size_t offset = 0;
  size_t size = 0;
};

// The segments from SOI to EOI (or to the end of the bytes).
std::vector<JpegSegment> JpegSegments(const std::vector<uint8_t>& stream);
// The first segment with this marker, or nullptr.
const JpegSegment* FindSegment(const std::vector<JpegSegment>& segments, uint8_t marker);
// Offset of the first frame header (SOF0, SOF1 or SOF2); the stream must have one.
size_t FrameHeaderOffset(const std::vector<uint8_t>& stream);
// Overwrites the image size in the frame header.
void SetFrameSize(std::vector<uint8_t>* stream, uint16_t width, uint16_t height);

}  // namespace glim::test
