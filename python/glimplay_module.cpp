// glimplay._glimplay: the player's renderer for Python, through pybind11.
//
// Each call works on its own renderer over the movie's bytes, which never change once a Movie
// holds them (a streaming movie swaps in a longer copy on append), so any number of threads may
// render at once. Rendering runs without the GIL; the pictures are NumPy arrays that own their
// memory (the surface is converted into them, never lent).
#include <pybind11/pybind11.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/version.h"
#include "frame_renderer.h"
#include "limit_warnings.h"
#include "movie_file.h"
#include "movie_summary.h"
#include "png_writer.h"
#include "played_frames.h"
#include "render/pixel_output.h"
#include "video_export.h"

namespace py = pybind11;

namespace glimplay {
namespace {

// Raised as glimplay.MovieError, with the command line's message.
struct MovieError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Bytes = std::shared_ptr<const MovieFile>;
using Picture = py::array_t<uint8_t, py::array::c_style>;

// Issues a Python UserWarning at stack level 1. When a warnings filter turns it into an error, the
// pending Python exception is rethrown as error_already_set. It needs the GIL, which is why
// callers warn only after their released sections end.
void Warn(const std::string& message) {
  if (PyErr_WarnEx(PyExc_UserWarning, message.c_str(), 1) != 0) throw py::error_already_set();
}

// The view keywords every rendering call takes, checked as the command line checks its options.
struct ViewKeywords {
  // An absent side becomes 0 in ViewOptions, which asks for the movie's own size.
  std::optional<int32_t> width, height;
  // The defaults match those in GLIMPLAY_VIEW_ARGS: "high", "showall" and an empty align.
  std::string quality = "high", scale = "showall", align;
  // Unset keeps the movie's own background; only a set value is parsed and copied into
  // ViewOptions.
  std::optional<std::string> background;
};

// Checks width, height, quality, scale, align and background in that order and throws ValueError
// at the first bad one, so nothing is opened or rendered with options half checked.
ViewOptions ToOptions(const ViewKeywords& view) {
  ViewOptions options;
  // Each pair carries the keyword's name for the message; the optionals are copied, not
  // referenced.
  for (auto [side, value] : {std::pair{"width", view.width}, std::pair{"height", view.height}})
    if (value && (*value < 1 || *value > kMaxRenderSide))
      throw py::value_error(std::string(side) + " must be 1 to " + std::to_string(kMaxRenderSide) + " pixels");
  options.width = view.width.value_or(0);
  options.height = view.height.value_or(0);
  if (view.quality != "low" && view.quality != "high" && view.quality != "best")
    throw py::value_error("quality must be \"low\", \"high\" or \"best\", not \"" + view.quality + "\"");
  options.quality = view.quality == "low" ? Quality::Low : view.quality == "best" ? Quality::Best : Quality::High;
  // A negative value marks an unknown scale name; a known one is cast to uint32_t below.
  int32_t scale = ScaleModeFromName(view.scale);
  if (scale < 0)
    throw py::value_error("scale must be \"showall\", \"noborder\" or \"exactfit\", not \"" + view.scale + "\"");
  uint32_t align = 0;
  if (!AlignFromLetters(view.align, &align))
    throw py::value_error("align takes the letters L or R, T or B, not \"" + view.align + "\"");
  // Scale mode and alignment share one word, combined by OR.
  options.scaleAlign = static_cast<uint32_t>(scale) | align;
  glim::Rgba colour;
  if (view.background) {
    if (!ColourFromHex(*view.background, &colour))
      throw py::value_error("background must be a colour RRGGBB, not \"" + *view.background + "\"");
    options.background = colour;
  }
  return options;
}

// The surface as RGBA rows, alpha 255: the colours a PNG of the surface holds. No GIL needed.
void CopySurface(const glim::RenderSurface& surface, uint8_t* rgba) {
  // One row at a time goes through this width x 3 scratch buffer, so extra memory stays at one
  // row; rgba must hold width x height x 4 bytes, as NewPicture provides.
  std::vector<uint8_t> rgb(static_cast<size_t>(surface.width) * 3);
  for (int32_t y = 0; y < surface.height; ++y) {
    glim::SurfaceRowToRgb(surface, y, rgb.data());
    // Row y starts y x width x 4 bytes in. Example: pixel x = 2 takes rgb bytes 6 to 8 into bytes
    // 8 to 10, and alpha goes to byte 11.
    uint8_t* out = rgba + static_cast<size_t>(y) * surface.width * 4;
    for (int32_t x = 0; x < surface.width; ++x) {
      std::memcpy(out + 4 * x, &rgb[3 * static_cast<size_t>(x)], 3);
      out[4 * x + 3] = 255;
    }
  }
}

// Shape (height, width, 4) in C order, the layout CopySurface writes. The allocation needs the
// GIL, so callers make the picture before releasing it.
Picture NewPicture(int32_t width, int32_t height) {
  return Picture({static_cast<py::ssize_t>(height), static_cast<py::ssize_t>(width), py::ssize_t{4}});
}

std::string NoCompleteFrame(const MovieFile& file) {
  return file.path + ": the movie has no complete frame, so there is nothing to render";
}

// Bytes-like objects are copied at once, so the caller may change or drop the buffer afterwards.
// Anything else goes through os.fspath, so str and os.PathLike paths both work, and the file is
// read with the GIL released.
Bytes ReadBytes(const py::object& source) {
  auto file = std::make_shared<MovieFile>();
  if (py::isinstance<py::bytes>(source) || py::isinstance<py::bytearray>(source) ||
      py::isinstance<py::memoryview>(source)) {
    py::buffer_info buffer = py::buffer(source).request();
    const auto* data = static_cast<const uint8_t*>(buffer.ptr);
    file->path = "<bytes>";
    // size x itemsize counts bytes, so a memoryview whose items are wider than one byte is copied
    // whole.
    file->bytes.assign(data, data + buffer.size * buffer.itemsize);
    return file;
  }
  std::string path = py::str(py::module_::import("os").attr("fspath")(source));
  std::string error;
  bool read;
  {
    py::gil_scoped_release unlocked;
    read = ReadMovieFile(path, file.get(), &error);
  }
  if (!read) throw MovieError(error);
  return file;
}

// One frame, rendered from the start as `glimplay render` renders it.
Picture RenderOne(const Bytes& file, int32_t frame, const ViewOptions& options) {
  // Checked before any work, so a negative frame is a ValueError rather than a MovieError.
  if (frame < 0) throw py::value_error("frame must be 0 or more");
  // A fresh renderer per call: calls share no renderer state, which lets several threads render at
  // once.
  auto renderer = std::make_unique<FrameRenderer>();
  std::string error;
  bool opened;
  {
    py::gil_scoped_release unlocked;
    opened = renderer->Open(*file, options, &error);
  }
  if (!opened) throw MovieError(error);
  // The surface size is known only after Open, so the picture is allocated here, between the two
  // released sections, with the GIL held.
  Picture picture = NewPicture(renderer->Surface().width, renderer->Surface().height);
  uint8_t* pixels = picture.mutable_data();
  int32_t reached;
  {
    py::gil_scoped_release unlocked;
    // RenderFrame returns the frame it reached: negative without a complete frame, smaller than
    // frame when the movie is shorter. Example: asking for frame 10 of a movie whose last frame is
    // 3 returns 3, the picture shows frame 3 and the warning names both.
    reached = renderer->RenderFrame(frame);
    // The copy writes into memory the picture owns; picture stays alive in this scope, so no
    // Python object is touched without the GIL.
    if (reached >= 0) CopySurface(renderer->Surface(), pixels);
  }
  if (reached < 0) throw MovieError(NoCompleteFrame(*file));
  if (reached < frame)
    Warn(file->path + ": the movie has no frame " + std::to_string(frame) + "; rendered its last one (" +
         std::to_string(reached) + ")");
  return picture;
}

// One frame written as a PNG file exactly as `glimplay render -o` writes it (same renderer, same
// writer: the same bytes), under a temporary name renamed when complete. Returns the frame
// reached.
int32_t SavePng(const Bytes& file, const std::string& path, int32_t frame, const ViewOptions& options) {
  // Same check as RenderOne, before the renderer is made.
  if (frame < 0) throw py::value_error("frame must be 0 or more");
  auto renderer = std::make_unique<FrameRenderer>();
  std::string error;
  int32_t reached = -1;
  bool written = false;
  {
    // Open, render and write all run in one released section; nothing in it touches a Python
    // object.
    py::gil_scoped_release unlocked;
    if (renderer->Open(*file, options, &error)) {
      reached = renderer->RenderFrame(frame);
      written = reached >= 0 && WriteSurfacePng(renderer->Surface(), path, &error);
    }
  }
  // A message from Open or the PNG writer comes first; a missing complete frame next; a writer
  // failure without a message last.
  if (!error.empty()) throw MovieError(error);
  if (reached < 0) throw MovieError(NoCompleteFrame(*file));
  if (!written) throw MovieError(path + ": the picture could not be written");
  return reached;
}

// Frames start..stop-1 in order, each reached by one forward seek from the one before: exactly
// the pictures `glimplay export` writes.
class FrameIterator {
 public:
  FrameIterator(Bytes file, int32_t start, std::optional<int32_t> stop, const ViewOptions& options)
      : file_(std::move(file)), next_(start) {
    // Checked before the renderer opens, so a bad start costs no parsing.
    if (start < 0) throw py::value_error("start must be 0 or more");
    std::string error;
    bool opened;
    {
      py::gil_scoped_release unlocked;
      opened = renderer_.Open(*file_, options, &error);
    }
    if (!opened) throw MovieError(error);
    // Without stop, the iteration runs to the header's frame count but always tries start: start 5
    // in a 3-frame movie gives stop 6, one attempt and End's warning. A stop at or before start
    // yields nothing.
    stop_ = stop ? *stop : std::max(start + 1, renderer_.FrameCount());
  }

