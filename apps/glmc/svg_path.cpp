/*
 * Parses SVG path data into sub-paths of line, quadratic, cubic and arc segments in one
 * left-to-right pass. ParseSvgPath builds a PathParser, whose Parse reads a command letter, then
 * lets Command repeat Group for as long as another number follows. Each group turns its numbers
 * into points, made absolute against the current point, and appends a segment through Add. MoveTo,
 * Close and Flush decide where one sub-path ends and the next begins. Any malformed input throws
 * PathSyntaxError carrying the 1-based character position.
 */
#include "glmc/svg_path.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

namespace glmc {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool StartsNumber(char c) {
  return IsDigit(c) || c == '+' || c == '-' || c == '.';
}

// Numbers of coordinate groups per command letter (upper case).
int GroupSize(char command) {
  switch (command) {
    case 'M':
    case 'L':
    case 'T': return 2;
    case 'H':
    case 'V': return 1;
    case 'S':
    case 'Q': return 4;
    case 'C': return 6;
    case 'A': return 7;
    case 'Z': return 0;
    default: return -1;
  }
}

// Printable ASCII is shown in quotes; anything else is shown as hex, so a tab reads 0x09 in the
// error message.
std::string Quoted(char c) {
  if (c >= 0x20 && c < 0x7F) return std::string("'") + c + "'";
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned char>(c));
  return text;
}

// The arc from `from` to `to` in SVG's endpoint form, turned into its centre form
// (the conversion of the SVG implementation notes). Returns nothing for an arc that degenerates
// into a straight line (a zero radius).
std::optional<ArcGeometry> ArcFromEndpoints(Point from, double rx, double ry, double degrees,
                                            bool largeArc, bool sweepPositive, Point to) {
  // Worked case: from (0,0) to (2,0) with rx = ry = 1 and no rotation gives x1 = -1, y1 = 0,
  // lambda = 1, num = 0 and so coef = 0. The centre is (1,0), the start angle is pi and the end
  // angle is 0, so the sweep is -pi, or +pi when sweepPositive.
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx == 0 || ry == 0) return std::nullopt;
  double phi = degrees * std::numbers::pi / 180;
  double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
  double hx = (from.x - to.x) / 2, hy = (from.y - to.y) / 2;
  double x1 = cosPhi * hx + sinPhi * hy;  // the start point in the ellipse's own axes
  double y1 = -sinPhi * hx + cosPhi * hy;
  double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  // For example, rx = ry = 0.5 over the same end points gives lambda = 4, so both radii double to
  // 1.
  if (lambda > 1) {  // radii too small to span the end points: grow them just enough
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // max(0, ...) keeps rounding from producing a negative under the root once the radii have just
  // been grown. The sign selects which of the two candidate centres is used.
  double coef = std::sqrt(std::max(0.0, num / den)) * (largeArc != sweepPositive ? 1 : -1);
  double cx1 = coef * rx * y1 / ry, cy1 = -coef * ry * x1 / rx;
  ArcGeometry arc;
  arc.center = {cosPhi * cx1 - sinPhi * cy1 + (from.x + to.x) / 2,
                sinPhi * cx1 + cosPhi * cy1 + (from.y + to.y) / 2};
  arc.rx = rx;
  arc.ry = ry;
  arc.rotation = phi;
  arc.startAngle = std::atan2((y1 - cy1) / ry, (x1 - cx1) / rx);
  double endAngle = std::atan2((-y1 - cy1) / ry, (-x1 - cx1) / rx);
  double sweep = endAngle - arc.startAngle;
  // atan2 gives a difference in (-2pi, 2pi); one turn is added or removed so that the sign of the
  // sweep matches the sweep flag.
  if (sweepPositive && sweep < 0) sweep += 2 * std::numbers::pi;
  if (!sweepPositive && sweep > 0) sweep -= 2 * std::numbers::pi;
  arc.sweep = sweep;
  return arc;
}

class PathParser {
 public:
  explicit PathParser(std::string_view data) : data_(data) {}

