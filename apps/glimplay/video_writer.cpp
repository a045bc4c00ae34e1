/*
 * Encodes rendered surfaces into MP4, WebM or GIF through FFmpeg, with every FFmpeg object owned
 * by VideoWriter's State. Open must succeed before WriteFrame, and Finish comes once after the
 * last picture. Open makes the muxer context, the encoder, a palette filter graph for GIF, one
 * reusable picture frame, and custom I/O that writes through an OutputFile; the header is written
 * last. WriteFrame converts each surface to RGB24 for GIF or to full-range YUV 4:2:0 otherwise,
 * stamps it with the next frame number, and sends GIF pictures through the graph before the
 * encoder. Finish drains the graph and encoder, writes the trailer, and commits the file only when
 * the I/O recorded no error.
 */
#include "video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <vector>

#include "common/output_file.h"
#include "common/output_target.h"
#include "render/pixel_output.h"
#include "yuv_planes.h"

namespace glimplay {
namespace {

// H.264's and VP9's usual constant-quality defaults (x264's 23, the VP9 guide's 31).
constexpr VideoContainer kContainers[] = {
    {".mp4", "H.264 video in MP4", "mp4", "libx264", true, 23, 51},
    {".webm", "VP9 video in WebM", "webm", "libvpx-vp9", false, 31, 63},
    {".gif", "GIF animation", "gif", "gif", false, -1, -1},
};

// GIF is told apart by its muxer name. The palette graph, the RGB input and the refusal of crf and
// bit rate all follow from this test.
bool IsGif(const VideoContainer& container) { return std::string(container.muxer) == "gif"; }

// Turns an FFmpeg error code into its message text.
std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// The output file behind libavformat's I/O: the muxer writes (and, for MP4, seeks back to patch
// sizes) through these callbacks into an OutputFile, which keeps the tools' temporary-name rule.
int WriteToFile(void* opaque, uint8_t* bytes, int count) {
  // opaque is the FILE that Open takes from the OutputFile. errno is cleared first, so a short
  // write that leaves it untouched reports EIO instead of a stale value.
  auto* file = static_cast<std::FILE*>(opaque);
  errno = 0;
  if (std::fwrite(bytes, 1, static_cast<size_t>(count), file) == static_cast<size_t>(count)) return count;
  // The system's reason travels to the message (a full disk is ENOSPC, not a generic I/O error).
  return AVERROR(errno != 0 ? errno : EIO);
}
// AVSEEK_SIZE asks for the file's size without moving, so buffered bytes are flushed first for
// fstat to count them. Otherwise the position after the seek is returned, as avio expects.
int64_t SeekInFile(void* opaque, int64_t offset, int whence) {
  auto* file = static_cast<std::FILE*>(opaque);
  if (whence & AVSEEK_SIZE) {
    struct stat info;
    return std::fflush(file) == 0 && fstat(fileno(file), &info) == 0 ? info.st_size : AVERROR(errno);
  }
  // AVSEEK_FORCE is only a hint; stripping it leaves SEEK_SET, SEEK_CUR or SEEK_END for fseeko.
  whence &= ~AVSEEK_FORCE;
  return fseeko(file, offset, whence) == 0 ? ftello(file) : AVERROR(errno);
}

}  // namespace

// Returns the first container whose extension the path has, and nullptr when none matches, which
// ExportVideo reports as bad usage.
const VideoContainer* VideoContainerFor(const std::string& path) {
  for (const VideoContainer& container : kContainers)
    if (glimcli::HasExtension(path, container.extension)) return &container;
  return nullptr;
}

// The text is fixed, not built from kContainers, so it has to change along with that table.
std::string VideoExtensions() { return ".mp4, .webm or .gif"; }

// Digits are read only while the value is below 10^11, so a very long number stops growing instead
// of overflowing; its leftover digits then fail as an unknown unit. The unit is nothing, k/K or
// M/m: "2M" gives 2000000, "800k" gives 800000, and "500" fails as below 1000.
bool ParseBitrate(const std::string& text, int64_t* bitsPerSecond, std::string* error) {
  size_t digits = 0;
  int64_t value = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && value < 100'000'000'000)
    value = value * 10 + (text[digits++] - '0');
  std::string unit = text.substr(digits);
  int64_t scale = unit.empty() ? 1 : unit == "k" || unit == "K" ? 1000 : unit == "M" || unit == "m" ? 1000000 : 0;
  if (digits == 0 || scale == 0 || value * scale < 1000 || value * scale > 1'000'000'000) {
    *error = "bit rate " + text + ": give bits per second from 1000 to 1000000000, such as 2M or 800k";
    return false;
  }
  *bitsPerSecond = value * scale;
  return true;
}

// A bit rate of 0 or less and a crf below 0 both mean not given. GIF's maxCrf of -1 is never
// compared, because GIF with any crf has already returned.
bool CheckVideoSettings(const VideoContainer& container, const VideoSettings& settings, std::string* error) {
  if (IsGif(container) && (settings.crf >= 0 || settings.bitrate > 0)) {
    *error = "GIF has no quality or bit rate settings (crf, bitrate): its palette is chosen for the movie";
    return false;
  }
  if (settings.crf >= 0 && settings.bitrate > 0) {
    *error = "give a constant quality (crf) or a bit rate, not both";
    return false;
  }
  if (settings.crf > container.maxCrf) {
    *error = "crf " + std::to_string(settings.crf) + ": " + container.what + " takes 0 to " +
             std::to_string(container.maxCrf);
    return false;
  }
  return true;
}

// Everything FFmpeg allocates for one video. The destructor frees whatever Open got as far as
// making, so an early return leaves nothing allocated.
struct VideoWriter::State {
  std::string path;
  glimcli::OutputFile file;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* picture = nullptr;   // what the encoder (or, for GIF, the filter graph) is given
  AVFrame* filtered = nullptr;  // GIF: the dithered palette pictures
  AVPacket* packet = nullptr;
  AVFilterGraph* graph = nullptr;
  AVFilterContext* source = nullptr;
  AVFilterContext* sink = nullptr;
  // Also the pts of that picture in codec time_base ticks, so picture 3 is shown 3 frame intervals
  // in.
  int64_t next = 0;  // the next picture's number: its time in frame intervals
  // Scratch space for SurfaceToYuv420, kept here so that each frame reuses it.
  std::vector<uint8_t> rgb;
  bool muxerOpen = false;  // the header is written and the trailer not yet

