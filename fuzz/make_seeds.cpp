// Writes the seed movies of the fuzz targets with our own movie writer: shapes of every fill
// kind, JPEG bitmaps (baseline, progressive, gray), buttons (nested, every state), frame and
// button actions, fonts with font info and texts. Each is small and drawn on a 64 x 48 pixel
// stage, so that the renderer's surfaces show all of it.
//
// Usage: make-fuzz-seeds DIRECTORY   (the directory must exist)
#include <cstdio>
#include <string>
#include <vector>

#include "author/button_writer.h"
#include "author/font_writer.h"
#include "author/jpeg_writer.h"
#include "author/movie_writer.h"
#include "author/shape_writer.h"
#include "author/text_writer.h"
#include "movie/button_definition.h"

namespace {

using namespace glim;

// Twips per pixel; every length below is in twips.
constexpr int32_t kTwips = 20;
// 64 x 20 = 1280 twips wide and 48 x 20 = 960 high: the 64 x 48 pixel stage.
constexpr int32_t kWidth = 64 * kTwips;
constexpr int32_t kHeight = 48 * kTwips;

// A default-constructed matrix with only the translation set; the other fields keep Matrix2D's
// defaults.
Matrix2D Translate(int32_t tx, int32_t ty) {
  Matrix2D m;
  m.tx = tx;
  m.ty = ty;
  return m;
}

// Every seed movie starts from this: the whole 1280 x 960 twip frame and one background colour.
MovieWriter Stage() {
  MovieWriter movie;
  movie.SetFrameRect({0, kWidth, 0, kHeight});
  movie.SetBackgroundColor(MakeRgba(250, 250, 240));
  return movie;
}

// A square with a curved side, fill 1 on the left, line 1 when the shape has one.
void DefineSquare(MovieWriter& movie, uint16_t id, const ShapeFill& fill, bool withLine) {
  // A line style one pixel (20 twips) wide, used only when withLine is set.
  ShapeLine line{kTwips, MakeRgba(10, 20, 30)};
  // The writer is told how many fill and line styles the shape declares: one fill, and one line or
  // none, matching the spans passed to DefineShape below.
  ShapeRecordWriter records(1, withLine ? 1 : 0);
  ShapeStyleChange start{.moveTo = SPoint{0, 0}, .fill0 = 1u};
  if (withLine) start.line = 1u;
  records.ChangeStyle(start);
  // Absolute coordinates: the outline runs (0,0), (400,0), bends out through control point
  // (600,200) to (400,400), then (0,400) and back to (0,0), closing the fill.
  records.LineTo(400, 0);
  records.CurveTo(600, 200, 400, 400);
  records.LineTo(0, 400);
  records.LineTo(0, 0);
  records.End();
  // Bounds 0 to 600 by 0 to 400 reach out to the curve's control point at x 600.
  DefineShape(movie, id, {0, 600, 0, 400}, std::span(&fill, 1),
              withLine ? std::span(&line, 1) : std::span<const ShapeLine>(), records);
}

// Deterministic samples, not a real picture: sample i is i * 37 mod 251, so 0, 37, 74, and sample
// 7 is 259 mod 251 = 8.
std::vector<uint8_t> Pixels(int w, int h, int components) {
  // w * h * components bytes with rows packed; the size_t cast keeps the product out of int
  // arithmetic.
  std::vector<uint8_t> samples(static_cast<size_t>(w) * h * components);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 37 % 251);
  return samples;
}