  // The renderer persists across calls, so each frame is reached by a forward seek from the
  // previous one.
  Picture Next() {
    if (next_ >= stop_) throw py::stop_iteration();
    Picture picture = NewPicture(renderer_.Surface().width, renderer_.Surface().height);
    uint8_t* pixels = picture.mutable_data();
    int32_t reached;
    {
      py::gil_scoped_release unlocked;
      reached = renderer_.RenderFrame(next_);
      // Copied only when the frame asked for was reached; a shorter movie reaches an earlier one
      // and goes to End instead.
      if (reached >= next_) CopySurface(renderer_.Surface(), pixels);
    }
    if (reached < next_) return End(reached);
    ++next_;
    return picture;
  }

 private:
  // next_ moves to stop_ before anything is thrown, so later __next__ calls stop at once, with no
  // second warning. Example: the movie ends at 2 while next_ is 5 and stop_ is 8: the warning says
  // frames 5 to 7 are not rendered.
  Picture End(int32_t reached) {
    int32_t frame = next_;
    next_ = stop_;
    if (reached < 0) throw MovieError(NoCompleteFrame(*file_));
    Warn(file_->path + ": the movie ends at frame " + std::to_string(reached) + "; frames " +
         std::to_string(frame) + " to " + std::to_string(stop_ - 1) + " are not rendered");
    throw py::stop_iteration();
  }

