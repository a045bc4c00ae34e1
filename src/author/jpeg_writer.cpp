#include "author/jpeg_writer.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstdlib>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

namespace glim {

namespace {

// One compression: the library's object, an error manager that jumps back to the guarded
// function on a fatal error, and a destination that collects the stream in one malloc buffer.
//
// Library calls that can fail run inside the small guarded functions below, which hold no
// objects with destructors and keep their state here rather than in locals.
struct Compression {
  jpeg_compress_struct compressor;
  jpeg_error_mgr errors;
  jpeg_destination_mgr destination;
  std::jmp_buf escape;
  uint8_t* bytes;   // malloc'd
  size_t capacity;  // bytes allocated
  size_t size;      // bytes of the finished stream
};

constexpr size_t kFirstCapacity = 4096;

Compression* ContextOf(j_common_ptr info) { return static_cast<Compression*>(info->client_data); }
Compression* ContextOf(j_compress_ptr info) { return static_cast<Compression*>(info->client_data); }

[[noreturn]] void ErrorExit(j_common_ptr info) { std::longjmp(ContextOf(info)->escape, 1); }
void EmitMessage(j_common_ptr, int) {}
void OutputMessage(j_common_ptr) {}

[[noreturn]] void FailOutOfMemory(j_compress_ptr info) {
  info->err->msg_code = JERR_OUT_OF_MEMORY;
  info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
  std::abort();  // error_exit never returns
}

// The destination hands the library the unused tail of `bytes`; a full buffer doubles.
void InitDestination(j_compress_ptr info) {
  Compression* c = ContextOf(info);
  c->bytes = static_cast<uint8_t*>(std::malloc(kFirstCapacity));
  if (!c->bytes) FailOutOfMemory(info);
  c->capacity = kFirstCapacity;
  c->destination.next_output_byte = c->bytes;
  c->destination.free_in_buffer = c->capacity;
}

// Called when the whole buffer is full (the library's contract).
boolean EmptyOutputBuffer(j_compress_ptr info) {
  Compression* c = ContextOf(info);
  size_t used = c->capacity;
  uint8_t* grown = static_cast<uint8_t*>(std::realloc(c->bytes, used * 2));
  if (!grown) FailOutOfMemory(info);
  c->bytes = grown;
  c->capacity = used * 2;
  c->destination.next_output_byte = c->bytes + used;
  c->destination.free_in_buffer = c->capacity - used;
  return TRUE;
}

void TermDestination(j_compress_ptr info) {
  Compression* c = ContextOf(info);
  c->size = c->capacity - c->destination.free_in_buffer;
}

// The colour space written for each component count (index = components).
constexpr J_COLOR_SPACE kInputSpaces[] = {JCS_UNKNOWN, JCS_GRAYSCALE, JCS_UNKNOWN, JCS_RGB,
                                          JCS_CMYK};
constexpr int32_t kMaxComponents = 4;

bool CreateCompressor(Compression* c) {
  if (setjmp(c->escape)) return false;
  jpeg_create_compress(&c->compressor);
  return true;
}

// Input format and the shared tables. jpeg_set_quality rebuilds the quantisation tables and
// jpeg_set_defaults the standard Huffman tables, so every stream of one quality has the same
// tables.
void Configure(Compression* c, J_COLOR_SPACE space, int components, int quality) {
  jpeg_compress_struct* info = &c->compressor;
  info->in_color_space = space;
  info->input_components = components;
  jpeg_set_defaults(info);
  jpeg_set_quality(info, quality, TRUE);
  info->write_JFIF_header = FALSE;  // density and version mean nothing inside a movie
}

bool WriteTables(Compression* c, int quality) {
  if (setjmp(c->escape)) return false;
  Configure(c, JCS_RGB, 3, quality);
  jpeg_write_tables(&c->compressor);
  return true;
}

bool WriteImage(Compression* c, const JpegPixels* pixels, int quality) {
  if (setjmp(c->escape)) return false;
  jpeg_compress_struct* info = &c->compressor;
  info->image_width = static_cast<JDIMENSION>(pixels->width);
  info->image_height = static_cast<JDIMENSION>(pixels->height);
  Configure(c, kInputSpaces[pixels->components], pixels->components, quality);
  if (pixels->progressive) {
    jpeg_simple_progression(info);
    // Keep the shared Huffman tables 0 and 1 intact in the player (progressive frames may use
    // tables 0..3).
    for (int i = 0; i < info->num_components; ++i) {
      info->comp_info[i].dc_tbl_no += 2;
      info->comp_info[i].ac_tbl_no += 2;
    }
  }
  jpeg_suppress_tables(info, TRUE);  // the tables travel in the JPEGTables tag
  jpeg_start_compress(info, FALSE);
  size_t rowBytes = static_cast<size_t>(pixels->width) * static_cast<size_t>(pixels->components);
  while (info->next_scanline < info->image_height) {
    // The library does not write through its row pointers.
    JSAMPROW row = const_cast<JSAMPROW>(pixels->samples + rowBytes * info->next_scanline);
    jpeg_write_scanlines(info, &row, 1);
  }
  jpeg_finish_compress(info);
  return true;
}

// Runs `write` on a fresh compression and returns the stream, or nothing when it failed.
template <typename Write>
std::vector<uint8_t> Compress(Write write) {
  Compression* c = new (std::nothrow) Compression();
  if (!c) return {};
  c->compressor.client_data = c;  // kept by jpeg_create_compress
  jpeg_error_mgr* errors = jpeg_std_error(&c->errors);
  errors->error_exit = ErrorExit;
  errors->emit_message = EmitMessage;
  errors->output_message = OutputMessage;
  c->compressor.err = errors;
  std::vector<uint8_t> stream;
  if (CreateCompressor(c)) {
    c->destination.init_destination = InitDestination;
    c->destination.empty_output_buffer = EmptyOutputBuffer;
    c->destination.term_destination = TermDestination;
    c->compressor.dest = &c->destination;
    if (write(c)) stream.assign(c->bytes, c->bytes + c->size);
  }
  jpeg_destroy_compress(&c->compressor);  // safe on a half-created object
  std::free(c->bytes);
  delete c;
  return stream;
}

}  // namespace

JpegEncoder::JpegEncoder(int quality) : quality_(std::clamp(quality, 1, 100)) {}

std::vector<uint8_t> JpegEncoder::Tables() const {
  int quality = quality_;
  return Compress([quality](Compression* c) { return WriteTables(c, quality); });
}

std::vector<uint8_t> JpegEncoder::Image(const JpegPixels& pixels) const {
  if (!pixels.samples || pixels.width < 1 || pixels.width > JPEG_MAX_DIMENSION ||
      pixels.height < 1 || pixels.height > JPEG_MAX_DIMENSION || pixels.components < 1 ||
      pixels.components > kMaxComponents)
    return {};
  int quality = quality_;
  const JpegPixels* input = &pixels;
  return Compress([quality, input](Compression* c) { return WriteImage(c, input, quality); });
}

void WriteJpegTables(MovieWriter& movie, const JpegEncoder& encoder) {
  BitWriter body;
  std::vector<uint8_t> tables = encoder.Tables();
  if (tables.empty()) body.MarkFailed();
  body.WriteBytes(tables);
  movie.Tag(MovieWriter::TagCode::JPEGTables, body);
}

void WriteDefineBits(MovieWriter& movie, uint32_t id, const JpegEncoder& encoder,
                     const JpegPixels& pixels) {
  BitWriter body;
  body.WriteU16(id);
  std::vector<uint8_t> image = encoder.Image(pixels);
  if (image.empty()) body.MarkFailed();
  body.WriteBytes(image);
  movie.Tag(MovieWriter::TagCode::DefineBits, body);
}

}  // namespace glim