std::vector<uint8_t> ShapesMovie() {
  MovieWriter movie = Stage();
  Matrix2D g;
  // 400 << 16 is 26214400 and >> 15 gives 800, a scale of 800 / 65536 in 16.16 fixed point, and
  // 32768 x 800 / 65536 = 400.
  g.a = g.d = 400 << 16 >> 15;  // the gradient square (32768 units) over 400 twips
  // Shifts the gradient by 200 twips on each axis, half the square's 400-twip side.
  g.tx = g.ty = 200;
  DefineSquare(movie, 1, SolidFill(MakeRgba(200, 30, 30)), true);
  DefineSquare(movie, 2, LinearGradientFill(g, {{0, MakeRgba(0, 0, 255)}, {255, MakeRgba(0, 255, 0)}}),
               false);
  DefineSquare(movie, 3,
               RadialGradientFill(g, {{0, MakeRgba(255, 255, 255)}, {128, MakeRgba(255, 0, 0)},
                                      {255, MakeRgba(0, 0, 0)}}),
               true);
  JpegEncoder encoder(60);
  // The shared tables are written before any WriteDefineBits that uses the same encoder.
  WriteJpegTables(movie, encoder);
  std::vector<uint8_t> rgb = Pixels(16, 12, 3);
  WriteDefineBits(movie, 4, encoder, {rgb.data(), 16, 12, 3});
  Matrix2D b;
  // kTwips << 16 is 20 in 16.16, so each bitmap pixel spans 20 twips, one stage pixel: the 16 x 12
  // bitmap covers 320 x 240 twips of the 600 x 400 square.
  b.a = b.d = kTwips << 16;
  DefineSquare(movie, 5, BitmapFill(4, b), false);
  // PlaceObject takes the character, the depth, then the matrix; frame 1 shows squares 1 and 2
  // side by side, 640 twips (32 pixels) apart.
  movie.PlaceObject(1, 1, Matrix2D{});
  movie.PlaceObject(2, 2, Translate(640, 0));
  movie.ShowFrame();
  // Frame 2 adds squares 3 and 5 480 twips lower, so the four squares sit in the four 640 x 480
  // quadrants of the stage.
  movie.PlaceObject(3, 3, Translate(0, 480));
  movie.PlaceObject(5, 4, Translate(640, 480));
  movie.ShowFrame();
  // Frame 3 removes square 1 and frees its definition, then places character 3 a second time, at
  // new depth 5, with the turned matrix.
  movie.RemoveObject(1, 1);
  movie.FreeCharacter(1);
  Matrix2D turn;  // a quarter turn, scaled by 1.5
  turn.a = turn.d = 0;
  turn.b = 0x18000;
  turn.c = -0x18000;
  turn.tx = 900;
  movie.PlaceObject(3, 5, turn);
  movie.ShowFrame();
  movie.End();
  return movie.Finish();
}

// One frame, two bitmaps filling two squares: a 24 x 16 three-component image and a 9 x 7
// one-component (gray) image.
std::vector<uint8_t> JpegMovie() {
  MovieWriter movie = Stage();
  JpegEncoder encoder(40);
  WriteJpegTables(movie, encoder);
  std::vector<uint8_t> rgb = Pixels(24, 16, 3), gray = Pixels(9, 7, 1);
  WriteDefineBits(movie, 1, encoder, {rgb.data(), 24, 16, 3, true});
  WriteDefineBits(movie, 2, encoder, {gray.data(), 9, 7, 1});
  Matrix2D big;
  // 3 * kTwips << 16 groups as (3 * 20) << 16, a scale of 60 twips: each bitmap pixel spans 3
  // stage pixels, so the 24 x 16 image grows to 1440 x 960 twips.
  big.a = big.d = 3 * kTwips << 16;
  DefineSquare(movie, 3, BitmapFill(1, big), true);
  Matrix2D skew;
  // 80 twips (4 stage pixels) per bitmap pixel, with b set to 20 twips so the fill is sheared, not
  // only scaled.
  skew.a = skew.d = 4 * kTwips << 16;
  skew.b = kTwips << 16;
  DefineSquare(movie, 4, BitmapFill(2, skew), false);
  movie.PlaceObject(3, 1, Matrix2D{});
  // Placed at (600, 400), diagonally next to the first square's 600 x 400 bounds.
  movie.PlaceObject(4, 2, Translate(600, 400));
  movie.ShowFrame();
  movie.End();
  return movie.Finish();
}