  // Keeps the bytes alive while the renderer reads them, after the Movie or stream that gave them
  // is gone and after a stream swaps in a longer copy.
  Bytes file_;
  FrameRenderer renderer_;
  int32_t next_;
  int32_t stop_ = 0;
};

// What the player shows over time at the movie's frame rate, as `export --as-played` records it.
class PlayedIterator {
 public:
  PlayedIterator(Bytes file, std::optional<double> seconds, const ViewOptions& options) : file_(std::move(file)) {
    // The negated test also rejects NaN, which fails both comparisons; an absent value is passed
    // to PlayedFrames as 0.
    if (seconds && !(*seconds > 0 && *seconds <= 86400)) throw py::value_error("seconds must be more than 0, at most 86400");
    std::string error;
    bool opened;
    {
      py::gil_scoped_release unlocked;
      opened = played_.Open(*file_, options, seconds.value_or(0), &error);
    }
    if (!opened) throw MovieError(error);
  }

  // A picture is allocated first, then the player advances with the GIL released; a null surface
  // ends the iteration.
  Picture Next() {
    Picture picture = NewPicture(played_.Width(), played_.Height());
    uint8_t* pixels = picture.mutable_data();
    const glim::RenderSurface* shown;
    {
      py::gil_scoped_release unlocked;
      shown = played_.Next();
      if (shown) CopySurface(*shown, pixels);
    }
    if (!shown) throw py::stop_iteration();
    // Only the first picture is checked: if the player shows no frame at its start, the movie has
    // no complete frame, which is a MovieError rather than a short iteration.
    if (first_ && played_.ShownFrame() < 0) throw MovieError(NoCompleteFrame(*file_));
    first_ = false;
    return picture;
  }

