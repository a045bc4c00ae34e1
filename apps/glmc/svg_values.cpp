/*
 * Parses SVG attribute and style values from text into numbers, lengths, affine maps, paints,
 * viewBoxes and style declarations. NumberCursor reads every number: it takes one finite value
 * with std::from_chars and keeps its position when that fails. Each parser then decides by what
 * follows (a separator, the end, a parenthesis) whether the text fits. Transform functions are
 * combined by Multiply into one Affine, and preserveAspectRatio becomes one scale and offset. A
 * failure returns an empty optional; for paints it also leaves a message in *error.
 */
#include "glmc/svg_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "base/ascii.h"
#include "glmc/css_colour.h"

namespace glmc {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// ASCII lower casing keeps the length, so a position found in the lowered copy holds in the
// original.
std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = glim::LowerAscii(c);
  return out;
}

// Reads numbers one after another, as SVG lists and transform arguments write them.
class NumberCursor {
 public:
  explicit NumberCursor(std::string_view text) : text_(text) {}

  // Skips white space and at most one comma.
  void SkipSeparator() {
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == ',') {
      ++pos_;
      SkipSpace();
    }
  }
  void SkipSpace() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
  }
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  void Advance() { ++pos_; }
  size_t Position() const { return pos_; }

  // from_chars reads a '-' but not a '+', hence the skip. "1e999" fails as out of range, and "inf"
  // or "nan" fail isfinite, so only finite values pass. On failure the position returns to the
  // number's start.
  std::optional<double> Number() {
    size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '+') ++pos_;  // from_chars takes no '+'
    double value = 0;
    auto [ptr, ec] = std::from_chars(text_.data() + pos_, text_.data() + text_.size(), value);
    if (ec != std::errc() || !std::isfinite(value)) {
      pos_ = start;
      return std::nullopt;
    }
    pos_ = static_cast<size_t>(ptr - text_.data());
    return value;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

Affine Translate(double x, double y) {
  return {1, 0, 0, 1, x, y};
}
Affine Scale(double x, double y) {
  return {x, 0, 0, y, 0, 0};
}

// One transform function by name and arguments; nothing when the count does not fit.
std::optional<Affine> TransformFunction(const std::string& name, const std::vector<double>& v) {
  // Names arrive lower-cased, so "skewX" matches "skewx". Skew angles are degrees: skewX(45) puts
  // tan 45° = 1 in c.
  size_t n = v.size();
  constexpr double kDegree = std::numbers::pi / 180;
  if (name == "matrix" && n == 6) return Affine{v[0], v[1], v[2], v[3], v[4], v[5]};
  if (name == "translate" && (n == 1 || n == 2)) return Translate(v[0], n == 2 ? v[1] : 0);
  if (name == "scale" && (n == 1 || n == 2)) return Scale(v[0], n == 2 ? v[1] : v[0]);
  if (name == "rotate" && (n == 1 || n == 3)) {
    // SVG turns positive angles clockwise on screen, as the source's Rotation does.
    Affine turn = Rotation(v[0]);
    if (n == 1) return turn;
    // Rotation about (cx, cy): move the centre to the origin, turn, then move back. The rightmost
    // factor acts first.
    return Multiply(Translate(v[1], v[2]), Multiply(turn, Translate(-v[1], -v[2])));
  }
  if (name == "skewx" && n == 1) return Affine{1, 0, std::tan(v[0] * kDegree), 1, 0, 0};
  if (name == "skewy" && n == 1) return Affine{1, std::tan(v[0] * kDegree), 0, 1, 0, 0};
  return std::nullopt;
}

}  // namespace

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Separators may be absent because Number starts at the next sign: "10,20 30-5" gives 10, 20, 30,
// -5. Two commas in a row make Number fail and refuse the list. Empty text gives an empty list.
std::optional<std::vector<double>> ParseNumberList(std::string_view text) {
  NumberCursor cursor(text);
  std::vector<double> numbers;
  cursor.SkipSpace();
  while (!cursor.AtEnd()) {
    std::optional<double> v = cursor.Number();
    if (!v) return std::nullopt;
    numbers.push_back(*v);
    cursor.SkipSeparator();
  }
  return numbers;
}

