/*
 * Gives the player device-font text drawn by the browser. CreateFont turns a logical font
 * description into a CSS font string, sizing it from the page's measurements. DrawCodes sends a
 * run's characters and pen positions to the page, which fills a one-byte-per-pixel coverage mask
 * of the clipped area. That mask is then blended in the ink colour into the surface. Face names
 * pass through CssFamily before any font string reaches the page, and FamilyInstalled asks the
 * page whether that quoted family can be drawn.
 */
#include "browser_fonts.h"

#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "render/pixel_output.h"
#include "surface/render_surface.h"

// The page's canvas text (glim-player.js): measurements and coverage masks.
EM_JS(int, glim_js_font_available, (const char* family), {
  return Module.glimHost.fontAvailable(UTF8ToString(family)) ? 1 : 0;
});
// metrics[0..2]: ascent, descent, mean ASCII advance, in 1/64 pixels, of `font`.
EM_JS(void, glim_js_font_metrics, (const char* font, int32_t* metrics), {
  Module.glimHost.fontMetrics(UTF8ToString(font), metrics);
});
EM_JS(void, glim_js_draw_text, (const char* font, double scaleX, const uint32_t* codes, const int32_t* xs, int count,
                                int baseline, int left, int top, int width, int height, uint8_t* mask), {
  Module.glimHost.drawText(UTF8ToString(font), scaleX, codes, xs, count, baseline, left, top, width, height, mask);
});