  ~State() {
    // A muxer frees what it holds (GIF: the packet it keeps back) only in its trailer, so a video
    // that failed half-way still gets one; its output is abandoned anyway.
    if (muxerOpen) (void)av_write_trailer(format);
    avfilter_graph_free(&graph);
    av_packet_free(&packet);
    av_frame_free(&filtered);
    av_frame_free(&picture);
    avcodec_free_context(&codec);
    if (format) {
      // Custom I/O and its buffer belong to the caller, so they are freed before the format
      // context.
      if (format->pb) av_freep(&format->pb->buffer);
      avio_context_free(&format->pb);
      avformat_free_context(format);
    }
  }

  bool Fail(const std::string& what, int code, std::string* error) {
    *error = path + ": " + what + (code < 0 ? ": " + AvError(code) : std::string());
    return false;
  }

  bool OpenCodec(const VideoContainer& container, int32_t width, int32_t height, AVRational rate,
                 const VideoSettings& settings, std::string* error);
  bool OpenPaletteGraph(int32_t width, int32_t height, std::string* error);
  bool Encode(AVFrame* frame, std::string* error);
  bool Filter(AVFrame* frame, std::string* error);
};

VideoWriter::VideoWriter() = default;
VideoWriter::~VideoWriter() = default;

bool VideoWriter::State::OpenCodec(const VideoContainer& container, int32_t width, int32_t height, AVRational rate,
                                   const VideoSettings& settings, std::string* error) {
  // The encoder is looked up by name, so the FFmpeg build decides whether x264 or libvpx is there.
  const AVCodec* encoder = avcodec_find_encoder_by_name(container.encoder);
  if (!encoder) return Fail(std::string("this FFmpeg has no ") + container.encoder + " encoder", 0, error);
  codec = avcodec_alloc_context3(encoder);
  if (!codec) return Fail("cannot make the encoder", AVERROR(ENOMEM), error);
  codec->width = width;
  codec->height = height;
  // One tick of the time base is one frame: 25 frames per second gives a time base of 1/25.
  codec->time_base = av_inv_q(rate);
  codec->framerate = rate;
  codec->sample_aspect_ratio = {1, 1};
  // GIF encodes the palette pictures coming out of the filter graph; the other codecs take YUV
  // 4:2:0.
  codec->pix_fmt = IsGif(container) ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_YUV420P;
  if (!IsGif(container)) {
    codec->color_range = AVCOL_RANGE_JPEG;  // full range, as the planes are made
    codec->colorspace = AVCOL_SPC_SMPTE170M;  // the BT.601 matrix
    codec->chroma_sample_location = AVCHROMA_LOC_CENTER;
  }
  // Containers that set this flag want the codec headers in the stream parameters, not in the
  // first packet.
  if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  // A bit rate rules out any crf, an explicit crf beats the container default, and GIF's default
  // of -1 sets none. For example, MP4 with neither setting gets crf 23.
  int crf = settings.bitrate > 0 ? -1 : settings.crf >= 0 ? settings.crf : container.defaultCrf;
  if (crf >= 0) av_dict_set_int(&options, "crf", crf, 0);
  if (settings.bitrate > 0) codec->bit_rate = settings.bitrate;
  if (std::string(container.encoder) == "libx264") {
    av_dict_set(&options, "preset", "medium", 0);
  } else if (std::string(container.encoder) == "libvpx-vp9") {
    if (crf >= 0) codec->bit_rate = 0;  // constant quality, no bit rate cap
    av_dict_set(&options, "deadline", "good", 0);
    av_dict_set(&options, "cpu-used", "4", 0);  // libvpx's default of 1 is many times slower
    av_dict_set(&options, "row-mt", "1", 0);
  }
  int result = avcodec_open2(codec, encoder, &options);
  // avcodec_open2 leaves unused options in the dictionary, which is freed whether or not it
  // succeeded.
  av_dict_free(&options);
  if (result < 0) return Fail(std::string("cannot start the ") + container.encoder + " encoder", result, error);
  stream = avformat_new_stream(format, nullptr);
  if (!stream) return Fail("cannot add the video stream", AVERROR(ENOMEM), error);
  // The stream starts in the codec's time base, but avformat_write_header may change it, which is
  // why Encode rescales each packet.
  stream->time_base = codec->time_base;
  stream->avg_frame_rate = rate;
  stream->r_frame_rate = rate;
  stream->sample_aspect_ratio = codec->sample_aspect_ratio;
  result = avcodec_parameters_from_context(stream->codecpar, codec);
  return result >= 0 || Fail("cannot describe the video stream", result, error);
}

// buffer (RGB pictures) -> split -> palettegen over the whole video -> paletteuse -> buffersink
bool VideoWriter::State::OpenPaletteGraph(int32_t width, int32_t height, std::string* error) {
  // split sends each picture both to palettegen and to paletteuse. palettegen yields its single
  // palette only after seeing the whole video, and paletteuse waits for that palette, so output
  // starts only after the end is sent.
  graph = avfilter_graph_alloc();
  if (!graph) return Fail("cannot make the palette filters", AVERROR(ENOMEM), error);
  // The buffer source gets the pixel format as its number, not its name.
  std::string arguments = "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
                          ":pix_fmt=" + std::to_string(AV_PIX_FMT_RGB24) + ":time_base=" +
                          std::to_string(codec->time_base.num) + "/" + std::to_string(codec->time_base.den) +
                          ":pixel_aspect=1/1";
  int result = avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", arguments.c_str(),
                                            nullptr, graph);
  if (result >= 0)
    result = avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph);
  // Both lists are allocated even after an earlier failure, so the frees below run on one path;
  // avfilter_inout_free accepts null.
  AVFilterInOut* inputs = avfilter_inout_alloc();
  AVFilterInOut* outputs = avfilter_inout_alloc();
  if (result >= 0 && (!inputs || !outputs)) result = AVERROR(ENOMEM);
  if (result >= 0) {
    // outputs names the source's open pad ("in") and inputs the sink's ("out"). The description's
    // unlabelled first input and last output join to them.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    result = avfilter_graph_parse_ptr(
        graph, "split[a][b];[a]palettegen=reserve_transparent=0:stats_mode=full[p];[b][p]paletteuse=dither=sierra2_4a",
        &inputs, &outputs, nullptr);
  }
  avfilter_inout_free(&inputs);
  avfilter_inout_free(&outputs);
  if (result >= 0) result = avfilter_graph_config(graph, nullptr);
  return result >= 0 || Fail("cannot set up the palette filters", result, error);
}