 private:
  Bytes file_;
  PlayedFrames played_;
  bool first_ = true;
};

// A movie's bytes and what `glimplay info --json` says about them.
class Movie {
 public:
  // Only the headers are read here; the summary waits until Summary is first called.
  explicit Movie(Bytes file) : file_(std::move(file)) {
    std::string error;
    if (!OpenMovie(*file_, &header_, &error)) throw MovieError(error);
  }
  // A file cut short still opens, with a warning: its complete frames render.
  static std::unique_ptr<Movie> FromSource(const py::object& source) {
    auto movie = std::make_unique<Movie>(ReadBytes(source));
    const glim::MovieStream& header = movie->header_;
    // Received and Expected count body bytes, as the warning's wording says.
    if (!header.IsComplete())
      Warn(movie->file_->path + ": truncated movie: " + std::to_string(header.Received()) + " of its " +
           std::to_string(header.Expected()) + " body bytes are there; the frames before the cut are shown");
    return movie;
  }

  const Bytes& File() const { return file_; }
  const glim::MovieStream& Header() const { return header_; }

  // Built on first use from a second stream over the same bytes, then kept; later calls return the
  // stored summary.
  const MovieSummary& Summary() {
    if (!summary_) {
      glim::MovieStream stream;
      std::string error;
      // The GIL stays released to the end of the if-block, over the open and the summary.
      py::gil_scoped_release unlocked;
      if (OpenMovie(*file_, &stream, &error))
        summary_ = std::make_unique<MovieSummary>(SummarizeMovie(&stream, static_cast<int64_t>(file_->bytes.size())));
    }
    return *summary_;
  }
  py::object Info() {
    // Parsed once by Python's json module from the text `info --json` prints. The same dict is
    // returned each time, so a change a caller makes to it is seen by later readers.
    if (info_.is_none())
      info_ = py::module_::import("json").attr("loads")(SummaryToJsonText(Summary(), false));
    return info_;
  }
  // Warnings about the movie as a whole: a damaged end, and the limits it reaches.
  std::vector<std::string> Warnings() {
    // The truncation line first, then one line per limit kind with a nonzero count, in the kinds'
    // order.
    std::vector<std::string> warnings;
    const MovieSummary& summary = Summary();
    if (summary.truncated)
      warnings.push_back(file_->path + ": damaged or truncated movie: its tags stop at byte " +
                         std::to_string(summary.truncatedAt) + "; the frames before are shown");
    // The limits the movie reaches while read and placed, worded as the command line words them.
    for (int kind = 0; kind < glim::kLimitKindCount; ++kind) {
      uint32_t count = summary.limits.counts[kind];
      if (count != 0) warnings.push_back(file_->path + ": " + LimitWarning(static_cast<glim::LimitKind>(kind), count));
    }
    return warnings;
  }
  // Sides of 0 ask ChooseSurfaceSize for the frame rectangle's own size, as a render with no size
  // given does; the error text is not passed on and both sides start at 0.
  std::pair<int32_t, int32_t> Size() const {
    int32_t width = 0, height = 0;
    std::string error;
    ChooseSurfaceSize(header_.FrameRect(), 0, 0, &width, &height, &error);
    return {width, height};
  }
  // The header's rate goes in as a numerator over 65536: a raw 786432 gives Fraction(786432,
  // 65536), which Fraction reduces to 12.
  py::object FrameRate() const {
    return py::module_::import("fractions").attr("Fraction")(static_cast<int64_t>(header_.FrameRate()), 65536);
  }