namespace web {
namespace {

// The coverage mask of one run: the area a pass repaints, at most a large window's.
constexpr int64_t kMaxMaskBytes = int64_t{64} << 20;

// Encodes a character as one to three UTF-8 bytes, chosen by range; for example 0xE9 is below
// 0x800, so it becomes 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
std::string UnicodeToUtf8(uint32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Builds a CSS font shorthand: an italic face of weight 700 named Arial at 100 pixels gives italic
// bold 100px "Arial", sans-serif, so the browser falls back to sans-serif when the face is
// missing.
std::string FontText(const glim::LogicalFont& d, int32_t emPixels) {
  std::string text = d.italic ? "italic " : "";
  text += d.weight >= 600 ? "bold " : "";
  return text + std::to_string(emPixels) + "px " + CssFamily(d.faceName) + ", sans-serif";
}

struct Metrics {
  int32_t ascent = 0, descent = 0, averageWidth = 0;  // 1/64 pixels
};

Metrics Measure(const std::string& font) {
  // Values stay 0 when the page writes nothing, and CreateFont then treats the cell as unusable.
  int32_t values[3] = {0, 0, 0};
  glim_js_font_metrics(font.c_str(), values);
  return Metrics{values[0], values[1], values[2]};
}

class BrowserFont : public glim::SystemFont {
 public:
  BrowserFont(std::string font, double scaleX, int32_t averageWidth)
      : font_(std::move(font)), scaleX_(scaleX), averageWidth_(averageWidth) {}

  int32_t AverageCharWidth() const override { return averageWidth_; }

  void DrawCodes(const glim::TextTarget& target, const glim::SPoint& origin, const glim::TextRunOutput& run,
                 uint32_t colour) override {
    const glim::RenderSurface* surface = target.surface;
    // Nothing is drawn without a surface, pixels, codes, advances or a set clip.
    if (!surface || !surface->pixels || !run.codes || !run.advances || glim::RectIsUnset(target.clip)) return;
    glim::SRect clip{std::max(target.clip.xmin, 0), std::min(target.clip.xmax, surface->width),
                     std::max(target.clip.ymin, 0), std::min(target.clip.ymax, surface->height)};
    // The clip has been clamped to the surface first, so an empty result here draws nothing.
    if (clip.xmin >= clip.xmax || clip.ymin >= clip.ymax) return;
    std::vector<uint32_t> codes;
    std::vector<int32_t> xs;
    // Wide runs hold two bytes per code, so count is the smaller of the advances and the whole
    // codes: 7 bytes of wide codes with 5 advances give 3.
    int32_t step = run.wideCodes ? 2 : 1;
    int32_t count = std::min(run.advanceCount, run.byteCount / step);
    // The pen is 64-bit so summing advances cannot overflow. Characters whose pen leaves half the
    // int32 range are skipped, as are zero and control characters, but their advances still move
    // the pen.
    int64_t pen = origin.x;
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* code = run.codes + i * step;
      uint32_t c = run.wideCodes ? glim::WideCodeToUnicode(code) : glim::CodePageToUnicode(code[0]);
      if (c != 0 && !glim::IsControlCharacter(c) && pen > INT32_MIN / 2 && pen < INT32_MAX / 2) {
        codes.push_back(c);
        xs.push_back(static_cast<int32_t>(pen));
      }
      pen += run.advances[i];
    }
    if (codes.empty()) return;
    int32_t width = clip.xmax - clip.xmin, height = clip.ymax - clip.ymin;
    // The mask takes one coverage byte per clip pixel; an area above kMaxMaskBytes draws nothing.
    if (int64_t{width} * height > kMaxMaskBytes) return;
    std::vector<uint8_t> mask(static_cast<size_t>(width) * static_cast<size_t>(height));
    glim_js_draw_text(font_.c_str(), scaleX_, codes.data(), xs.data(), static_cast<int>(codes.size()), origin.y,
                      clip.xmin, clip.ymin, width, height, mask.data());
    glim::PixelOutput out;
    glim::PixelOutputBegin(&out, *surface);
    out.colourReduction = glim::kReduceNone;  // palette surfaces: the nearest entry
    // The low three bytes of colour, lowest first, fill the ink's first three fields; the top byte
    // is dropped.
    glim::RgbColour ink{static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                        static_cast<uint8_t>(colour >> 16), 0};
    for (int32_t y = 0; y < height; ++y) {
      glim::PixelOutputBeginRow(&out, clip.ymin + y);
      const uint8_t* row = mask.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
      // Runs of covered pixels only: uncovered pixels keep what the surface holds.
      for (int32_t x = 0; x < width;) {
        if (row[x] == 0) { ++x; continue; }
        int32_t end = x;
        while (end < width && row[end] != 0) ++end;
        // Each maximal run of nonzero coverage is blended in one call, stepping 1 byte through the
        // mask row.
        glim::BlendCoverageRun(&out, *surface, clip.xmin + x, clip.xmin + end, row + x, 1, ink);
        x = end;
      }
    }
  }

 private:
  std::string font_;
  double scaleX_;
  int32_t averageWidth_;
};

}  // namespace

std::string CssFamily(const char* faceName) {
  std::string quoted = "\"";
  // Reads at most kFaceNameBytes bytes or up to the first zero byte, mapping each byte through the
  // code page. Zero and control characters are dropped and quotes and backslashes are escaped, so
  // the name a"b yields "a\"b" with its surrounding quotes.
  for (size_t i = 0; i < static_cast<size_t>(glim::LogicalFont::kFaceNameBytes) && faceName[i]; ++i) {
    uint32_t c = glim::CodePageToUnicode(static_cast<uint8_t>(faceName[i]));
    if (c == 0 || glim::IsControlCharacter(c)) continue;
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += UnicodeToUtf8(c);
  }
  return quoted + "\"";
}

bool BrowserFontService::FamilyInstalled(const char* faceName) {
  // A null or empty name is never reported as installed.
  if (!faceName || !faceName[0]) return false;
  return glim_js_font_available(CssFamily(faceName).c_str()) != 0;
}

std::unique_ptr<glim::SystemFont> BrowserFontService::CreateFont(const glim::LogicalFont& d) {
  // A negative height is the em size itself, zero keeps the default, and a positive height is a
  // cell height.
  int64_t em = kDefaultEmPixels;
  if (d.height < 0) {
    em = -int64_t{d.height};
  } else if (d.height > 0) {
    Metrics reference = Measure(FontText(d, 100));
    int64_t cell = int64_t{reference.ascent} + reference.descent;  // 1/64 pixels at em 100
    if (cell <= 0) return nullptr;
    // Scales the asked cell by the measured cell at em 100, rounded to nearest: height 20 with a
    // cell of 7360 (115 pixels) gives (128000 + 3680) / 7360 = 17.
    em = (int64_t{d.height} * 100 * 64 + cell / 2) / cell;
  }
  // Both the derived em and a negated height are bounded here, which keeps the int32 cast below
  // valid.
  if (em <= 0 || em > kMaxEmPixels) return nullptr;
  std::string font = FontText(d, static_cast<int32_t>(em));
  Metrics metrics = Measure(font);
  double scaleX = 1.0;
  // Rounds 1/64 pixels to whole pixels: 455 gives (455 + 32) / 64 = 7.
  int32_t average = (metrics.averageWidth + 32) / 64;
  if (d.width > 0 && metrics.averageWidth > 0) {
    // Stretches the glyphs so the measured mean advance becomes the asked width: width 10 over 448
    // (7 pixels) gives 10 * 64 / 448 ≈ 1.43, and the asked width becomes the reported average.
    scaleX = d.width * 64.0 / metrics.averageWidth;
    if (scaleX > kMaxEmPixels) return nullptr;
    average = d.width;
  }
  // With nothrow new, a failed allocation yields an empty pointer, like the other failures here.
  return std::unique_ptr<glim::SystemFont>(new (std::nothrow) BrowserFont(std::move(font), scaleX, average));
}

}  // namespace web