  std::vector<SubPath> Parse() {
    SkipSpace();
    if (AtEnd()) throw PathSyntaxError(1, "the path is empty");
    char first = data_[pos_];
    if (first != 'M' && first != 'm')
      Fail("the path must start with a move (M or m), found " + Quoted(first));
    while (true) {
      SkipSpace();
      if (AtEnd()) break;
      // A lower-case letter is the relative form: 'm' becomes 'M' with relative true.
      char letter = data_[pos_];
      char command = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
      if (GroupSize(command) < 0) {
        if (StartsNumber(letter)) Fail("a number where a command is expected");
        Fail("unknown command " + Quoted(letter));
      }
      ++pos_;
      Command(command, letter != command);
    }
    Flush();
    return std::move(subPaths_);
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    // Both the stored position and the message use pos_ + 1, so the first character is 1.
    throw PathSyntaxError(pos_ + 1, what + " at character " + std::to_string(pos_ + 1));
  }
  bool AtEnd() const { return pos_ >= data_.size(); }
  void SkipSpace() {
    while (!AtEnd() && IsSpace(data_[pos_])) ++pos_;
  }
  void SkipSeparator() {
    SkipSpace();
    if (!AtEnd() && data_[pos_] == ',') {
      ++pos_;
      SkipSpace();
    }
  }
  // True when another coordinate group follows (implicit repeat of the command).
  bool NumberFollows() {
    SkipSeparator();
    return !AtEnd() && StartsNumber(data_[pos_]);
  }

  // sign? (digits ('.' digits?)? | '.' digits) (('e'|'E') sign? digits)?
  double Number(char command) {
    SkipSeparator();
    size_t start = pos_;
    size_t p = pos_;
    if (p < data_.size() && (data_[p] == '+' || data_[p] == '-')) ++p;
    size_t digits = 0;
    while (p < data_.size() && IsDigit(data_[p])) ++p, ++digits;
    if (p < data_.size() && data_[p] == '.') {
      ++p;
      while (p < data_.size() && IsDigit(data_[p])) ++p, ++digits;
    }
    if (digits == 0) {
      std::string found = AtEnd() ? "the end of the path" : Quoted(data_[pos_]);
      Fail(std::string("expected a number for '") + command + "', found " + found);
    }
    // The exponent is consumed only when digits follow it; otherwise the 'e' is left as the next
    // character.
    if (p < data_.size() && (data_[p] == 'e' || data_[p] == 'E')) {
      size_t q = p + 1;
      if (q < data_.size() && (data_[q] == '+' || data_[q] == '-')) ++q;
      if (q < data_.size() && IsDigit(data_[q])) {
        while (q < data_.size() && IsDigit(data_[q])) ++q;
        p = q;
      }
    }
    // A leading '+' is skipped because std::from_chars rejects it.
    const char* begin = data_.data() + start + (data_[start] == '+' ? 1 : 0);
    double value = 0;
    auto [end, error] = std::from_chars(begin, data_.data() + p, value);
    // An overflowing exponent such as 1e999 fails here rather than yielding infinity.
    if (error != std::errc() || end != data_.data() + p || !std::isfinite(value))
      Fail("the number is out of range");
    pos_ = p;
    return value;
  }

  bool Flag() {
    SkipSeparator();
    if (AtEnd() || (data_[pos_] != '0' && data_[pos_] != '1'))
      Fail("expected an arc flag (0 or 1)");
    return data_[pos_++] == '1';
  }

  Point Coordinates(char command, bool relative) {
    double x = Number(command);
    double y = Number(command);
    return relative ? Point{current_.x + x, current_.y + y} : Point{x, y};
  }

  void Command(char command, bool relative) {
    // Z takes no numbers, so it is never repeated.
    if (command == 'Z') {
      Close();
      return;
    }
    do {
      Group(command, relative);
      // The relative flag is kept, so "m 1 1 2 2" draws a relative line to (3,3).
      if (command == 'M') command = 'L';  // further pairs after a move are line-tos
    } while (NumberFollows());
  }