 private:
  Bytes file_;
  glim::MovieStream header_;  // the file and movie headers only
  // Null until Summary first runs.
  std::unique_ptr<MovieSummary> summary_;
  // None until Info first runs; afterwards the dict it built.
  py::object info_ = py::none();
};

// A movie that arrives in pieces: frames can be rendered as soon as they are complete.
class StreamingMovie {
 public:
  // Copies the piece into file_ and feeds it to probe_, whose position gives the count of complete
  // frames. The cap covers the whole file: file header plus the largest body.
  void Append(const py::buffer& piece) {
    py::buffer_info buffer = piece.request();
    const auto* data = static_cast<const uint8_t*>(buffer.ptr);
    size_t count = static_cast<size_t>(buffer.size * buffer.itemsize);
    if (file_->bytes.size() + count > static_cast<size_t>(glim::kFileHeaderSize + glim::kMaxBodyBytes))
      throw MovieError("<stream>: more bytes than any movie (256 MiB)");
    // Renderers and iterators may still hold the older bytes: they keep them, we take a copy.
    if (file_.use_count() > 1) file_ = std::make_shared<MovieFile>(*file_);
    // The bytes are changed in place only once file_ is their sole owner, after the copy above;
    // const_pointer_cast is needed because Bytes points to const.
    std::const_pointer_cast<MovieFile>(file_)->bytes.insert(file_->bytes.end(), data, data + count);
    // The probe is this object's own state, so the GIL stays held: two threads appending to one
    // stream take turns.
    for (size_t at = 0; at < count;) {
      // At most 1 << 20 = 1048576 bytes per call, so each count fits int32_t; a piece of 2500000
      // bytes goes in as 1048576, 1048576 and 402848.
      int32_t n = static_cast<int32_t>(std::min<size_t>(count - at, 1 << 20));
      probe_.Append(data + at, n);
      at += static_cast<size_t>(n);
    }
    // Seeking to INT32_MAX moves the probe to its last complete frame; the seek is skipped once
    // the probe reports an error, while the bytes are still kept in file_.
    if (probe_.Error() == 0) (void)probe_.Seek(INT32_MAX);  // as far as the data goes
  }
  // Complete frames so far.
  int32_t FramesAvailable() const { return probe_.Error() == 0 ? probe_.CurrentFrame() + 1 : 0; }
  bool Complete() const { return probe_.IsComplete(); }
  // Every byte kept so far, headers included.
  py::ssize_t Received() const { return static_cast<py::ssize_t>(file_->bytes.size()); }
  // The movie as far as it has arrived; MovieError until its headers are in or when they are not a movie.
  std::unique_ptr<Movie> Snapshot() const { return std::make_unique<Movie>(file_); }
  // Checked against complete frames first; a negative frame passes this check and RenderOne raises
  // ValueError for it. Rendering works on the bytes as they stand, from the start, not from the
  // probe.
  Picture Render(int32_t frame, const ViewOptions& options) const {
    int32_t available = FramesAvailable();
    if (frame >= available)
      throw MovieError("<stream>: frame " + std::to_string(frame) + " has not arrived yet (" +
                       std::to_string(available) + " complete frames so far)");
    return RenderOne(file_, frame, options);
  }