bool VideoWriter::Open(const std::string& path, const VideoContainer& container, int32_t width, int32_t height,
                       uint32_t rate, const VideoSettings& settings, std::string* error) {
  av_log_set_level(AV_LOG_ERROR);  // the encoders' statistics are not the user's business; failures are
  state_ = std::make_unique<State>();
  State& s = *state_;
  s.path = path;
  AVRational frameRate;
  // rate is frames per second times 256, and 0 is taken as one frame per second. For example,
  // 6144/256 reduces to 24/1 and 3200/256 to 25/2.
  av_reduce(&frameRate.num, &frameRate.den, rate ? rate : 256, 256, INT32_MAX);
  int result = avformat_alloc_output_context2(&s.format, nullptr, container.muxer, nullptr);
  if (result < 0) return s.Fail(std::string("this FFmpeg cannot write ") + container.what, result, error);
  if (!s.OpenCodec(container, width, height, frameRate, settings, error)) return false;
  if (IsGif(container) && !s.OpenPaletteGraph(width, height, error)) return false;
  s.picture = av_frame_alloc();
  s.filtered = av_frame_alloc();
  s.packet = av_packet_alloc();
  if (!s.picture || !s.filtered || !s.packet) return s.Fail("out of memory", AVERROR(ENOMEM), error);
  // GIF pictures stay RGB24 for the filter graph; the other codecs get YUV 4:2:0 directly.
  s.picture->format = IsGif(container) ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_YUV420P;
  s.picture->width = width;
  s.picture->height = height;
  s.picture->color_range = s.codec->color_range;
  s.picture->colorspace = s.codec->colorspace;
  result = av_frame_get_buffer(s.picture, 0);
  if (result < 0) return s.Fail("cannot hold a picture", result, error);

  // The output file is opened only once the encoder side is ready, so an earlier setup failure
  // never opens it.
  if (!s.file.Open(path, error)) return false;
  constexpr int kBufferBytes = 1 << 16;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferBytes));
  // The FILE from OutputFile becomes the opaque pointer the callbacks receive. Once made, pb owns
  // the buffer; if it cannot be made, the buffer is freed just below.
  if (buffer) s.format->pb = avio_alloc_context(buffer, kBufferBytes, 1, s.file.Stream(), nullptr, WriteToFile, SeekInFile);
  if (!s.format->pb) {
    av_free(buffer);
    return s.Fail("out of memory", AVERROR(ENOMEM), error);
  }
  // Marks the I/O as the caller's, so libavformat does not close pb itself.
  s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Once the header is written, muxerOpen makes the destructor write a trailer should the video be
  // abandoned.
  result = avformat_write_header(s.format, nullptr);
  if (result < 0) return s.Fail(std::string("cannot start the ") + container.what, result, error);
  s.muxerOpen = true;
  return true;
}

