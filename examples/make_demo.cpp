// Writes the bundled demo movie with the movie writer: a gradient sky, a photograph-like JPEG
// panel, a ball that travels across the stage and a button that stops and restarts it.
#include <cmath>
#include <cstdio>
#include <vector>

#include "author/button_writer.h"
#include "author/jpeg_writer.h"
#include "author/movie_writer.h"
#include "author/shape_writer.h"

namespace {

using namespace glim;

constexpr int32_t kTwips = 20;
constexpr int32_t kWidth = 550 * kTwips;
constexpr int32_t kHeight = 400 * kTwips;
constexpr int kFrames = 36;

enum : uint16_t { kSky = 1, kPhoto = 2, kPanel = 3, kBall = 4, kButtonFace = 5, kButtonGlow = 6, kButton = 7 };

Matrix2D Translate(int32_t tx, int32_t ty) {
  Matrix2D m;
  m.tx = tx;
  m.ty = ty;
  return m;
}

// A rectangle outline from (x0, y0) to (x1, y1) with fill style 1.
void Rectangle(ShapeRecordWriter& records, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  records.ChangeStyle({.moveTo = SPoint{x0, y0}, .fill0 = 1u});
  records.LineTo(x1, y0);
  records.LineTo(x1, y1);
  records.LineTo(x0, y1);
  records.LineTo(x0, y0);
}

// A circle of radius r around the origin from eight quadratic arcs, fill style 1, line style 1
// when there is one.
void Circle(ShapeRecordWriter& records, int32_t r, bool withLine) {
  ShapeStyleChange start{.moveTo = SPoint{r, 0}, .fill0 = 1u};
  if (withLine) start.line = 1u;
  records.ChangeStyle(start);
  for (int i = 0; i < 8; ++i) {
    double a0 = i * M_PI / 4, a1 = (i + 1) * M_PI / 4, am = (a0 + a1) / 2;
    double rc = r / std::cos(M_PI / 8);  // control point where the end tangents meet
    records.CurveTo(static_cast<int32_t>(std::lround(rc * std::cos(am))),
                    static_cast<int32_t>(std::lround(rc * std::sin(am))),
                    static_cast<int32_t>(std::lround(r * std::cos(a1))),
                    static_cast<int32_t>(std::lround(r * std::sin(a1))));
  }
}

void DefineSky(MovieWriter& movie) {
  // The gradient square (-16384..16384) scaled to the stage height and turned upright.
  Matrix2D g;
  g.a = 0;
  g.b = kHeight * 2;  // 16.16: kHeight / 32768
  g.c = -kHeight * 2;
  g.d = 0;
  g.tx = kWidth / 2;
  g.ty = kHeight / 2;
  ShapeFill sky = LinearGradientFill(g, {{0, MakeRgba(0x1B, 0x3A, 0x6B)},
                                         {160, MakeRgba(0x6F, 0xA8, 0xDC)},
                                         {255, MakeRgba(0xF6, 0xD8, 0xA8)}});
  ShapeRecordWriter records(1, 0);
  Rectangle(records, 0, 0, kWidth, kHeight);
  records.End();
  DefineShape(movie, kSky, {0, kWidth, 0, kHeight}, std::span(&sky, 1), {}, records);
}

void DefinePhoto(MovieWriter& movie) {
  // A small procedural "photograph": hills under an evening sky.
  constexpr int w = 96, h = 64;
  std::vector<uint8_t> rgb(w * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double hill = 40 + 8 * std::sin(x * 0.11) + 5 * std::sin(x * 0.31 + 1);
      uint8_t* p = &rgb[(y * w + x) * 3];
      if (y > hill) {
        p[0] = static_cast<uint8_t>(40 + y);
        p[1] = static_cast<uint8_t>(110 + (x % 7) * 4);
        p[2] = 50;
      } else {
        p[0] = static_cast<uint8_t>(250 - y * 2);
        p[1] = static_cast<uint8_t>(150 + y);
        p[2] = static_cast<uint8_t>(90 + y * 2);
      }
    }
  }
  JpegEncoder encoder(85);
  WriteJpegTables(movie, encoder);
  WriteDefineBits(movie, kPhoto, encoder, JpegPixels{rgb.data(), w, h, 3});