// The whole trimmed text must be one number, so "12px" fails. A '%' is refused when `percent` is
// not given, and `percent` is written only on success.
std::optional<double> ParseNumber(std::string_view text, bool* percent) {
  text = Trimmed(text);
  bool isPercent = !text.empty() && text.back() == '%';
  if (isPercent) {
    if (!percent) return std::nullopt;
    text.remove_suffix(1);
  }
  NumberCursor cursor(text);
  std::optional<double> v = cursor.Number();
  if (!v || !cursor.AtEnd()) return std::nullopt;
  if (percent) *percent = isPercent;
  return v;
}

// Only the last two characters, lower-cased, are looked for as a unit: "2IN" is 2 * 96 = 192, and
// "50%" with a base of 300 is 150. Any other suffix stays in the text and makes the number fail.
std::optional<double> ParseLength(std::string_view text, double percentBase) {
  text = Trimmed(text);
  static const std::pair<const char*, double> kUnits[] = {
      {"px", 1},        {"pt", 96.0 / 72}, {"pc", 16},         {"mm", 96 / 25.4},
      {"cm", 96 / 2.54}, {"in", 96},       {"em", 16},         {"ex", 8},
  };
  double factor = 1;
  if (!text.empty() && text.back() == '%') {
    factor = percentBase / 100;
    text.remove_suffix(1);
  } else if (text.size() >= 2) {
    std::string unit = LowerCase(text.substr(text.size() - 2));
    for (const auto& [name, perUnit] : kUnits)
      if (unit == name) {
        factor = perUnit;
        text.remove_suffix(2);
      }
  }
  NumberCursor cursor(text);
  std::optional<double> v = cursor.Number();
  if (!v || !cursor.AtEnd()) return std::nullopt;
  return *v * factor;
}

// Each function is letters, optional space, '(' and numbers up to ')'. Each step is multiplied on
// the right of the result so far, so in "translate(10) scale(2)" the scale acts on a point first.
// A missing ')' leaves Peek at '\0', where Number fails and the list is refused.
std::optional<Affine> ParseTransformList(std::string_view text) {
  NumberCursor cursor(text);
  Affine result;
  cursor.SkipSpace();
  while (!cursor.AtEnd()) {
    std::string name;
    while (!cursor.AtEnd() && std::isalpha(static_cast<unsigned char>(cursor.Peek()))) {
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(cursor.Peek())));
      cursor.Advance();
    }
    cursor.SkipSpace();
    if (name.empty() || cursor.Peek() != '(') return std::nullopt;
    cursor.Advance();
    std::vector<double> args;
    cursor.SkipSpace();
    while (cursor.Peek() != ')') {
      std::optional<double> v = cursor.Number();
      if (!v) return std::nullopt;
      args.push_back(*v);
      cursor.SkipSeparator();
    }
    cursor.Advance();
    std::optional<Affine> step = TransformFunction(name, args);
    if (!step) return std::nullopt;
    result = Multiply(result, *step);
    cursor.SkipSeparator();
  }
  return result;
}

// M^T M is [[p r] [r q]], where p and q are the squared column lengths and r is their dot product.
// For scale(3, 1): p 9, q 1, r 0, mean 5, spread 4, result 3.
double LargestStretch(const Affine& m) {
  // The square root of the larger eigenvalue of M^T M.
  double p = m.a * m.a + m.b * m.b, q = m.c * m.c + m.d * m.d, r = m.a * m.c + m.b * m.d;
  double mean = (p + q) / 2, spread = std::sqrt((p - q) * (p - q) / 4 + r * r);
  return std::sqrt(mean + spread);
}

// Keywords are compared lower-cased, but the url target is cut from the original text, so ids keep
// their case. The url ends at the first ')'. Matching quotes are removed, and a target without a
// leading '#' is external. Text after ')' is parsed again and must not be a url; its kind and rgb
// become the fallback.
std::optional<SvgPaint> ParsePaint(std::string_view original, std::string* error) {
  std::string_view text = Trimmed(original);
  std::string lower = LowerCase(text);
  SvgPaint paint;
  if (lower == "none") return paint;
  if (lower == "currentcolor") {
    paint.kind = SvgPaint::Kind::CurrentColour;
    return paint;
  }
  if (lower.compare(0, 4, "url(") == 0) {
    size_t close = text.find(')');
    if (close == std::string_view::npos) {
      *error = "url( is not closed";
      return std::nullopt;
    }
    std::string_view target = Trimmed(text.substr(4, close - 4));
    if (target.size() >= 2 && (target.front() == '"' || target.front() == '\'') &&
        target.back() == target.front())
      target = target.substr(1, target.size() - 2);
    paint.kind = SvgPaint::Kind::Reference;
    if (target.empty() || target.front() != '#')
      paint.external = true;
    else
      paint.id = std::string(target.substr(1));
    std::string_view rest = Trimmed(text.substr(close + 1));
    if (!rest.empty()) {
      std::optional<SvgPaint> fallback = ParsePaint(rest, error);
      if (!fallback || fallback->kind == SvgPaint::Kind::Reference) {
        *error = "the fallback after url() is not a colour or none";
        return std::nullopt;
      }
      paint.fallback = std::pair{fallback->kind, fallback->rgb};
    }
    return paint;
  }
  std::optional<CssColour> colour = ParseCssColour(text, error);
  if (!colour) return std::nullopt;
  paint.kind = SvgPaint::Kind::Colour;
  paint.rgb = colour->rgb;
  paint.alpha = colour->alpha;
  return paint;
}

