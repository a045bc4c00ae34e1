#include "movie/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstdlib>
#include <new>

#include <jpeglib.h>
#include <jerror.h>  // the message codes of fatal errors

#include "movie/character_table.h"
#include "movie/movie_display.h"
#include "movie/movie_stream.h"
#include "movie/stream_reader.h"
#include "surface/bitmap.h"

namespace glim {

// The decoder context: one allocation, owned by the MovieStream from its first JPEGTables tag
// until the next rewind. The decompressor keeps the tables of JPEGTables between images.
//
// Fatal library errors leave through `escape` (error_exit must not return). Every library call
// that can fail runs inside one of the small guarded functions below, which hold no objects with
// destructors, keep their state in this context rather than in locals, and answer false after
// the jump; their callers then clean up with plain calls.
struct JpegDecoder {
  jpeg_decompress_struct decompressor;
  jpeg_error_mgr errors;
  jpeg_source_mgr source;
  jpeg_progress_mgr progress;
  std::jmp_buf escape;
  // The stream's reader, limited to the end of the tag being interpreted; set for the duration
  // of one tag handler, null otherwise.
  StreamReader* reader;
  uint8_t* row;  // output_components * output_width samples of the image being decoded
  // The limit that refused the image being decoded, if one did (counted when it is dropped).
  int refusal;  // a LimitKind, or -1
  static constexpr int kInputBytes = 512;
  uint8_t input[kInputBytes];
};

static_assert(kMaxJpegScans == LimitInfoOf(LimitKind::kJpegScans).limit);
static_assert(kMaxBitmapBytes == LimitInfoOf(LimitKind::kJpegSize).limit);

namespace {

JpegDecoder* ContextOf(j_common_ptr info) { return static_cast<JpegDecoder*>(info->client_data); }
JpegDecoder* ContextOf(j_decompress_ptr info) {
  return static_cast<JpegDecoder*>(info->client_data);
}

// ---- Silent error manager: warnings vanish, fatal errors jump back to the guarded caller.

[[noreturn]] void ErrorExit(j_common_ptr info) {
  // A side above the library's largest (65500) is the size limit too.
  if (info->err->msg_code == JERR_IMAGE_TOO_BIG)
    ContextOf(info)->refusal = static_cast<int>(LimitKind::kJpegSize);
  std::longjmp(ContextOf(info)->escape, 1);
}
void EmitMessage(j_common_ptr, int) {}
void OutputMessage(j_common_ptr) {}
void FormatMessage(j_common_ptr, char* buffer) { buffer[0] = '\0'; }
void ResetErrors(j_common_ptr) {}

void InstallSilentErrors(JpegDecoder* d) {
  jpeg_error_mgr* errors = jpeg_std_error(&d->errors);
  errors->error_exit = ErrorExit;
  errors->emit_message = EmitMessage;
  errors->output_message = OutputMessage;
  errors->format_message = FormatMessage;
  errors->reset_error_mgr = ResetErrors;
  errors->trace_level = 0;
  errors->jpeg_message_table = nullptr;
  errors->last_jpeg_message = 0;
  errors->addon_message_table = nullptr;
  errors->first_addon_message = 0;
  errors->last_addon_message = 0;
  d->decompressor.err = errors;
}

// ---- Scan limit.
//
// A progressive image is read scan by scan into its coefficients, and every scan walks all of
// the image's blocks, even one without data: a few kilobytes of scan headers over a large image
// would cost seconds. Encoders write about 10 scans (a few dozen at most), so an image with more
// than kMaxJpegScans is refused, from the library's progress callback, which runs between rows
// of blocks.
void StopAfterTooManyScans(j_common_ptr info) {
  if (info->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxJpegScans) {
    ContextOf(info)->refusal = static_cast<int>(LimitKind::kJpegScans);
    std::longjmp(ContextOf(info)->escape, 1);
  }
}

void InstallScanLimit(JpegDecoder* d) {
  d->progress = jpeg_progress_mgr{};
  d->progress.progress_monitor = StopAfterTooManyScans;
  d->decompressor.progress = &d->progress;
}

// ---- Source manager over the tag being interpreted.

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// Refills from the tag body, at most 512 bytes at a time. At the tag end the decoder gets an
// end-of-image marker instead, as often as it asks, so a truncated image ends there and never
// reads into the next tag. Never suspends.
boolean FillInputBuffer(j_decompress_ptr info) {
  JpegDecoder* d = ContextOf(info);
  int32_t count = d->reader ? d->reader->ReadBytes(d->input, JpegDecoder::kInputBytes) : 0;
  if (count <= 0) {
    d->input[0] = 0xFF;
    d->input[1] = JPEG_EOI;
    count = 2;
  }
  d->source.next_input_byte = d->input;
  d->source.bytes_in_buffer = static_cast<size_t>(count);
  return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
  if (count <= 0) return;  // the library's contract: nothing to skip
  jpeg_source_mgr* source = &ContextOf(info)->source;
  while (static_cast<unsigned long>(count) > source->bytes_in_buffer) {
    count -= static_cast<long>(source->bytes_in_buffer);
    FillInputBuffer(info);
  }
  source->next_input_byte += count;
  source->bytes_in_buffer -= static_cast<size_t>(count);
}

void InstallSource(JpegDecoder* d) {
  d->source.init_source = InitSource;
  d->source.fill_input_buffer = FillInputBuffer;
  d->source.skip_input_data = SkipInputData;
  d->source.resync_to_restart = jpeg_resync_to_restart;
  d->source.term_source = TermSource;
  d->source.next_input_byte = nullptr;
  d->source.bytes_in_buffer = 0;
  d->decompressor.src = &d->source;
}

// Every tag starts with an empty buffer, so bytes left over from the previous tag (after its
// end-of-image marker, or of an abandoned image) never reach this one.
void BeginTag(JpegDecoder* d, StreamReader* reader) {
  d->reader = reader;
  d->source.next_input_byte = nullptr;
  d->source.bytes_in_buffer = 0;
}

void EndTag(JpegDecoder* d) { d->reader = nullptr; }

// ---- Row conversion to 5-5-5.

// Where red, green and blue are within one pixel's `step` samples. Three or more components
// take the first three; one or two components are gray (the first sample) in all three.
struct SampleLayout {
  int step;
  int red, green, blue;
};

SampleLayout LayoutFor(int components) {
  if (components >= 3) return {components, 0, 1, 2};
  return {components, 0, 0, 0};
}

// Reads width * layout.step samples: exactly the row buffer.
void ConvertRow(const uint8_t* samples, SampleLayout layout, int32_t width, uint16_t* out) {
  for (int32_t x = 0; x < width; ++x, samples += layout.step)
    out[x] = Pixel555(samples[layout.red], samples[layout.green], samples[layout.blue]);
}

// ---- Guarded library calls. Each answers false after a fatal library error.

bool CreateDecompressor(JpegDecoder* d) {
  if (setjmp(d->escape)) return false;
  jpeg_create_decompress(&d->decompressor);
  return true;
}

bool ReadTables(JpegDecoder* d) {
  if (setjmp(d->escape)) return false;
  jpeg_read_header(&d->decompressor, FALSE);
  return true;
}

// Decodes the image at the source into `bitmap`, one row at a time. False on a fatal error or a
// refused size; the caller then abandons the image (the decompression may be started, and the
// bitmap and the row buffer may be allocated).
bool DecodeImage(JpegDecoder* d, Bitmap* bitmap) {
  if (setjmp(d->escape)) return false;
  jpeg_decompress_struct* info = &d->decompressor;
  jpeg_read_header(info, TRUE);
  // Images decode at full size, so the output is the header's size. A size that the bitmap
  // could not take is refused before the library allocates anything for it (a progressive
  // image buffers all of its coefficients while it starts).
  if (!BitmapSizeAllowed(static_cast<int32_t>(info->image_width),
                         static_cast<int32_t>(info->image_height))) {
    d->refusal = static_cast<int>(LimitKind::kJpegSize);
    return false;
  }
  jpeg_start_decompress(info);
  int32_t width = static_cast<int32_t>(info->output_width);
  if (!CreateBitmap(bitmap, kBitmapFormat555, width, static_cast<int32_t>(info->output_height)))
    return false;
  // components <= 10 and width <= 65500 (library limits): the product fits easily.
  d->row = static_cast<uint8_t*>(
      std::malloc(static_cast<size_t>(info->output_components) * static_cast<size_t>(width)));
  if (!d->row) return false;
  SampleLayout layout = LayoutFor(info->output_components);
  while (info->output_scanline < info->output_height) {
    JSAMPROW rows[1] = {d->row};
    if (jpeg_read_scanlines(info, rows, 1) != 1) return false;  // only a suspending source
    int32_t y = static_cast<int32_t>(info->output_scanline) - 1;  // the row just read
    ConvertRow(d->row, layout, width, BitmapRow(*bitmap, y));
  }
  std::free(d->row);
  d->row = nullptr;
  jpeg_finish_decompress(info);
  return true;
}

// Leaves the decompressor idle with its tables, ready for the next image; drops the character.
void AbandonImage(MovieStream* stream, JpegDecoder* d, uint16_t id) {
  jpeg_abort_decompress(&d->decompressor);
  std::free(d->row);
  d->row = nullptr;
  // Free(id) releases every record with this id (the bitmap's pixels with it); objects that still
  // show one of them go first, so none keeps a released record.
  CharacterTable& characters = stream->Characters();
  if (MovieDisplay* display = stream->Display())
    characters.ForEachWithId(id, [display](Character* c) { display->ForgetCharacter(c); });
  characters.Free(id);
}

}  // namespace

void JpegTablesTag(MovieStream* stream, StreamReader* reader) {
  JpegDecoder*& slot = stream->JpegDecoderSlot();
  if (slot) return;  // the first tables stay in force until a rewind
  JpegDecoder* d = new (std::nothrow) JpegDecoder();
  if (!d) return;
  d->decompressor.client_data = d;  // kept by jpeg_create_decompress
  InstallSilentErrors(d);
  if (!CreateDecompressor(d)) {
    jpeg_destroy_decompress(&d->decompressor);  // safe on a half-created object
    delete d;
    return;
  }
  InstallSource(d);
  InstallScanLimit(d);
  slot = d;
  BeginTag(d, reader);
  ReadTables(d);
  // Back to the idle state whatever the body held (tables only, a whole image header, or a
  // fatal error part way): the tables read so far stay for the images.
  jpeg_abort_decompress(&d->decompressor);
  EndTag(d);
}

void DefineBitsTag(MovieStream* stream, StreamReader* reader) {
  JpegDecoder* d = stream->JpegDecoderSlot();
  if (!d) return;
  uint16_t id = static_cast<uint16_t>(reader->U16());
  Character* c = stream->Characters().Create(id);
  if (!c) return;
  c->type = CharacterType::Bitmap;
  BeginTag(d, reader);
  d->refusal = -1;
  if (!DecodeImage(d, &c->bitmap)) {
    if (d->refusal >= 0) stream->Limits().Hit(static_cast<LimitKind>(d->refusal));
    AbandonImage(stream, d, id);
  }
  EndTag(d);
}

void DestroyJpegDecoder(JpegDecoder* decoder) {
  if (!decoder) return;
  jpeg_destroy_decompress(&decoder->decompressor);
  std::free(decoder->row);
  delete decoder;
}

}  // namespace glim