  // A panel showing the photograph scaled to 192 x 128 stage pixels.
  Matrix2D m;
  m.a = m.d = 2 * kTwips << 16;  // one bitmap pixel = 2 stage pixels
  ShapeFill photo = BitmapFill(kPhoto, m);
  ShapeLine frame{2 * kTwips, MakeRgba(255, 255, 255)};
  ShapeRecordWriter records(1, 1);
  records.ChangeStyle({.moveTo = SPoint{0, 0}, .fill0 = 1u, .line = 1u});
  records.LineTo(192 * kTwips, 0);
  records.LineTo(192 * kTwips, 128 * kTwips);
  records.LineTo(0, 128 * kTwips);
  records.LineTo(0, 0);
  records.End();
  DefineShape(movie, kPanel, {0, 192 * kTwips, 0, 128 * kTwips}, std::span(&photo, 1),
              std::span(&frame, 1), records);
}

void DefineBall(MovieWriter& movie) {
  constexpr int32_t r = 30 * kTwips;
  Matrix2D g;  // radial gradient square scaled to the ball, light from the upper left
  g.a = g.d = r * 4;
  g.tx = -r / 3;
  g.ty = -r / 3;
  ShapeFill fill = RadialGradientFill(g, {{0, MakeRgba(255, 250, 220)},
                                          {120, MakeRgba(240, 120, 40)},
                                          {255, MakeRgba(150, 40, 20)}});
  ShapeLine line{kTwips, MakeRgba(90, 20, 10)};
  ShapeRecordWriter records(1, 1);
  Circle(records, r, true);
  records.End();
  DefineShape(movie, kBall, {-r, r, -r, r}, std::span(&fill, 1), std::span(&line, 1), records);
}

void DefineButtonShape(MovieWriter& movie, uint16_t id, Rgba colour) {
  constexpr int32_t r = 22 * kTwips;
  ShapeFill fill = SolidFill(colour);
  ShapeLine line{2 * kTwips, MakeRgba(255, 255, 255)};
  ShapeRecordWriter records(1, 1);
  Circle(records, r, true);
  records.End();
  DefineShape(movie, id, {-r, r, -r, r}, std::span(&fill, 1), std::span(&line, 1), records);
}

void DefineStopPlayButton(MovieWriter& movie) {
  DefineButtonShape(movie, kButtonFace, MakeRgba(200, 40, 60));
  DefineButtonShape(movie, kButtonGlow, MakeRgba(250, 90, 110));
  ButtonRecord records[] = {
      {kButtonUp | kButtonHitTest, kButtonFace, 1, Matrix2D{}},
      {kButtonOver, kButtonGlow, 1, Matrix2D{}},
      {kButtonDown, kButtonFace, 1, Translate(kTwips, kTwips)},
  };
  ActionListWriter actions;  // a click stops the ball; the frame actions restart it
  actions.Stop();
  actions.End();
  DefineButton(movie, kButton, records, actions);
}

std::vector<uint8_t> DemoMovie() {
  MovieWriter movie;
  movie.SetFrameRect({0, kWidth, 0, kHeight});
  movie.SetFrameRate(0x0C00);  // 12 frames per second
  movie.SetBackgroundColor(MakeRgba(0x20, 0x30, 0x50));
  DefineSky(movie);
  DefinePhoto(movie);
  DefineBall(movie);
  DefineStopPlayButton(movie);
  movie.PlaceObject(kSky, 1, Matrix2D{});
  movie.PlaceObject(kPanel, 2, Translate(330 * kTwips, 30 * kTwips));
  movie.PlaceObject(kButton, 10, Translate(500 * kTwips, 350 * kTwips));
  for (int frame = 0; frame < kFrames; ++frame) {
    double t = frame / double(kFrames);
    int32_t x = static_cast<int32_t>((60 + 430 * t) * kTwips);
    int32_t y = static_cast<int32_t>((300 - 200 * std::abs(std::sin(t * 3 * M_PI))) * kTwips);
    if (frame > 0) movie.RemoveObject(kBall, 5);
    movie.PlaceObject(kBall, 5, Translate(x, y));
    if (frame == 0) {
      ActionListWriter play;
      play.Play();
      play.End();
      DoAction(movie, play);
    }
    movie.ShowFrame();
  }
  movie.End();
  return movie.Finish();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-demo OUTPUT.glm\n");
    return 2;
  }
  std::vector<uint8_t> bytes = DemoMovie();
  std::FILE* file = std::fopen(argv[1], "wb");
  if (!file) {
    std::perror(argv[1]);
    return 1;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = std::fclose(file) == 0 && ok;
  return ok ? 0 : 1;
}
