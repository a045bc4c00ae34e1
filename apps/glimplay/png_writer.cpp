#include "png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "common/output_file.h"
#include "render/pixel_output.h"

namespace glimplay {
namespace {

// libpng reports fatal errors by longjmp; this function holds no object with a destructor
// between setjmp and the writes.
bool WriteRows(std::FILE* file, const glim::RenderSurface& surface, uint8_t* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(surface.width),
               static_cast<png_uint_32>(surface.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < surface.height; ++y) {
    glim::SurfaceRowToRgb(surface, y, row);
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteSurfacePng(const glim::RenderSurface& surface, const std::string& path, std::string* error) {
  glimcli::OutputFile file;
  if (!file.Open(path, error)) return false;
  std::vector<uint8_t> row(static_cast<size_t>(surface.width) * 3);
  errno = 0;
  if (!WriteRows(file.Stream(), surface, row.data())) {
    file.Abandon(errno, error);  // libpng gives up on a failed write, whose errno is kept
    return false;
  }
  return file.Commit(error);
}

}  // namespace glimplay
