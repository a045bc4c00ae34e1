/*
 * Loads a PNG or JPEG file into packed 8-bit RGB pixels. LoadImage reads the file under a size
 * limit and picks a decoder from the leading bytes. Each decoder checks the image's sides with
 * CheckSize before it allocates the pixel buffer. PNG data goes through libpng's simplified API as
 * RGBA, and each pixel is then blended over the matte colour to remove alpha. JPEG data is read
 * twice: once for the header alone, to check the size, then in full. libjpeg's fatal errors become
 * a longjmp back to a setjmp in the reading function, which destroys the decoder and reports the
 * library's message.
 */
#include "glmc/image_loader.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "common/input_file.h"
#include "surface/bitmap.h"

namespace glmc {
namespace {

constexpr uint32_t kMaxSide = 65500;  // the JPEG encoder's limit

// Each side's 1..65500 range is tested first, so the int32 casts that follow for the player's
// total-size rule are exact.
void CheckSize(uint32_t width, uint32_t height) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    throw ImageError("the image is " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels; each side must be 1 to 65500");
  if (!glim::BitmapSizeAllowed(static_cast<int32_t>(width), static_cast<int32_t>(height)))
    throw ImageError("the image is " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels, more than the player decodes (64 MiB of 16-bit pixels)");
}

// Straight (not premultiplied) alpha over the matte: c a + m (1 - a), rounded.
uint8_t Over(uint32_t colour, uint32_t alpha, uint32_t matte) {
  // Adding 127 before dividing rounds to the nearest value. For colour 200, alpha 128 and matte
  // 255: (25600 + 32385 + 127) / 255 = 227. Alpha 255 returns the colour unchanged, and alpha 0
  // returns the matte.
  return static_cast<uint8_t>((colour * alpha + matte * (255 - alpha) + 127) / 255);
}

RgbImage DecodePng(const std::vector<uint8_t>& bytes, glim::Rgba matte) {
  png_image png;
  // libpng's simplified API requires a zeroed structure with its version set before begin_read.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
    throw ImageError(std::string("not a readable PNG image (") + png.message + ")");
  // After begin_read succeeds, libpng holds memory for the image, so a size failure frees it
  // before the exception goes on.
  try {
    CheckSize(png.width, png.height);
  } catch (...) {
    png_image_free(&png);
    throw;
  }
  // Asking for RGBA makes libpng convert every colour type and bit depth to 8-bit RGBA.
  // PNG_IMAGE_SIZE then gives width * height * 4 bytes, and the row stride of 0 means packed rows.
  png.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr))
    throw ImageError(std::string("not a readable PNG image (") + png.message + ")");
  RgbImage image;
  image.width = static_cast<int32_t>(png.width);
  image.height = static_cast<int32_t>(png.height);
  size_t pixels = size_t{png.width} * png.height;
  image.samples.resize(pixels * 3);
  // The matte's low byte is red, then green, then blue, matching the RGBA byte order of the
  // decoded pixels; its alpha byte is ignored.
  const uint32_t m[3] = {matte & 0xFF, (matte >> 8) & 0xFF, (matte >> 16) & 0xFF};
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* in = &rgba[i * 4];
    for (int k = 0; k < 3; ++k) image.samples[i * 3 + k] = Over(in[k], in[3], m[k]);
  }
  return image;
}

// The libjpeg structure must come first, so the pointer libjpeg hands back in info->err can be
// cast to the whole manager in JpegErrorExit.
struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// The message is formatted while the decoder state is still intact, because after the jump the
// decoder is only destroyed.
void JpegErrorExit(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

void JpegQuiet(j_common_ptr) {}

// Fatal errors jump back with their message; warnings are dropped.
void UseQuietErrors(jpeg_decompress_struct* info, JpegErrorManager* errors) {
  info->err = jpeg_std_error(&errors->base);
  errors->base.error_exit = JpegErrorExit;
  errors->base.output_message = JpegQuiet;
  errors->message[0] = 0;
}

// Decodes into *out. The library reports fatal errors through a jump back here; only the
// library's own structures and *out (the caller's) are touched after the jump point.
bool DecodeJpegInto(const std::vector<uint8_t>& bytes, RgbImage* out, std::string* error) {
  jpeg_decompress_struct info;
  JpegErrorManager errors;
  UseQuietErrors(&info, &errors);
  // setjmp returns nonzero only when JpegErrorExit jumps back from inside one of the libjpeg calls
  // below. The decoder is then destroyed and the formatted message is returned.
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    *error = std::string("not a readable JPEG image (") + errors.message + ")";
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // This must be tested after the header is read and before the output colour space is set.
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
    jpeg_destroy_decompress(&info);
    *error = "CMYK JPEG images are not supported; save it as RGB";
    return false;
  }
  // Requesting RGB makes libjpeg convert grey and YCbCr images to three components. The check
  // below refuses anything that still has a different count.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    *error = "the JPEG image does not decode to RGB";
    return false;
  }
  out->width = static_cast<int32_t>(info.output_width);
  out->height = static_cast<int32_t>(info.output_height);
  out->samples.resize(size_t{info.output_width} * info.output_height * 3);
  // Each scanline is written straight into its row of samples, one row per call, which gives the
  // packed layout RgbImage expects.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out->samples.data() + size_t{info.output_scanline} * info.output_width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// The size from the frame header, checked before anything is allocated.
void CheckJpegSize(const std::vector<uint8_t>& bytes) {
  // Only the header is parsed. The decoder is destroyed before CheckSize, so a thrown size error
  // leaves no libjpeg state behind. DecodeJpegInto then parses the header again.
  jpeg_decompress_struct info;
  JpegErrorManager errors;
  UseQuietErrors(&info, &errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    throw ImageError(std::string("not a readable JPEG image (") + errors.message + ")");
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  uint32_t width = info.image_width, height = info.image_height;
  jpeg_destroy_decompress(&info);
  CheckSize(width, height);
}

RgbImage DecodeJpeg(const std::vector<uint8_t>& bytes) {
  CheckJpegSize(bytes);
  RgbImage image;
  std::string error;
  if (!DecodeJpegInto(bytes, &image, &error)) throw ImageError(error);
  return image;
}

}  // namespace

RgbImage LoadImage(const std::string& path, glim::Rgba matte) {
  // Larger than the largest image the player decodes could ever need, even stored raw.
  static const glimcli::ReadLimit kImageLimit{size_t{256} << 20, "any image (256 MiB)"};
  std::vector<uint8_t> bytes;
  std::string error;
  if (!glimcli::ReadInputFile(path, kImageLimit, &bytes, &error)) throw ImageError(error);
  // The PNG file signature is compared in full; a file shorter than 8 bytes cannot match.
  static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0)
    return DecodePng(bytes, matte);
  // JPEG files start with the start-of-image marker followed by the first byte of the next marker.
  // The matte is not passed because JPEG carries no alpha.
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
    return DecodeJpeg(bytes);
  throw ImageError("'" + path + "' is neither a PNG nor a JPEG image");
}

}  // namespace glmc