// Sends a picture (nullptr: the end) to the encoder and muxes every packet that comes out.
bool VideoWriter::State::Encode(AVFrame* frame, std::string* error) {
  // One send can yield any number of packets. EAGAIN or EOF from receive means the encoder wants
  // more input or is drained, and both count as success. A failed send or write also leaves the
  // loop and is reported.
  int result = avcodec_send_frame(codec, frame);
  while (result >= 0) {
    result = avcodec_receive_packet(codec, packet);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) break;
    // An encoder may leave duration 0; one tick is one frame.
    if (packet->duration == 0) packet->duration = 1;  // one frame interval
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    result = av_interleaved_write_frame(format, packet);
  }
  return Fail("cannot encode the video", result, error);
}

// GIF: sends a picture (nullptr: the end) through the palette filters and encodes what comes out
// (the palette is known only at the end, so every picture comes out then).
bool VideoWriter::State::Filter(AVFrame* frame, std::string* error) {
  // KEEP_REF leaves the picture with the caller, so the same AVFrame can be filled again for the
  // next surface. Every filtered picture ready now is encoded and released before the next is
  // pulled; for GIF that happens only after the end is sent.
  int result = av_buffersrc_add_frame_flags(source, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
  if (result < 0) return Fail("cannot choose the palette", result, error);
  while ((result = av_buffersink_get_frame(sink, filtered)) >= 0) {
    bool encoded = Encode(filtered, error);
    av_frame_unref(filtered);
    if (!encoded) return false;
  }
  // EAGAIN (more input needed) and EOF (all out) end the loop normally.
  return result == AVERROR(EAGAIN) || result == AVERROR_EOF || Fail("cannot choose the palette", result, error);
}

bool VideoWriter::WriteFrame(const glim::RenderSurface& surface, std::string* error) {
  State& s = *state_;
  // The encoder or graph may still reference the previous picture's buffers; make_writable gives
  // the frame its own buffers before the surface is written in.
  int result = av_frame_make_writable(s.picture);
  if (result < 0) return s.Fail("cannot hold a picture", result, error);
  AVFrame* p = s.picture;
  if (p->format == AV_PIX_FMT_RGB24) {
    // Rows are written one at a time at the frame's linesize, which may be wider than width times
    // 3.
    for (int32_t y = 0; y < surface.height; ++y) glim::SurfaceRowToRgb(surface, y, p->data[0] + y * p->linesize[0]);
  } else {
    SurfaceToYuv420(surface, {p->data[0], p->data[1], p->data[2], p->linesize[0], p->linesize[1]}, &s.rgb);
  }
  p->pts = s.next++;
  return s.graph ? s.Filter(p, error) : s.Encode(p, error);
}

bool VideoWriter::Finish(std::string* error) {
  State& s = *state_;
  // For GIF, ending the graph pushes every dithered picture into the encoder before the encoder
  // itself is ended; for the other codecs only the encoder is flushed.
  if (!(s.graph ? s.Filter(nullptr, error) && s.Encode(nullptr, error) : s.Encode(nullptr, error))) return false;
  // Cleared before the trailer, so the destructor never writes a second one even if this one
  // fails.
  s.muxerOpen = false;
  int result = av_write_trailer(s.format);
  if (result < 0) return s.Fail("cannot end the video", result, error);
  avio_flush(s.format->pb);
  // Write and seek failures from the callbacks land in pb->error as a negative errno. The file is
  // then abandoned with that system error number instead of being committed.
  if (s.format->pb->error < 0) {
    s.file.Abandon(-s.format->pb->error, error);
    return false;
  }
  return s.file.Commit(error);
}

}  // namespace glimplay