// Width and height must be positive because ViewBoxTransform divides by them.
std::optional<ViewBox> ParseViewBox(std::string_view text) {
  std::optional<std::vector<double>> v = ParseNumberList(text);
  if (!v || v->size() != 4 || (*v)[2] <= 0 || (*v)[3] <= 0) return std::nullopt;
  return ViewBox{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
}

// The value is split into lower-cased words, with a space appended so the last word is kept. After
// an optional "defer", at most an align and a mode may remain. "none" scales each axis on its own
// and never reports slicing.
std::optional<Affine> ViewBoxTransform(const ViewBox& box, double width, double height,
                                       std::string_view preserveAspectRatio, bool* slices) {
  std::vector<std::string> words;
  {
    std::string word;
    for (char c : std::string(Trimmed(preserveAspectRatio)) + " ") {
      if (IsSpace(c)) {
        if (!word.empty()) words.push_back(LowerCase(word));
        word.clear();
      } else {
        word += c;
      }
    }
  }
  if (!words.empty() && words[0] == "defer") words.erase(words.begin());
  std::string align = words.empty() ? "xmidymid" : words[0];
  std::string mode = words.size() > 1 ? words[1] : "meet";
  if (words.size() > 2 || (mode != "meet" && mode != "slice")) return std::nullopt;
  double sx = width / box.width, sy = height / box.height;
  *slices = false;
  if (align == "none") return Affine{sx, 0, 0, sy, -box.x * sx, -box.y * sy};
  // The align is eight letters, with 'x' at 0 and 'y' at 4, as in "xmaxymin".
  if (align.size() != 8 || align[0] != 'x' || align[4] != 'y') return std::nullopt;
  // Where the box goes within the spare room on each axis: min 0, mid 1/2, max 1.
  auto place = [](std::string_view part) -> std::optional<double> {
    if (part == "min") return 0.0;
    if (part == "mid") return 0.5;
    if (part == "max") return 1.0;
    return std::nullopt;
  };
  std::optional<double> px = place(std::string_view(align).substr(1, 3));
  std::optional<double> py = place(std::string_view(align).substr(5, 3));
  if (!px || !py) return std::nullopt;
  // Meet takes the smaller scale and slice the larger, and the place factors share out the spare
  // room. Example: box 0 0 100 50 into 200 by 200, xMidYMid meet, gives s 2, tx 0 and ty (200 -
  // 100) * 0.5 = 50. With slice it gives s 4 and tx -100, and slices is true.
  double s = mode == "meet" ? std::min(sx, sy) : std::max(sx, sy);
  *slices = mode == "slice" && sx != sy;
  double tx = -box.x * s + (width - box.width * s) * *px;
  double ty = -box.y * s + (height - box.height * s) * *py;
  return Affine{s, 0, 0, s, tx, ty};
}

// The text is cut at every ';', then each piece at its first ':'. Pieces without a colon or
// without a name are skipped. "!important" is found in a lower-cased copy of the same length and
// cut off. Repeated names all stay, in order.
std::vector<std::pair<std::string, std::string>> ParseStyleDeclarations(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> declarations;
  while (!text.empty()) {
    size_t end = text.find(';');
    std::string_view declaration = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name = LowerCase(Trimmed(declaration.substr(0, colon)));
    std::string_view value = Trimmed(declaration.substr(colon + 1));
    size_t important = LowerCase(value).find("!important");
    if (important != std::string::npos) value = Trimmed(value.substr(0, important));
    if (!name.empty()) declarations.emplace_back(name, std::string(value));
  }
  return declarations;
}

}  // namespace glmc