// Two buttons, one nested in the other, over three frames: frame 1 places both and runs frame
// actions, frame 2 removes the inner button and stops, frame 3 has no tags of its own.
std::vector<uint8_t> ButtonMovie() {
  MovieWriter movie = Stage();
  DefineSquare(movie, 1, SolidFill(MakeRgba(0, 128, 0)), true);
  DefineSquare(movie, 2, SolidFill(MakeRgba(0, 255, 0)), false);
  // Each record lists the states it shows in, its character and its matrix: shape 1 serves up,
  // over and hit test, shape 2 only down, one pixel lower and to the right.
  ButtonRecord inner[] = {
      {kButtonUp | kButtonOver | kButtonHitTest, 1, 1, Matrix2D{}},
      {kButtonDown, 2, 2, Translate(kTwips, kTwips)},
  };
  ActionListWriter innerActions;
  innerActions.GotoFrame(2);
  innerActions.GetUrl("http://example.com/", "_blank");
  innerActions.ToggleQuality();
  innerActions.End();
  DefineButton(movie, 3, inner, innerActions);
  // Button 4 holds button 3 in all four states, which nests it, and adds shape 2 only in the over
  // state.
  ButtonRecord outer[] = {
      {kButtonUp | kButtonOver | kButtonDown | kButtonHitTest, 3, 1, Translate(100, 100)},
      {kButtonOver, 2, 3, Matrix2D{}},
  };
  ActionListWriter outerActions;
  outerActions.Stop();
  outerActions.NextFrame();
  outerActions.PreviousFrame();
  outerActions.End();
  DefineButton(movie, 4, outer, outerActions);
  movie.PlaceObject(3, 1, Translate(640, 0));
  movie.PlaceObject(4, 2, Matrix2D{});
  ActionListWriter frameActions;
  frameActions.Play();
  frameActions.GotoFrame(1);
  frameActions.End();
  // The frame's actions are written before its ShowFrame, so they belong to frame 1.
  DoAction(movie, frameActions);
  movie.ShowFrame();
  movie.RemoveObject(3, 1);
  ActionListWriter stop;
  stop.Stop();
  stop.End();
  DoAction(movie, stop);
  movie.ShowFrame();
  // A ShowFrame with nothing before it gives the movie a third frame unchanged from the second.
  movie.ShowFrame();
  movie.End();
  return movie.Finish();
}

// Two outlines shared by both fonts: a triangle with corners (0,0), (300,0) and (300,-700), and a
// region bounded by a curve from (0,-300) through control point (250,-600) to (500,0) and a line
// back.
std::vector<ShapeRecordWriter> Glyphs() {
  ShapeRecordWriter bar(1, 0);
  bar.ChangeStyle({.moveTo = SPoint{0, 0}, .fill0 = 1u});
  bar.LineTo(300, 0);
  bar.LineTo(300, -700);
  bar.LineTo(0, 0);
  bar.End();
  ShapeRecordWriter arc(1, 0);
  arc.ChangeStyle({.moveTo = SPoint{0, -300}, .fill0 = 1u});
  arc.CurveTo(250, -600, 500, 0);
  arc.LineTo(0, -300);
  arc.End();
  return {bar, arc};
}

std::vector<uint8_t> TextMovie() {
  MovieWriter movie = Stage();
  // Fonts 1 and 2 have the same glyphs; their font infos differ in name, flags and codes, one
  // listing the narrow codes 'A' and 'B', the other wide ones.
  DefineFont(movie, 1, Glyphs());
  DefineFontInfo(movie, 1, {"Sans", 0x02, {'A', 'B'}});
  DefineFont(movie, 2, Glyphs());
  DefineFontInfo(movie, 2, {"Serif", 0x10 | 0x01, {0x82A0, 0x0041}});  // a system font, wide codes
  TextSource text;
  text.bounds = {0, 1200, -400, 100};
  text.matrix.ty = 400;
  // Two runs, one per font, each with its own colour; the second run switches to font 2 and its
  // wide codes.
  text.records = {
      {TextFontChange{1, 300}, MakeRgba(0, 0, 0), 0, 0, {{0, 200}, {1, 250}, {0, 200}}},
      {TextFontChange{2, 240}, MakeRgba(200, 0, 0), 100, 300, {{1, 220}, {0, 220}}},
  };
  DefineText(movie, 3, text);
  // The text is placed 40 twips right and 200 down, on top of its own matrix's ty of 400.
  movie.PlaceObject(3, 1, Translate(40, 200));
  movie.ShowFrame();
  movie.End();
  return movie.Finish();
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::perror(path.c_str());
    return false;
  }
  // ok is taken before fclose, so the file is closed after a short write as well.
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose can fail when buffered bytes do not reach the file, so its result counts too.
  return std::fclose(file) == 0 && ok;
}

}  // namespace

// Exit 0 when all four seeds were written, 1 when any write failed, 2 on wrong usage.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-fuzz-seeds DIRECTORY\n");
    return 2;
  }
  std::string dir = argv[1];
  bool ok = WriteFile(dir + "/shapes.glm", ShapesMovie());
  // WriteFile comes first in each &&, so an earlier failure does not stop the later files from
  // being written.
  ok = WriteFile(dir + "/jpeg.glm", JpegMovie()) && ok;
  ok = WriteFile(dir + "/buttons.glm", ButtonMovie()) && ok;
  ok = WriteFile(dir + "/text.glm", TextMovie()) && ok;
  return ok ? 0 : 1;
}