 private:
  // "<stream>" names the movie in messages; the bytes start empty.
  Bytes file_ = std::make_shared<MovieFile>(MovieFile{"<stream>", {}});
  glim::MovieStream probe_;
};

// The view keywords as pybind11 arguments, in the order of the signatures.
#define GLIMPLAY_VIEW_ARGS                                                                       \
  py::arg("width") = py::none(), py::arg("height") = py::none(), py::arg("quality") = "high",    \
      py::arg("scale") = "showall", py::arg("align") = "", py::arg("background") = py::none()

using OptInt = std::optional<int32_t>;
using OptText = std::optional<std::string>;

// Packs the keywords in ViewKeywords' field order and checks them in ToOptions, so every binding
// validates them the same way.
ViewOptions View(OptInt width, OptInt height, const std::string& quality, const std::string& scale,
                 const std::string& align, const OptText& background) {
  return ToOptions({width, height, quality, scale, align, background});
}

constexpr char kViewDoc[] = R"(
    width, height: picture size in pixels, 1 to 16384 (default: the movie's frame size; one
        alone keeps the movie's aspect ratio).
    quality: "low" (not anti-aliased), "high" (anti-aliased; bitmaps smoothed only in movies of
        one frame) or "best" (anti-aliased, bitmaps always smoothed).
    scale: "showall" (all of the movie, aspect kept, borders in the background colour),
        "noborder" (picture filled, aspect kept, edges cut off) or "exactfit" (stretched).
    align: where the movie sits in a larger picture: "L" or "R", "T" or "B", or one of each.
    background: a colour "RRGGBB" (or "#RRGGBB") in place of the movie's background.)";

// The view keywords' text goes between a method's own text and its tail, so export's crf, bitrate
// and progress come after the view keywords, as in its signature.
std::string Doc(const char* head, const char* tail = "") { return std::string(head) + kViewDoc + tail; }

// Fills one VideoExportJob from the keywords, checks them, then runs the export with the GIL
// released.
void Export(Movie& movie, const std::string& path, int32_t start, OptInt stop, bool asPlayed,
            std::optional<double> seconds, const ViewOptions& options, std::optional<int> crf,
            const OptText& bitrate, bool progress) {
  VideoExportJob job;
  // A raw pointer into the movie's bytes; movie is held by reference for the whole call, so they
  // outlive the export.
  job.file = movie.File().get();
  job.view = options;
  job.output = path;
  job.from = start;
  // stop is exclusive and job.to inclusive, with -1 when stop is absent. Example: start 2, stop 5
  // gives frames 2 to 4 and job.to 4.
  job.to = stop ? *stop - 1 : -1;
  if (stop && *stop <= start) throw py::value_error("stop must lie after start");
  job.asPlayed = asPlayed;
  job.seconds = seconds.value_or(0);
  // An absent crf is passed as -1.
  job.settings.crf = crf.value_or(-1);
  job.progress = progress;
  std::string error;
  // A bitrate text ParseBitrate rejects is a ValueError, raised before anything is exported.
  if (bitrate && !ParseBitrate(*bitrate, &job.settings.bitrate, &error)) throw py::value_error(error);
  std::vector<std::string> warnings;
  // Warnings are collected, not raised, because ExportVideo runs without the GIL; they are issued
  // afterwards, each prefixed with the movie's path.
  job.warn = [&warnings](const std::string& message) { warnings.push_back(message); };
  VideoExportStatus status;
  {
    py::gil_scoped_release unlocked;
    status = ExportVideo(job, &error);
  }
  for (const std::string& warning : warnings) Warn(movie.File()->path + ": " + warning);
  // BadRequest becomes ValueError, Failed becomes MovieError; any other status returns normally.
  if (status == VideoExportStatus::BadRequest) throw py::value_error(error);
  if (status == VideoExportStatus::Failed) throw MovieError(error);
}

}  // namespace
}  // namespace glimplay

PYBIND11_MODULE(_glimplay, m) {
  using namespace glimplay;
  m.doc() = "Glimmora movies (.glm) rendered to NumPy arrays and exported to video.";
  m.attr("__version__") = glimcli::GlimPlayVersion();
  // MovieError thrown in C++ reaches Python as glimplay MovieError; it is registered before any
  // binding that may throw it.
  py::register_exception<MovieError>(m, "MovieError");

  // Both iterator types are created only by Movie.frames() and Movie.played(), each over its own
  // renderer or player.
  py::class_<FrameIterator>(m, "FrameIterator", "Frames in order, as `glimplay export` renders them.")
      .def("__iter__", [](FrameIterator& self) -> FrameIterator& { return self; })
      .def("__next__", &FrameIterator::Next);
  py::class_<PlayedIterator>(m, "PlayedIterator", "What the player shows, picture by picture.")
      .def("__iter__", [](PlayedIterator& self) -> PlayedIterator& { return self; })
      .def("__next__", &PlayedIterator::Next);

  py::class_<Movie> movie(m, "Movie", R"(A Glimmora movie, read whole from a file or from bytes.

Movie(source): source is a path (str or os.PathLike) or the movie's bytes (bytes, bytearray,
memoryview). Raises MovieError with the command line's message when the source cannot be read or
is not a movie. A damaged movie still opens: its complete frames render, and `warnings` says
what is missing. Movies may be rendered from several threads at once.)");
  // Python construction goes through FromSource, so every Movie made from Python reads its source
  // and warns when the movie is cut short.
  movie.def(py::init(&Movie::FromSource), py::arg("source"))
      .def_property_readonly("info", &Movie::Info,
                             "The header and definitions as a dict, as `glimplay info --json` prints them.")
      .def_property_readonly("frame_count", [](const Movie& self) { return int{self.Header().FrameCount()}; },
                             "The frame count the movie's header states.")
      .def_property_readonly("frame_rate", &Movie::FrameRate, "Frames per second, exactly, as a fractions.Fraction.")
      .def_property_readonly("size", &Movie::Size, "(width, height): the frame size in pixels, as rendered by default.")
      .def_property_readonly("warnings", &Movie::Warnings,
                             "What is wrong with the movie as a whole (a damaged end, limits it reaches), as texts.")
      .def(
          "render",
          [](Movie& self, int32_t frame, OptInt width, OptInt height, const std::string& quality,
             const std::string& scale, const std::string& align, const OptText& background) {
            // A fresh renderer and a new array on every call, from frame 0 up to the frame asked
            // for.
            return RenderOne(self.File(), frame, View(width, height, quality, scale, align, background));
          },
          py::arg("frame") = 0, GLIMPLAY_VIEW_ARGS,
          Doc(R"(Renders one frame as `glimplay render` does.

Returns a new NumPy array of shape (height, width, 4) and dtype uint8: red, green, blue, alpha
(always 255). A frame past the movie's last renders the last, with a warning; a movie without a
complete frame raises MovieError. The GIL is released while rendering.

    frame: the frame number, from 0.)")
              .c_str())
      .def(
          "save_png",
          [](Movie& self, const py::object& path, int32_t frame, OptInt width, OptInt height,
             const std::string& quality, const std::string& scale, const std::string& align,
             const OptText& background) {
            // The path goes through os.fspath, as Movie(source) does, so str and os.PathLike both
            // work.
            return SavePng(self.File(), py::str(py::module_::import("os").attr("fspath")(path)), frame,
                           View(width, height, quality, scale, align, background));
          },
          py::arg("path"), py::arg("frame") = 0, GLIMPLAY_VIEW_ARGS,
          Doc(R"(Writes one frame as a PNG file, byte for byte as `glimplay render -o PATH` writes it.

The file appears only when complete. Returns the frame rendered: the last one when the movie has
fewer frames. Raises MovieError when the movie has no complete frame or the file cannot be
written.

    path: the PNG file.
    frame: the frame number, from 0.)")
              .c_str())
      .def(
          "frames",
          [](Movie& self, int32_t start, OptInt stop, OptInt width, OptInt height, const std::string& quality,
             const std::string& scale, const std::string& align, const OptText& background) {
            return std::make_unique<FrameIterator>(self.File(), start, stop,
                                                   View(width, height, quality, scale, align, background));
          },
          py::arg("start") = 0, py::arg("stop") = py::none(), GLIMPLAY_VIEW_ARGS,
          Doc(R"(Iterates frames start, start+1, ... stop-1 as `glimplay export` renders them.

Each frame is reached from the one before and repaints only what changed, so this is much faster
than render() per frame. Each item is a new (height, width, 4) uint8 RGBA array. When the movie
ends before stop, a warning says so and the iteration ends.

    start: the first frame (default 0).
    stop: the frame after the last (default: the movie's frame count).)")
              .c_str())
      .def(
          "played",
          [](Movie& self, std::optional<double> seconds, OptInt width, OptInt height, const std::string& quality,
             const std::string& scale, const std::string& align, const OptText& background) {
            return std::make_unique<PlayedIterator>(self.File(), seconds,
                                                    View(width, height, quality, scale, align, background));
          },
          py::arg("seconds") = py::none(), GLIMPLAY_VIEW_ARGS,
          Doc(R"(Iterates what the player shows over time, one picture per frame interval.

As `glimplay export --as-played`: frame actions are honoured (a Stop holds the picture, a jump
jumps) and the movie loops as the player loops.

    seconds: how long to record (default: until the movie stops, or one pass when it loops).)")
              .c_str())
      .def(
          "export",
          [](Movie& self, const py::object& path, int32_t start, OptInt stop, bool asPlayed,
             std::optional<double> seconds, OptInt width, OptInt height, const std::string& quality,
             const std::string& scale, const std::string& align, const OptText& background,
             std::optional<int> crf, const OptText& bitrate, bool progress) {
            // The path goes through os.fspath too; the view keywords are checked before Export
            // builds its job.
            Export(self, py::str(py::module_::import("os").attr("fspath")(path)), start, stop, asPlayed, seconds, View(width, height, quality, scale, align, background),
                   crf, bitrate, progress);
          },
          py::arg("path"), py::arg("start") = 0, py::arg("stop") = py::none(), py::kw_only(),
          py::arg("as_played") = false, py::arg("seconds") = py::none(), GLIMPLAY_VIEW_ARGS,
          py::arg("crf") = py::none(), py::arg("bitrate") = py::none(), py::arg("progress") = false,
          Doc(R"(Writes the frames as a video file, as `glimplay export -o PATH` does.

The extension chooses the video: .mp4 (H.264), .webm (VP9) or .gif (a palette chosen for the
movie, dithered). The movie's frame rate is kept exactly; colours are full-range BT.601 and
tagged so. H.264 needs an even size: an odd side grows by one pixel, with a warning. The file is
written under a temporary name and appears only when complete. Raises MovieError when it fails.

    path: the video file.
    start, stop: the frames start..stop-1, as frames() takes them (default: all).
    as_played: record what the player shows over time, as played() does, for `seconds`.)",
              R"(
    crf: constant quality, 0 to 51 for H.264 (default 23), 0 to 63 for VP9 (default 31); lower
        is better and larger.
    bitrate: an average bit rate such as "2M" or "800k", in place of crf.
    progress: show a progress bar on standard error when it is a terminal.)")
              .c_str())
      .def_static("stream", []() { return std::make_unique<StreamingMovie>(); },
                  "A movie that arrives in pieces: append() its bytes as they come and render the "
                  "frames that are complete.");

  // append holds the GIL while it feeds the probe, so appends to one stream from several threads
  // take turns; render releases it inside RenderOne, over its own renderer.
  py::class_<StreamingMovie>(m, "StreamingMovie", "A movie that arrives in pieces (see Movie.stream()).")
      .def("append", &StreamingMovie::Append, py::arg("data"), "Adds the next bytes of the movie.")
      .def_property_readonly("frames_available", &StreamingMovie::FramesAvailable,
                             "How many frames have arrived complete: frames 0 to frames_available-1 render.")
      .def_property_readonly("complete", &StreamingMovie::Complete, "True once every byte the movie announces is in.")
      .def_property_readonly("received", &StreamingMovie::Received, "Bytes received so far.")
      .def("movie", &StreamingMovie::Snapshot,
           "The movie as far as it has arrived, as a Movie; MovieError until its headers are in.")
      .def(
          "render",
          [](const StreamingMovie& self, int32_t frame, OptInt width, OptInt height, const std::string& quality,
             const std::string& scale, const std::string& align, const OptText& background) {
            return self.Render(frame, View(width, height, quality, scale, align, background));
          },
          py::arg("frame") = 0, GLIMPLAY_VIEW_ARGS,
          Doc("Renders a frame that has arrived, as Movie.render() does; MovieError for one that has not.\n").c_str());
}