  void Group(char command, bool relative) {
    // These stay empty for every command but C, S, Q and T, so the assignment at the end clears
    // the reflection for any other command.
    std::optional<Point> cubicControl, quadControl;  // for the reflections of the next S or T
    switch (command) {
      case 'M': MoveTo(Coordinates('M', relative)); break;
      case 'L': LineTo(Coordinates('L', relative)); break;
      case 'H': {
        double x = Number('H');
        LineTo({relative ? current_.x + x : x, current_.y});
        break;
      }
      case 'V': {
        double y = Number('V');
        LineTo({current_.x, relative ? current_.y + y : y});
        break;
      }
      case 'C':
      case 'S': {
        // For S, the first control point is the reflection of the previous cubic's second control
        // point; only two points are read from the text.
        Point c1 = command == 'S' ? Reflect(lastCubicControl_) : Coordinates('C', relative);
        Point c2 = Coordinates(command, relative);
        Point to = Coordinates(command, relative);
        Add({SegmentKind::Cubic, c1, c2, to, {}});
        cubicControl = c2;
        break;
      }
      case 'Q': {
        Point c = Coordinates('Q', relative);
        Point to = Coordinates('Q', relative);
        Add({SegmentKind::Quadratic, c, {}, to, {}});
        quadControl = c;
        break;
      }
      case 'T': {
        Point c = Reflect(lastQuadControl_);
        Point to = Coordinates('T', relative);
        Add({SegmentKind::Quadratic, c, {}, to, {}});
        quadControl = c;
        break;
      }
      case 'A': Arc(relative); break;
    }
    lastCubicControl_ = cubicControl;
    lastQuadControl_ = quadControl;
  }

  void Arc(bool relative) {
    double rx = Number('A');
    double ry = Number('A');
    double rotation = Number('A');
    bool largeArc = Flag();
    bool sweep = Flag();
    Point to = Coordinates('A', relative);
    // An arc to its own start adds nothing, and because Group still runs afterwards, the stored
    // reflections are cleared.
    if (to == current_) return;  // an arc to its own start is no arc
    std::optional<ArcGeometry> arc =
        ArcFromEndpoints(current_, rx, ry, rotation, largeArc, sweep, to);
    // A zero radius turns the arc into a straight line to the same end point.
    if (!arc) {
      LineTo(to);
      return;
    }
    PathSegment segment;
    segment.kind = SegmentKind::Arc;
    segment.arc = *arc;
    segment.to = to;
    Add(segment);
  }

  Point Reflect(const std::optional<Point>& control) const {
    // Without a previous control point, the current point itself is used. With current (10,10) and
    // control (8,6), the reflection is (12,14).
    if (!control) return current_;
    return {2 * current_.x - control->x, 2 * current_.y - control->y};
  }

  void MoveTo(Point p) {
    afterClose_ = false;
    // Flush runs first, so the previous sub-path is kept under its own start.
    Flush();
    open_ = SubPath{};
    open_.start = p;
    current_ = p;
  }
  void LineTo(Point p) { Add({SegmentKind::Line, {}, {}, p, {}}); }

  void Add(const PathSegment& segment) {
    if (afterClose_) {  // drawing after Z without a move: a new sub-path from the old start
      afterClose_ = false;
      // Close set current_ to the closed sub-path's start, so the new sub-path begins there.
      MoveTo(current_);
    }
    open_.segments.push_back(segment);
    current_ = segment.to;
  }

  void Close() {
    if (afterClose_) return;  // "Z Z" closes nothing new
    // The closing line is added only when the pen is away from the start. As a result, "M 5 5 Z"
    // leaves an empty sub-path, and Flush then drops it.
    if (current_ != open_.start)
      open_.segments.push_back({SegmentKind::Line, {}, {}, open_.start, {}});
    open_.closed = true;
    current_ = open_.start;
    Flush();
    afterClose_ = true;
    lastCubicControl_.reset();
    lastQuadControl_.reset();
  }

  // Keeps the open sub-path if it has any segment.
  void Flush() {
    // Empty sub-paths, such as a lone move, never reach the result. The new start is the current
    // point, which MoveTo then overwrites.
    if (!open_.segments.empty()) subPaths_.push_back(std::move(open_));
    open_ = SubPath{};
    open_.start = current_;
  }

  // This is a view that is not owned: the text must outlive the parser, which ParseSvgPath
  // guarantees by using a temporary.
  std::string_view data_;
  size_t pos_ = 0;
  Point current_;
  SubPath open_;
  // This is set by Close until the next move or segment. It makes a second Z a no-op and makes
  // drawing after Z begin a new sub-path.
  bool afterClose_ = false;
  std::optional<Point> lastCubicControl_;
  std::optional<Point> lastQuadControl_;
  std::vector<SubPath> subPaths_;
};

}  // namespace

// This throws PathSyntaxError for empty or malformed data.
std::vector<SubPath> ParseSvgPath(std::string_view data) {
  return PathParser(data).Parse();
}

}  // namespace glmc
