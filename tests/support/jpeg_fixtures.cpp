/*
 * Builds JPEG test inputs and walks the markers of encoded streams. Pixel patterns from
 * SolidPixels or QuadrantPixels feed ProgressiveJpeg, which encodes with libjpeg into memory.
 * JpegSegments then splits a stream into marker segments, and FindSegment, FrameHeaderOffset and
 * SetFrameSize use that walk to locate or rewrite parts of the stream.
 */
#include "support/jpeg_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstdlib>

#include <jpeglib.h>

namespace glim::test {

std::vector<uint8_t> SolidPixels(int32_t width, int32_t height,
                                 const std::vector<uint8_t>& sample) {
  std::vector<uint8_t> pixels;
  // Repeats the sample once per pixel; an empty sample or a zero area yields no bytes.
  for (int32_t i = 0; i < width * height; ++i)
    pixels.insert(pixels.end(), sample.begin(), sample.end());
  return pixels;
}

std::vector<uint8_t> QuadrantPixels(int32_t half,
                                    const std::vector<std::vector<uint8_t>>& samples) {
  std::vector<uint8_t> pixels;
  for (int32_t y = 0; y < 2 * half; ++y) {
    for (int32_t x = 0; x < 2 * half; ++x) {
      // The index 0..3 selects top-left, top-right, bottom-left or bottom-right. For half = 16,
      // pixel (20, 5) lies in the top-right and takes samples[1].
      const std::vector<uint8_t>& sample = samples[(y >= half ? 2 : 0) + (x >= half ? 1 : 0)];
      pixels.insert(pixels.end(), sample.begin(), sample.end());
    }
  }
  return pixels;
}

std::vector<uint8_t> ProgressiveJpeg(const std::vector<uint8_t>& pixels, int32_t width,
                                     int32_t height, bool oneScanPerCoefficient) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);  // fixtures are well formed: the default exit is fine
  jpeg_create_compress(&info);
  // libjpeg allocates and grows this buffer itself; after compression it is copied into the result
  // and released with free.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // jpeg_set_defaults must follow the colour space setting, which it reads. It also clears any
  // scan script, so the script is installed only afterwards.
  jpeg_set_defaults(&info);
  std::vector<jpeg_scan_info> scans;
  if (oneScanPerCoefficient) {
    // The first scan carries the DC coefficients of all three components, interleaved. The fields
    // are the component count, the component indexes, the spectral start and end, and the two
    // successive-approximation bits, which are 0 for full precision.
    scans.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
    for (int component = 0; component < 3; ++component)
      for (int k = 1; k < 64; ++k) scans.push_back({1, {component, 0, 0, 0}, k, k, 0, 0});
    // libjpeg keeps only this pointer, so `scans` must live until jpeg_finish_compress; it does,
    // since it stays in scope until the function returns.
    info.scan_info = scans.data();
    info.num_scans = static_cast<int>(scans.size());
  } else {
    jpeg_simple_progression(&info);
  }
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // Each row is 3 * width bytes; the const_cast is there because JSAMPROW is a non-const
    // pointer, although libjpeg only reads the rows.
    JSAMPROW row = const_cast<uint8_t*>(pixels.data()) + 3 * width * info.next_scanline;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> image(buffer, buffer + size);
  std::free(buffer);
  return image;
}

namespace {

bool IsStandalone(uint8_t marker) {
  // These markers have no length field: SOI, EOI, TEM and the eight restart markers RST0..RST7.
  return marker == 0xD8 || marker == 0xD9 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

}  // namespace

std::vector<JpegSegment> JpegSegments(const std::vector<uint8_t>& s) {
  std::vector<JpegSegment> segments;
  size_t i = 0;
  while (i + 1 < s.size()) {
    if (s[i] != 0xFF) break;  // not at a marker: malformed
    // Fill bytes before a marker are skipped one at a time, so the recorded offset is that of the
    // last 0xFF.
    if (s[i + 1] == 0xFF) {   // fill byte
      ++i;
      continue;
    }
    JpegSegment segment{s[i + 1], i, 2};
    if (!IsStandalone(segment.marker)) {
      // A segment whose length bytes are cut off ends the walk without being recorded.
      if (i + 3 >= s.size()) break;
      // The big-endian length counts its own two bytes but not the marker bytes. For FF DB 00 43,
      // size = 2 + 0x43 = 69.
      segment.size += static_cast<size_t>(s[i + 2] << 8 | s[i + 3]);
    }
    if (segment.marker == 0xDA) {
      // Entropy-coded data runs to the next marker that is neither a stuffed zero nor a restart.
      size_t j = i + segment.size;
      // FF 00 is a stuffed data byte and FF D0..D7 are restarts inside the scan, so neither one
      // ends it.
      while (j + 1 < s.size() &&
             !(s[j] == 0xFF && s[j + 1] != 0 && (s[j + 1] < 0xD0 || s[j + 1] > 0xD7)))
        ++j;
      // With no terminating marker, the scan runs to the end of the bytes.
      segment.size = (j + 1 < s.size() ? j : s.size()) - i;
    }
    segments.push_back(segment);
    // Bytes after EOI are never walked.
    if (segment.marker == 0xD9) break;
    i += segment.size;
  }
  return segments;
}

const JpegSegment* FindSegment(const std::vector<JpegSegment>& segments, uint8_t marker) {
  for (const JpegSegment& segment : segments)
    if (segment.marker == marker) return &segment;
  return nullptr;
}

size_t FrameHeaderOffset(const std::vector<uint8_t>& stream) {
  for (const JpegSegment& segment : JpegSegments(stream))
    if (segment.marker >= 0xC0 && segment.marker <= 0xC2) return segment.offset;
  // ADD_FAILURE records a failure but does not stop the test, so the caller still receives 0.
  ADD_FAILURE() << "no frame header";
  return 0;
}

// Edits the bytes in place. The segment length and the scan data stay untouched, so the encoded
// data need not match the new size.
void SetFrameSize(std::vector<uint8_t>* stream, uint16_t width, uint16_t height) {
  // FF Cn, length:2, precision:1, height:2, width:2 (big-endian)
  size_t at = FrameHeaderOffset(*stream) + 5;
  (*stream)[at] = static_cast<uint8_t>(height >> 8);
  (*stream)[at + 1] = static_cast<uint8_t>(height);
  (*stream)[at + 2] = static_cast<uint8_t>(width >> 8);
  (*stream)[at + 3] = static_cast<uint8_t>(width);
}

}  // namespace glim::test
