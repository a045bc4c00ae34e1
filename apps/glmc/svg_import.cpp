/*
 * Turns SVG text into an SvgDrawing: parts holding shape paths, each with a FillSpec and a
 * LineSpec in stage coordinates, plus warnings for whatever is drawn differently or left out.
 * ImportSvg builds an Importer, whose constructor parses the XML with pugixml, and calls Run once;
 * Run moves the drawing out, so it cannot be called again. Run indexes ids, then walks elements
 * depth-first, handing each one a copied Context that holds the current transform, the inherited
 * Style and the depth. Shapes become path data, their arcs are replaced by quadratics, they are
 * moved to the stage and split into nonzero fill layers, and their paints become solid or gradient
 * fills. Finally each part is checked for strokes that show over fills drawn after them.
 */
#include "glmc/svg_import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include <pugixml.hpp>

#include "glmc/css_colour.h"
#include "glmc/curve_approx.h"
#include "glmc/svg_fill_rule.h"
#include "glmc/svg_values.h"
#include "glmc/units.h"

namespace glmc {
namespace {

// Links of gradients to gradients (href) followed at the most.
constexpr int kMaxGradientChain = 16;
// Fill and line styles of one shape (shape.h).
constexpr size_t kMaxShapeStyles = 255;
// Point comparisons spent on telling whether strokes show over later fills, per part.
constexpr double kMaxStrokeComparisons = 5e7;
// Warnings listed per drawing; the rest are counted.
constexpr size_t kMaxWarnings = 50;

// How Walk treats an element: Group walks its children, Shape draws, Use follows its href, Silent
// draws nothing and says nothing, and Unsupported draws nothing but warns with the entry's `why`.
enum class ElementKind { Group, Shape, Use, Silent, Unsupported, Unknown };

struct ElementInfo {
  const char* name;
  ElementKind kind;
  const char* why;  // Unsupported: what the warning says
};

// Searched in order by FindElement. A name not listed here gets a warning in Walk, unless it
// contains a colon.
constexpr ElementInfo kElements[] = {
    {"svg", ElementKind::Group, nullptr},
    {"g", ElementKind::Group, nullptr},
    {"a", ElementKind::Group, nullptr},
    {"path", ElementKind::Shape, nullptr},
    {"rect", ElementKind::Shape, nullptr},
    {"circle", ElementKind::Shape, nullptr},
    {"ellipse", ElementKind::Shape, nullptr},
    {"line", ElementKind::Shape, nullptr},
    {"polyline", ElementKind::Shape, nullptr},
    {"polygon", ElementKind::Shape, nullptr},
    {"use", ElementKind::Use, nullptr},
    // Definitions and documentation draw nothing where they stand.
    {"defs", ElementKind::Silent, nullptr},
    {"symbol", ElementKind::Silent, nullptr},
    {"title", ElementKind::Silent, nullptr},
    {"desc", ElementKind::Silent, nullptr},
    {"metadata", ElementKind::Silent, nullptr},
    {"linearGradient", ElementKind::Silent, nullptr},
    {"radialGradient", ElementKind::Silent, nullptr},
    {"clipPath", ElementKind::Silent, nullptr},
    {"mask", ElementKind::Silent, nullptr},
    {"pattern", ElementKind::Silent, nullptr},
    {"marker", ElementKind::Silent, nullptr},
    {"filter", ElementKind::Silent, nullptr},
    {"text", ElementKind::Unsupported, "text is not imported; convert it to paths"},
    {"image", ElementKind::Unsupported, "images are not imported"},
    {"foreignObject", ElementKind::Unsupported, "foreign objects are not imported"},
    {"switch", ElementKind::Unsupported, "switch is not imported"},
    {"style", ElementKind::Unsupported,
     "style sheets are not applied; use presentation or style attributes"},
    {"script", ElementKind::Unsupported, "scripts are not run"},
    {"animate", ElementKind::Unsupported, "animation is not imported"},
    {"animateTransform", ElementKind::Unsupported, "animation is not imported"},
    {"animateMotion", ElementKind::Unsupported, "animation is not imported"},
    {"set", ElementKind::Unsupported, "animation is not imported"},
};

// Exact, case-sensitive match, so "G" or a prefixed "svg:g" finds nothing and yields null.
const ElementInfo* FindElement(std::string_view name) {
  for (const ElementInfo& info : kElements)
    if (name == info.name) return &info;
  return nullptr;
}

// Properties that children inherit.
struct Style {
  // Fill starts as opaque black and fill-rule as nonzero. Walk copies this struct from parent to
  // child and ApplyStyle overwrites only the properties an element sets, which is how inheritance
  // works here.
  SvgPaint fill{SvgPaint::Kind::Colour, glim::MakeRgba(0, 0, 0), 1, {}, {}, false};
  SvgPaint stroke;
  double fillOpacity = 1;
  double strokeOpacity = 1;
  bool evenOdd = false;
  // In the element's user units. DrawShape later scales it by the square root of the transform's
  // area factor.
  double strokeWidth = 1;
  std::string lineCap = "butt";
  std::string lineJoin = "miter";
  // Only read to decide warnings: dashes and markers are never drawn.
  bool dashed = false;
  bool markers = false;
  // The `color` property, which paints of kind CurrentColour take.
  glim::Rgba colour = glim::MakeRgba(0, 0, 0);
  // Inherited like the rest, so a child with visibility "visible" shows inside a hidden group.
  bool visible = true;
};

// ctm maps the element's user units to stage units, the coordinate system that RootTransform's
// viewBox map establishes. depth counts nesting levels, including those entered through <use>, and
// is checked against kMaxSvgDepth.
struct Context {
  Affine ctm;
  Style style;
  int depth = 0;
};

// PathBounds starts from infinities, so an empty path leaves xmin above xmax and gives negative
// sizes.
struct Bounds {
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  double Width() const { return xmax - xmin; }
  double Height() const { return ymax - ymin; }
};

// x' = a x + c y + tx, y' = b x + d y + ty, the same convention as Affine.
Point Apply(const Affine& m, Point p) {
  return {m.a * p.x + m.c * p.y + m.tx, m.b * p.x + m.d * p.y + m.ty};
}

// The area factor of the map. Zero means the map flattens the plane, and DrawShape then draws
// nothing.
double Determinant(const Affine& m) {
  return m.a * m.d - m.b * m.c;
}

// Arcs replaced by quadratics within `tolerance` (user units).
std::vector<SubPath> WithoutArcs(const std::vector<SubPath>& path, double tolerance) {
  // Each sub-path keeps its start and its closed flag. Lines, quadratics and cubics are copied as
  // they are, and each arc becomes the quadratic pieces AppendArcAsQuadratics produces for its end
  // point.
  std::vector<SubPath> out;
  for (const SubPath& sub : path) {
    SubPath copy{sub.start, {}, sub.closed};
    for (const PathSegment& s : sub.segments) {
      if (s.kind != SegmentKind::Arc) {
        copy.segments.push_back(s);
        continue;
      }
      std::vector<QuadraticPiece> pieces;
      AppendArcAsQuadratics(s.arc, s.to, tolerance, &pieces);
      for (const QuadraticPiece& piece : pieces) {
        PathSegment q;
        q.kind = SegmentKind::Quadratic;
        q.control1 = piece.control;
        q.to = piece.to;
        copy.segments.push_back(q);
      }
    }
    out.push_back(std::move(copy));
  }
  return out;
}

// Takes the path by value and maps every point in place, control points included, even on lines
// that do not use them.
std::vector<SubPath> Transformed(std::vector<SubPath> path, const Affine& m) {
  for (SubPath& sub : path) {
    sub.start = Apply(m, sub.start);
    for (PathSegment& s : sub.segments) {
      s.control1 = Apply(m, s.control1);
      s.control2 = Apply(m, s.control2);
      s.to = Apply(m, s.to);
    }
  }
  return path;
}

// The box of the path's points, curves sampled (no arcs).
Bounds PathBounds(const std::vector<SubPath>& path) {
  // Infinite starting values let the first point set all four edges.
  Bounds b{INFINITY, INFINITY, -INFINITY, -INFINITY};
  auto add = [&](Point p) {
    b.xmin = std::min(b.xmin, p.x);
    b.ymin = std::min(b.ymin, p.y);
    b.xmax = std::max(b.xmax, p.x);
    b.ymax = std::max(b.ymax, p.y);
  };
  for (const SubPath& sub : path) {
    Point at = sub.start;
    add(at);
    for (const PathSegment& s : sub.segments) {
      // Curves are sampled at t = 1/16 … 15/16 besides their end points, so a curve's extreme
      // lying between two samples may reach slightly beyond the box.
      for (int i = 1; s.kind != SegmentKind::Line && i < 16; ++i) {
        double t = i / 16.0, u = 1 - t;
        if (s.kind == SegmentKind::Quadratic)
          add({u * u * at.x + 2 * u * t * s.control1.x + t * t * s.to.x,
               u * u * at.y + 2 * u * t * s.control1.y + t * t * s.to.y});
        else
          add({u * u * u * at.x + 3 * u * u * t * s.control1.x + 3 * u * t * t * s.control2.x +
                   t * t * t * s.to.x,
               u * u * u * at.y + 3 * u * u * t * s.control1.y + 3 * u * t * t * s.control2.y +
                   t * t * t * s.to.y});
      }
      add(s.to);
      at = s.to;
    }
  }
  return b;
}

// Edges count as closed: boxes that merely touch overlap.
bool Overlap(const Bounds& a, const Bounds& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

// Seventeen significant digits read back to the same double, so shapes rebuilt as path text and
// parsed again keep their exact numbers. For example, 0.1 prints as "0.10000000000000001".
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// Stops beyond the record's eight: the inner stop whose loss changes the ramp least goes first.
void ReduceStops(std::vector<glim::GradientEntry>* stops) {
  // Channels 0 to 2 are the three low bytes of the colour; the byte above them is not compared.
  auto channel = [](glim::Rgba c, int i) { return double((c >> (8 * i)) & 0xFF); };
  // Each round removes one inner stop: the one whose colour lies closest to a straight blend of
  // its two neighbours at its ratio, measured by its worst channel. The end stops are never
  // removed. Example: ratios 0, 128 and 255 with black, grey (128,128,128) and white give t ≈
  // 0.502 and a blend of about 128, an error near 0, so the grey goes first. Ties keep the earlier
  // stop, because the comparison is strict.
  while (stops->size() > glim::kMaxGradientEntries) {
    size_t best = 1;
    double bestError = INFINITY;
    for (size_t i = 1; i + 1 < stops->size(); ++i) {
      const auto &p = (*stops)[i - 1], &s = (*stops)[i], &n = (*stops)[i + 1];
      double span = n.ratio - p.ratio;
      // Two stops at the same ratio make t 0, so the middle stop is compared with the previous
      // colour.
      double t = span > 0 ? (s.ratio - p.ratio) / span : 0;
      double error = 0;
      for (int k = 0; k < 3; ++k)
        error = std::max(error, std::fabs(channel(p.color, k) * (1 - t) +
                                          channel(n.color, k) * t - channel(s.color, k)));
      if (error < bestError) {
        bestError = error;
        best = i;
      }
    }
    stops->erase(stops->begin() + static_cast<std::ptrdiff_t>(best));
  }
}

// Walks the document and collects the paths of each part.
class Importer {
 public:
  // pugixml guesses the encoding. Line starts are collected before the result is checked, so the
  // error message can already give the line of the fault.
  Importer(std::string_view text, const SvgImportOptions& options) : options_(options) {
    pugi::xml_parse_result parsed =
        document_.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') lineStarts_.push_back(i + 1);
    if (!parsed)
      throw SvgError("line " + std::to_string(LineOf(size_t(parsed.offset))) +
                     ": not well-formed XML: " + parsed.description());
  }

  // Must run once, after construction. Ids are indexed before any walk because <use> and paint
  // references may name elements that come later in the document.
  SvgDrawing Run() {
    pugi::xml_node root = document_.document_element();
    if (std::string_view(root.name()) != "svg")
      throw SvgError("the document is not an SVG drawing (its root is <" +
                     std::string(root.name()) + ">)");
    IndexIds(root);
    Context context;
    context.ctm = RootTransform(root);
    ApplyStyle(root, &context.style);
    // Without splitting, one unnamed part takes every shape. DrawShape always writes into the last
    // part, so a part must exist before the first shape is drawn.
    if (!options_.splitGroups) drawing_.parts.push_back({});
    // An undisplayed root still yields its parts list, which holds one empty part when groups are
    // not split.
    if (!Displayed(root)) return std::move(drawing_);
    // Counts only the top-level children that can draw. For example, <defs>, <g id="a">, <path>
    // gives the parts "a" and "2".
    int number = 0;
    for (pugi::xml_node child : root.children()) {
      if (child.type() != pugi::node_element) continue;
      if (options_.splitGroups) {
        const ElementInfo* info = FindElement(child.name());
        if (!info || (info->kind != ElementKind::Group && info->kind != ElementKind::Shape &&
                      info->kind != ElementKind::Use)) {
          // Silent, unsupported and unknown children start no part. Walking them only warns, so no
          // shape is written before the first part exists.
          Walk(child, context);  // warns or stays silent, draws nothing
          continue;
        }
        ++number;
        std::string id = child.attribute("id").value();
        drawing_.parts.push_back({id.empty() ? std::to_string(number) : id, {}});
      }
      Walk(child, context);
    }
    // Runs after every shape is in place, because it compares each stroke with every fill that
    // comes after it.
    for (SvgPart& part : drawing_.parts) CheckStrokeOrder(part);
    if (unlisted_)
      drawing_.warnings.push_back("and " + std::to_string(unlisted_) + " more warnings");
    return std::move(drawing_);
  }

 private:
  // Elements by id, the first of each id in document order (an explicit stack: the document
  // may nest deeply).
  void IndexIds(pugi::xml_node root) {
    // Children are pushed in reverse, so they are popped in document order. The visit is preorder,
    // and emplace keeps the first element of each id.
    std::vector<pugi::xml_node> stack{root};
    while (!stack.empty()) {
      pugi::xml_node node = stack.back();
      stack.pop_back();
      if (const char* id = node.attribute("id").value(); *id) ids_.emplace(id, node);
      std::vector<pugi::xml_node> children;
      for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element) children.push_back(child);
      stack.insert(stack.end(), children.rbegin(), children.rend());
    }
  }

  size_t LineOf(size_t offset) const {
    return size_t(std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset) -
                  lineStarts_.begin());
  }

  std::string Label(pugi::xml_node node) const {
    // pugixml gives a negative offset when it does not know where the node is, and the label then
    // reads "line ?".
    ptrdiff_t offset = node.offset_debug();
    std::string label = (offset < 0 ? std::string("line ?") : "line " + std::to_string(LineOf(size_t(offset)))) +
                        ", <" + node.name();
    if (const char* id = node.attribute("id").value(); *id) label += " id=\"" + std::string(id) + "\"";
    return label + ">";
  }

  // Identical texts are kept once. The first kMaxWarnings distinct texts are listed, and later
  // distinct ones are only counted for Run's closing summary.
  void Warn(pugi::xml_node node, const std::string& message) {
    std::string text = Label(node) + ": " + message;
    if (!warned_.insert(text).second) return;
    if (drawing_.warnings.size() < kMaxWarnings)
      drawing_.warnings.push_back(text);
    else
      ++unlisted_;
  }
  // Once per drawing, at the first element it concerns.
  void WarnOnce(const std::string& key, pugi::xml_node node, const std::string& message) {
    // Deduplicates by key rather than by text, so the message appears at the first element it
    // concerns, even though later elements carry different labels.
    if (warnedKeys_.insert(key).second) Warn(node, message);
  }

  // A property from the style attribute, else from the presentation attribute.
  std::optional<std::string> Property(pugi::xml_node node, std::string_view name) const {
    // The style attribute wins over the presentation attribute; within it, the first declaration
    // of the name is taken. Only the presentation value is trimmed here.
    if (pugi::xml_attribute style = node.attribute("style"))
      for (const auto& [key, value] : ParseStyleDeclarations(style.value()))
        if (key == name) return value;
    if (pugi::xml_attribute attribute = node.attribute(std::string(name).c_str()))
      return std::string(Trimmed(attribute.value()));
    return std::nullopt;
  }

  // "inherit", an absent value or an unreadable one (which also warns) keeps `inherited`.
  // Percentages are divided by 100 and the result is clamped, so "50%" gives 0.5 and "1.5" gives
  // 1.
  double Opacity(pugi::xml_node node, const char* name, double inherited) {
    std::optional<std::string> text = Property(node, name);
    if (!text || *text == "inherit") return inherited;
    bool percent = false;
    std::optional<double> v = ParseNumber(*text, &percent);
    if (!v) {
      Warn(node, std::string("cannot read ") + name + " '" + *text + "'");
      return inherited;
    }
    return std::clamp(percent ? *v / 100 : *v, 0.0, 1.0);
  }

  // Absent, "inherit" or unreadable values leave `*paint` as it was, which is the inherited paint.
  void ReadPaint(pugi::xml_node node, const char* name, SvgPaint* paint) {
    std::optional<std::string> text = Property(node, name);
    if (!text || *text == "inherit") return;
    std::string error;
    if (std::optional<SvgPaint> parsed = ParsePaint(*text, &error))
      *paint = *parsed;
    else
      Warn(node, std::string(name) + " '" + *text + "': " + error);
  }

  // Changes `*s` in place. Walk passes a copy of the parent's style, so what stays unchanged is
  // inherited.
  void ApplyStyle(pugi::xml_node node, Style* s) {
    ReadPaint(node, "fill", &s->fill);
    ReadPaint(node, "stroke", &s->stroke);
    s->fillOpacity = Opacity(node, "fill-opacity", s->fillOpacity);
    s->strokeOpacity = Opacity(node, "stroke-opacity", s->strokeOpacity);
    // Any value other than "evenodd" selects nonzero.
    if (auto rule = Property(node, "fill-rule"); rule && *rule != "inherit") s->evenOdd = *rule == "evenodd";
    if (auto width = Property(node, "stroke-width"); width && *width != "inherit") {
      // A percentage stroke width refers to the normalised diagonal. Negative or unreadable widths
      // warn and keep the inherited width.
      std::optional<double> w = ParseLength(*width, Diagonal());
      if (w && *w >= 0)
        s->strokeWidth = *w;
      else
        Warn(node, "cannot read stroke-width '" + *width + "'");
    }
    if (auto cap = Property(node, "stroke-linecap"); cap && *cap != "inherit") s->lineCap = *cap;
    if (auto join = Property(node, "stroke-linejoin"); join && *join != "inherit") s->lineJoin = *join;
    if (auto dash = Property(node, "stroke-dasharray"); dash && *dash != "inherit")
      s->dashed = *dash != "none";
    // Each present property overwrites the flag, so the last of the four decides. For example,
    // marker-start "url(#m)" with marker-end "none" clears it.
    for (const char* marker : {"marker", "marker-start", "marker-mid", "marker-end"})
      if (auto m = Property(node, marker); m && *m != "inherit") s->markers = *m != "none";
    if (auto colour = Property(node, "color"); colour && *colour != "inherit") {
      std::string error;
      if (std::optional<CssColour> c = ParseCssColour(*colour, &error))
        s->colour = c->rgb;
      else
        Warn(node, "color '" + *colour + "': " + error);
    }
    // Any value other than "visible", such as "hidden" or "collapse", hides the element.
    if (auto visibility = Property(node, "visibility"); visibility && *visibility != "inherit")
      s->visible = *visibility == "visible";
  }

  // Properties that are not inherited and only affect how this element draws. False when the
  // element and its children draw nothing (display none, opacity 0).
  bool Displayed(pugi::xml_node node) {
    if (Property(node, "display") == "none") return false;
    double opacity = Opacity(node, "opacity", 1);
    if (opacity == 0) return false;
    if (opacity < 1) Warn(node, "opacity below 1 is not supported; drawn opaque");
    for (const char* effect : {"filter", "mask", "clip-path"})
      if (auto value = Property(node, effect); value && *value != "none")
        Warn(node, std::string(effect) + " is not supported; drawn without it");
    return true;
  }

  // Reads the attribute only, not the style attribute. A missing attribute gives `fallback`, and
  // an unreadable one warns and gives it too.
  double Length(pugi::xml_node node, const char* name, double percentBase, double fallback = 0) {
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) return fallback;
    std::optional<double> v = ParseLength(attribute.value(), percentBase);
    if (!v) {
      Warn(node, std::string("cannot read ") + name + " '" + attribute.value() + "'");
      return fallback;
    }
    return *v;
  }

  // SVG's normalised diagonal, sqrt((w² + h²) / 2), the base for percentages that have no
  // direction. For example, a 300 by 400 viewport gives 500 / √2 ≈ 353.6.
  double Diagonal() const {
    return std::hypot(viewport_.x, viewport_.y) / std::sqrt(2.0);
  }

  // The root's size and its viewBox map into it.
  Affine RootTransform(pugi::xml_node root) {
    std::optional<ViewBox> box;
    if (pugi::xml_attribute vb = root.attribute("viewBox")) {
      box = ParseViewBox(vb.value());
      if (!box) Warn(root, "cannot read viewBox '" + std::string(vb.value()) + "'");
    }
    // Percentages in the root's width and height refer to the viewBox size, or to 100 by 100 when
    // there is none.
    viewport_ = box ? Point{box->width, box->height} : Point{100, 100};
    double width = Length(root, "width", viewport_.x, box ? box->width : 0);
    double height = Length(root, "height", viewport_.y, box ? box->height : 0);
    // Without a readable viewBox the user units are the stage units. The viewport is then width by
    // height, and each of those is 0 when absent.
    if (!box) {
      viewport_ = {width, height};
      return {};
    }
    return ViewportTransform(root, *box, width, height);
  }

  // An unreadable preserveAspectRatio is tried again as an empty value, which the warning calls
  // xMidYMid meet.
  Affine ViewportTransform(pugi::xml_node node, const ViewBox& box, double width, double height) {
    bool slices = false;
    std::optional<Affine> map =
        ViewBoxTransform(box, width, height, node.attribute("preserveAspectRatio").value(), &slices);
    if (!map) {
      Warn(node, "cannot read preserveAspectRatio; xMidYMid meet is used");
      map = ViewBoxTransform(box, width, height, "", &slices);
    }
    if (slices) Warn(node, "slice is not clipped: the parts outside the viewport stay visible");
    return *map;
  }

  // visited_ counts every element entered, silent ones and each copy a <use> makes included.
  // Exceeding the limit or the depth throws and ends the import. Silent elements return here, so
  // gradients and symbols inside <defs> are reached only by id.
  void Walk(pugi::xml_node node, const Context& parent) {
    if (node.type() != pugi::node_element) return;
    if (++visited_ > kMaxSvgElements)
      throw SvgError("the drawing has more than " + std::to_string(kMaxSvgElements) +
                     " elements to draw (counting each copy a <use> makes)");
    if (parent.depth >= kMaxSvgDepth)
      throw SvgError(Label(node) + ": elements nest deeper than " + std::to_string(kMaxSvgDepth) +
                     " levels");
    std::string_view name = node.name();
    const ElementInfo* info = FindElement(name);
    if (!info) {
      // Elements of editors' own namespaces ("inkscape:...") carry nothing to draw.
      if (name.find(':') == std::string_view::npos) Warn(node, "unknown element; left out");
      return;
    }
    if (info->kind == ElementKind::Silent) return;
    if (info->kind == ElementKind::Unsupported) {
      Warn(node, info->why);
      return;
    }
    // Display is checked before the style and transform are read, so a hidden element's attributes
    // raise no warnings.
    if (!Displayed(node)) return;
    Context context = parent;
    context.depth = parent.depth + 1;
    ApplyStyle(node, &context.style);
    // The element's own transform applies before the inherited one. An unreadable transform warns
    // and the element is drawn without it.
    if (pugi::xml_attribute transform = node.attribute("transform")) {
      if (std::optional<Affine> t = ParseTransformList(transform.value()))
        context.ctm = Multiply(context.ctm, *t);
      else
        Warn(node, "cannot read transform '" + std::string(transform.value()) + "'; left out");
    }
    switch (info->kind) {
      case ElementKind::Group:
        // A nested <svg> places its viewport after its own transform.
        if (name == "svg") context.ctm = Multiply(context.ctm, NestedViewport(node));
        for (pugi::xml_node child : node.children()) Walk(child, context);
        break;
      case ElementKind::Use: Use(node, context); break;
      case ElementKind::Shape: DrawShape(node, context); break;
      default: break;
    }
  }

  // Places the viewport at x, y. With no viewBox it only translates. With one, width and height
  // default to the current viewport size and the viewBox is fitted into them.
  Affine NestedViewport(pugi::xml_node node) {
    WarnOnce("nested-svg", node, "nested viewports are not clipped");
    Affine place{1, 0, 0, 1, Length(node, "x", viewport_.x), Length(node, "y", viewport_.y)};
    std::optional<ViewBox> box = ParseViewBox(node.attribute("viewBox").value());
    if (!box) return place;
    double width = Length(node, "width", viewport_.x, viewport_.x);
    double height = Length(node, "height", viewport_.y, viewport_.y);
    return Multiply(place, ViewportTransform(node, *box, width, height));
  }

  // A plain href is preferred over xlink:href.
  pugi::xml_attribute Href(pugi::xml_node node) const {
    pugi::xml_attribute href = node.attribute("href");
    return href ? href : node.attribute("xlink:href");
  }

  // The element an href names in this document; warns about other files.
  pugi::xml_node Referenced(pugi::xml_node node) {
    pugi::xml_attribute href = Href(node);
    if (!href) return {};
    std::string_view target = Trimmed(href.value());
    if (target.empty() || target.front() != '#') {
      Warn(node, "'" + std::string(target) + "' is in another file; references are not followed");
      return {};
    }
    auto it = ids_.find(std::string(target.substr(1)));
    if (it == ids_.end()) {
      Warn(node, "no element with id '" + std::string(target.substr(1)) + "'");
      return {};
    }
    return it->second;
  }

  // Takes the context by value, so the target inherits the style of the <use> rather than that of
  // its own ancestors.
  void Use(pugi::xml_node node, Context context) {
    pugi::xml_node target = Referenced(node);
    if (!target) return;
    // useStack_ holds the targets being expanded. Meeting one again is a cycle and ends the import
    // instead of only warning.
    if (std::find(useStack_.begin(), useStack_.end(), target) != useStack_.end())
      throw SvgError(Label(node) + ": refers back to itself through '#" +
                     std::string(target.attribute("id").value()) + "'");
    // The x, y of the <use> apply after its own transform, which Walk has already multiplied in.
    context.ctm = Multiply(context.ctm, Affine{1, 0, 0, 1, Length(node, "x", viewport_.x),
                                               Length(node, "y", viewport_.y)});
    useStack_.push_back(target);
    // Symbols are Silent in Walk, so they draw only here, with their own display check, style and
    // viewBox fit. The width and height of the <use> default to the viewBox size.
    if (std::string_view(target.name()) == "symbol") {
      // A symbol draws like a group, fitted to the use's size when it has a viewBox.
      if (Displayed(target)) {
        Context inner = context;
        ++inner.depth;
        ApplyStyle(target, &inner.style);
        if (std::optional<ViewBox> box = ParseViewBox(target.attribute("viewBox").value()))
          inner.ctm = Multiply(inner.ctm, ViewportTransform(target, *box,
                                                            Length(node, "width", viewport_.x, box->width),
                                                            Length(node, "height", viewport_.y, box->height)));
        for (pugi::xml_node child : target.children()) Walk(child, inner);
      }
    } else {
      // Walk starts at the target itself, so a <use> of an element inside <defs> draws it despite
      // the silent ancestor.
      Walk(target, context);
    }
    useStack_.pop_back();
  }

  // The outline of a basic shape or path as path data, in user units; "" draws nothing.
  std::string ShapeData(pugi::xml_node node) {
    std::string_view name = node.name();
    double w = viewport_.x, h = viewport_.y, d = Diagonal();
    auto n = [](double v) { return Number(v) + " "; };
    // pugixml gives "" for a missing attribute, so a path without d draws nothing.
    if (name == "path") return node.attribute("d").value();
    if (name == "rect") {
      double x = Length(node, "x", w), y = Length(node, "y", h);
      double width = Length(node, "width", w), height = Length(node, "height", h);
      if (width <= 0 || height <= 0) return "";
      // A missing rx copies ry and the reverse. Both are then clamped to half the side. Example:
      // width 10, height 4, rx 3 and no ry give rx 3 and ry 2.
      bool hasRx = node.attribute("rx"), hasRy = node.attribute("ry");
      double rx = Length(node, "rx", w), ry = Length(node, "ry", h);
      if (!hasRx) rx = ry;
      if (!hasRy) ry = rx;
      rx = std::clamp(rx, 0.0, width / 2);
      ry = std::clamp(ry, 0.0, height / 2);
      if (rx == 0 || ry == 0)
        return "M" + n(x) + n(y) + "H" + n(x + width) + "V" + n(y + height) + "H" + n(x) + "Z";
      // Quarter arcs with sweep flag 1, four per rounded rect, taken corner by corner around the
      // outline.
      std::string arc = "A" + n(rx) + n(ry) + "0 0 1 ";
      return "M" + n(x + rx) + n(y) + "H" + n(x + width - rx) + arc + n(x + width) + n(y + ry) +
             "V" + n(y + height - ry) + arc + n(x + width - rx) + n(y + height) + "H" + n(x + rx) +
             arc + n(x) + n(y + height - ry) + "V" + n(y + ry) + arc + n(x + rx) + n(y) + "Z";
    }
    if (name == "circle" || name == "ellipse") {
      double cx = Length(node, "cx", w), cy = Length(node, "cy", h);
      double rx = name == "circle" ? Length(node, "r", d) : Length(node, "rx", w);
      double ry = name == "circle" ? rx : Length(node, "ry", h);
      if (rx <= 0 || ry <= 0) return "";
      std::string arc = "A" + n(rx) + n(ry) + "0 0 1 ";
      // Four quarter arcs, starting from the rightmost point.
      return "M" + n(cx + rx) + n(cy) + arc + n(cx) + n(cy + ry) + arc + n(cx - rx) + n(cy) + arc +
             n(cx) + n(cy - ry) + arc + n(cx + rx) + n(cy) + "Z";
    }
    if (name == "line")
      return "M" + n(Length(node, "x1", w)) + n(Length(node, "y1", h)) + "L" +
             n(Length(node, "x2", w)) + n(Length(node, "y2", h));
    // polyline, polygon: pairs of numbers; an odd last number is dropped, as SVG does.
    std::optional<std::vector<double>> points = ParseNumberList(node.attribute("points").value());
    if (!points) {
      Warn(node, "cannot read points; left out");
      return "";
    }
    if (points->size() % 2) Warn(node, "points has an odd count of numbers; the last is dropped");
    // Fewer than four numbers make at most one point, and that draws nothing.
    if (points->size() < 4) return "";
    std::string data = "M";
    for (size_t i = 0; i + 1 < points->size(); i += 2) data += n((*points)[i]) + n((*points)[i + 1]);
    return name == "polygon" ? data + "Z" : data;
  }

  // Path data read up to its first mistake, as SVG draws it: the text before the character at
  // fault, or failing that, before the last command that began there.
  std::vector<SubPath> ParseData(pugi::xml_node node, std::string data) {
    for (int attempt = 0; attempt < 3 && !Trimmed(data).empty(); ++attempt) {
      try {
        return ParseSvgPath(data);
      } catch (const PathSyntaxError& e) {
        if (attempt == 0) Warn(node, std::string("path data: ") + e.what() + "; drawn up to there");
        size_t cut = std::min(e.character - 1, data.size());
        if (attempt == 1)
          while (cut > 0 && !std::isalpha(static_cast<unsigned char>(data[--cut]))) {
          }
        data.resize(cut);
      }
    }
    return {};
  }

  void DrawShape(pugi::xml_node node, const Context& context) {
    // `source` and `user` are in user units and `stage` in stage units.
    std::vector<SubPath> source = ParseData(node, ShapeData(node));
    if (source.empty()) return;
    double stretch = LargestStretch(context.ctm);
    // The negated test also refuses a NaN stretch.
    if (!(stretch > 0) || Determinant(context.ctm) == 0) return;  // flattened to nothing
    // Tolerance in user units that becomes kCurveTolerance twips on the stage.
    std::vector<SubPath> user = WithoutArcs(source, kCurveTolerance / kTwipsPerPixel / stretch);
    std::vector<SubPath> stage = Transformed(user, context.ctm);
    // Taken before the transform, because bounding-box gradient units refer to the element's user
    // space. GradientFill then multiplies by the ctm itself.
    Bounds box = PathBounds(user);
    const Style& style = context.style;
    if (style.markers) Warn(node, "markers are not supported; left out");

    FillSpec fill;
    if (style.visible) fill = FillFor(node, style.fill, style, style.fillOpacity, box, context.ctm);
    LineSpec line;
    if (style.visible && style.strokeWidth > 0) {
      FillSpec paint = FillFor(node, style.stroke, style, style.strokeOpacity, box, context.ctm);
      if (paint.kind == FillKind::Linear || paint.kind == FillKind::Radial) {
        Warn(node, "gradient strokes are not supported; drawn in the first stop's colour");
        // Linear and radial fills always have at least two stops, so the front one exists.
        paint.color = paint.stops.front().color;
      }
      if (paint.kind != FillKind::None) {
        line.present = true;
        line.color = paint.color;
        // Scaled by the root of the area factor. For example, scale(2, 8) gives det 16 and factor
        // 4, so a width of 1 becomes 4.
        line.width = style.strokeWidth * std::sqrt(std::fabs(Determinant(context.ctm)));
        CheckStroke(node, style, source, context.ctm);
      }
    }
    if (fill.kind == FillKind::None && !line.present) return;

    std::vector<ShapePath>& out = drawing_.parts.back().shape.paths;
    FillLayers layers;
    // Even-odd fills and fill-less shapes use one layer that holds every sub-path.
    if (fill.kind == FillKind::None || style.evenOdd) {
      layers.layers.push_back({});
      for (size_t i = 0; i < stage.size(); ++i) layers.layers[0].push_back(i);
    } else {
      layers = NonzeroFillLayers(stage);
      if (layers.approximate)
        Warn(node, "fill-rule nonzero with crossing outlines is drawn even-odd where they cross");
    }
    // A single path carrying both styles only when nonzero left every sub-path in one layer.
    // Otherwise each layer becomes its own fill path and the stroke follows as a separate path
    // over the whole outline, so sub-paths dropped from the fill, such as a circle inside a
    // same-direction circle, are still stroked.
    bool whole = layers.layers.size() == 1 && layers.layers[0].size() == stage.size();
    if (whole) {
      ShapePath path;
      path.geometry = stage;
      path.fill = fill;
      path.line = line;
      out.push_back(std::move(path));
      return;
    }
    if (fill.kind != FillKind::None)
      for (const std::vector<size_t>& layer : layers.layers) {
        ShapePath part;
        part.fill = fill;
        for (size_t i : layer) part.geometry.push_back(stage[i]);
        out.push_back(std::move(part));
      }
    if (line.present) {
      ShapePath stroke;
      stroke.geometry = stage;
      stroke.line = line;
      out.push_back(std::move(stroke));
    }
  }

  // Only warns, to say how the stroke will differ. WarnOnce keys include the cap or join value, so
  // each distinct value warns once per drawing.
  void CheckStroke(pugi::xml_node node, const Style& style, const std::vector<SubPath>& path,
                   const Affine& ctm) {
    if (style.dashed) Warn(node, "dashes are not supported; the stroke is drawn solid");
    // Caps show only on open sub-paths, and joins only where a sub-path has more than one segment.
    bool open = std::any_of(path.begin(), path.end(), [](const SubPath& s) { return !s.closed; });
    if (open && style.lineCap != "round")
      WarnOnce("cap " + style.lineCap, node,
               "stroke-linecap " + style.lineCap + " is drawn round (strokes have round caps and "
               "joins); this is the first element concerned");
    bool corners = std::any_of(path.begin(), path.end(),
                               [](const SubPath& s) { return s.segments.size() > 1; });
    if (corners && style.lineJoin != "round")
      WarnOnce("join " + style.lineJoin, node,
               "stroke-linejoin " + style.lineJoin + " is drawn round (strokes have round caps "
               "and joins); this is the first element concerned");
    double det = std::sqrt(std::fabs(Determinant(ctm))), stretch = LargestStretch(ctm);
    // The stroke width drawn uses sqrt|det|. A largest stretch more than 1% above that warns.
    if (stretch > det * 1.01)
      WarnOnce("uneven stroke", node,
               "a stroke under a stretching transform is drawn with one even width");
  }

  // The fill (or the stroke's colour) a paint gives, FillKind::None for no paint.
  FillSpec FillFor(pugi::xml_node node, const SvgPaint& paint, const Style& style, double opacity,
                   const Bounds& box, const Affine& ctm) {
    // Gives FillKind::None for opacity 0, for a none paint or a zero alpha, and for a failed
    // reference without a fallback.
    FillSpec fill;
    if (opacity == 0) return fill;
    SvgPaint::Kind kind = paint.kind;
    glim::Rgba rgb = paint.rgb;
    double alpha = paint.alpha;
    if (kind == SvgPaint::Kind::Reference) {
      if (paint.external) {
        Warn(node, "paint in another file is not followed");
      } else if (std::optional<FillSpec> gradient = GradientFill(node, paint.id, box, ctm)) {
        if (opacity < 1) Warn(node, "fill or stroke opacity below 1 is not supported; drawn opaque");
        return *gradient;
      }
      if (!paint.fallback) return fill;
      kind = paint.fallback->first;
      rgb = paint.fallback->second;
      alpha = 1;
    }
    if (kind == SvgPaint::Kind::None || alpha == 0) return fill;
    // currentColor takes the inherited `color` property.
    if (kind == SvgPaint::Kind::CurrentColour) rgb = style.colour;
    if (alpha < 1) Warn(node, "colours with alpha are not supported; drawn opaque");
    if (opacity < 1) Warn(node, "fill or stroke opacity below 1 is not supported; drawn opaque");
    fill.kind = FillKind::Solid;
    fill.color = rgb;
    return fill;
  }

  // An attribute of a gradient or of the gradients it refers to by href.
  std::optional<std::string> GradientAttribute(pugi::xml_node gradient, const char* name) {
    // Walks at most kMaxGradientChain gradients along href links, which also bounds a cycle. The
    // first gradient that has the attribute wins.
    pugi::xml_node at = gradient;
    for (int i = 0; at && i < kMaxGradientChain; ++i) {
      if (pugi::xml_attribute a = at.attribute(name)) return std::string(a.value());
      at = ReferencedGradient(at);
    }
    return std::nullopt;
  }

  pugi::xml_node ReferencedGradient(pugi::xml_node gradient) {
    // A gradient without href ends the chain quietly. An href to a missing element warns in
    // Referenced, and one to a non-gradient warns here.
    if (!Href(gradient)) return {};
    pugi::xml_node next = Referenced(gradient);
    std::string_view name = next.name();
    if (next && name != "linearGradient" && name != "radialGradient") {
      Warn(gradient, "href names no gradient");
      return {};
    }
    return next;
  }

  std::vector<glim::GradientEntry> Stops(pugi::xml_node gradient) {
    pugi::xml_node holder = gradient;
    // Stops come from the first gradient in the chain that has any <stop> child.
    for (int i = 0; holder && i < kMaxGradientChain && !holder.child("stop");
         ++i)
      holder = ReferencedGradient(holder);
    std::vector<glim::GradientEntry> stops;
    double previous = 0;
    if (!holder) return stops;
    for (pugi::xml_node stop : holder.children("stop")) {
      bool percent = false;
      std::optional<double> offset = ParseNumber(stop.attribute("offset").value(), &percent);
      // Offsets are clamped to 0–1 and never fall below the previous one; a missing offset reads
      // as 0 and is then raised. The ratio is round(t × 255), so 0.5 gives 128.
      double t = offset ? std::clamp(percent ? *offset / 100 : *offset, 0.0, 1.0) : 0;
      t = std::max(t, previous);  // offsets never go back
      previous = t;
      // A stop without stop-color is black.
      glim::Rgba colour = glim::MakeRgba(0, 0, 0);
      if (std::optional<std::string> text = Property(stop, "stop-color")) {
        std::string error;
        std::optional<SvgPaint> paint = ParsePaint(*text, &error);
        if (paint && paint->kind == SvgPaint::Kind::Colour) {
          colour = paint->rgb;
          if (paint->alpha < 1) Warn(stop, "colours with alpha are not supported; drawn opaque");
        } else if (paint && paint->kind == SvgPaint::Kind::CurrentColour) {
          // currentColor on a stop uses the stop's own color property, starting from black, not
          // the gradient's or the shape's.
          Style own;
          ApplyStyle(stop, &own);
          colour = own.colour;
        } else {
          Warn(stop, "cannot read stop-color '" + *text + "'");
        }
      }
      if (Opacity(stop, "stop-opacity", 1) < 1)
        Warn(stop, "stop-opacity below 1 is not supported; drawn opaque");
      stops.push_back({static_cast<uint8_t>(std::lround(t * 255)), colour});
    }
    if (stops.size() > glim::kMaxGradientEntries) {
      Warn(holder, "gradients hold at most 8 stops; the ones that change it least are dropped");
      ReduceStops(&stops);
    }
    return stops;
  }

  // A coordinate of a gradient: in the bounding box a fraction (or a percentage of it), in user
  // space a length.
  double GradientLength(pugi::xml_node gradient, const char* name, const char* fallback,
                        bool boundingBox, double percentBase) {
    // In bounding-box units the value is a plain fraction or a percentage, with no unit. In user
    // space it is a length whose percentages refer to `percentBase`. Unreadable text warns and
    // gives 0.
    std::string text = GradientAttribute(gradient, name).value_or(fallback);
    std::optional<double> v;
    if (boundingBox) {
      bool percent = false;
      v = ParseNumber(text, &percent);
      if (v && percent) *v /= 100;
    } else {
      v = ParseLength(text, percentBase);
    }
    if (!v) {
      Warn(gradient, std::string("cannot read ") + name + " '" + text + "'");
      return 0;
    }
    return *v;
  }

  std::optional<FillSpec> GradientFill(pugi::xml_node user, const std::string& id,
                                       const Bounds& box, const Affine& ctm) {
    auto it = ids_.find(id);
    if (it == ids_.end()) {
      Warn(user, "no paint with id '" + id + "'");
      return std::nullopt;
    }
    pugi::xml_node gradient = it->second;
    std::string_view name = gradient.name();
    if (name != "linearGradient" && name != "radialGradient") {
      Warn(user, "<" + std::string(name) + "> paint (#" + id + ") is not supported");
      return std::nullopt;
    }
    FillSpec fill;
    fill.stops = Stops(gradient);
    // Returned as a FillSpec and not nullopt, so FillFor uses no fallback: the paint is none.
    if (fill.stops.empty()) return fill;  // no stops: no paint
    // Solid in the last stop's colour is what every degenerate case below returns: one stop, equal
    // end points, a radius of zero or less, or a matrix that cannot be stored.
    fill.kind = FillKind::Solid;
    fill.color = fill.stops.back().color;
    if (fill.stops.size() == 1) return fill;
    bool boundingBox = GradientAttribute(gradient, "gradientUnits").value_or("objectBoundingBox") !=
                       "userSpaceOnUse";
    if (boundingBox && (box.Width() <= 0 || box.Height() <= 0)) {
      Warn(user, "a gradient in bounding-box units on a flat outline draws nothing");
      // Kind None: nothing drawn, and no fallback.
      return FillSpec();
    }
    std::string spread = GradientAttribute(gradient, "spreadMethod").value_or("pad");
    if (spread != "pad") Warn(gradient, "spreadMethod " + spread + " is drawn as pad");
    Affine space = ctm;
    // space maps gradient coordinates to the stage: the ctm, then the unit square onto the shape's
    // box (bounding-box units only), then gradientTransform.
    if (boundingBox) space = Multiply(space, Affine{box.Width(), 0, 0, box.Height(), box.xmin, box.ymin});
    if (std::optional<std::string> t = GradientAttribute(gradient, "gradientTransform")) {
      if (std::optional<Affine> transform = ParseTransformList(*t))
        space = Multiply(space, *transform);
      else
        Warn(gradient, "cannot read gradientTransform; left out");
    }
    double w = viewport_.x, h = viewport_.y, d = Diagonal();
    Affine unit;
    if (name == "linearGradient") {
      Point from{GradientLength(gradient, "x1", "0%", boundingBox, w),
                 GradientLength(gradient, "y1", "0%", boundingBox, h)};
      Point to{GradientLength(gradient, "x2", "100%", boundingBox, w),
               GradientLength(gradient, "y2", "0%", boundingBox, h)};
      if (from == to) return fill;  // the last colour everywhere
      double hx = (to.x - from.x) / 2, hy = (to.y - from.y) / 2;
      // Maps (-1, 0) to `from` and (1, 0) to `to`, with the y axis turned a quarter turn from the
      // run. Example: x1 0 and x2 1 give hx 0.5, hy 0 and a centre at (0.5, 0).
      unit = {hx, hy, -hy, hx, (from.x + to.x) / 2, (from.y + to.y) / 2};
      fill.kind = FillKind::Linear;
    } else {
      double cx = GradientLength(gradient, "cx", "50%", boundingBox, w);
      double cy = GradientLength(gradient, "cy", "50%", boundingBox, h);
      double r = GradientLength(gradient, "r", "50%", boundingBox, d);
      std::string cxText = GradientAttribute(gradient, "cx").value_or("50%");
      std::string cyText = GradientAttribute(gradient, "cy").value_or("50%");
      // fx and fy default to the cx and cy text, so an unset focus counts as centred.
      double fx = GradientLength(gradient, "fx", cxText.c_str(), boundingBox, w);
      double fy = GradientLength(gradient, "fy", cyText.c_str(), boundingBox, h);
      if (fx != cx || fy != cy || GradientAttribute(gradient, "fr"))
        Warn(gradient, "the focal point is not supported; the gradient is centred");
      if (r <= 0) return fill;
      // Maps the unit circle onto the circle at (cx, cy) with radius r.
      unit = {r, 0, 0, r, cx, cy};
      fill.kind = FillKind::Radial;
    }
    fill.geometry = Multiply(space, unit);
    // The stored matrix must be invertible and within its fields (see StoredFill).
    double det = Determinant(fill.geometry);
    // Negated comparisons also send NaN to the solid fallback.
    if (!(std::fabs(det) > 1e-6) || !(LargestStretch(fill.geometry) < 1e6)) {
      Warn(user, "the gradient is too thin or too large to store; drawn in its last colour");
      fill.kind = FillKind::Solid;
    }
    return fill;
  }

  // In one shape every stroke paints over every fill: say so when a later fill meets an earlier
  // stroke. A part with more styles than a shape holds is refused later anyway.
  void CheckStrokeOrder(const SvgPart& part) {
    const std::vector<ShapePath>& paths = part.shape.paths;
    // With more paths than two per style slot the part is refused later anyway, so the check is
    // skipped.
    if (paths.size() > 2 * kMaxShapeStyles) return;
    std::vector<Bounds> box(paths.size());
    std::vector<std::vector<Polygon>> flat(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
      box[i] = PathBounds(paths[i].geometry);
      for (const SubPath& sub : paths[i].geometry) flat[i].push_back(Flattened(sub));
    }
    double budget = kMaxStrokeComparisons;
    for (size_t i = 0; i < paths.size(); ++i) {
      if (!paths[i].line.present) continue;
      // A stroke's reach is its box grown by half its width; only later filled paths whose boxes
      // meet it are compared in detail.
      double half = paths[i].line.width.value_or(1) / 2;
      Bounds reach{box[i].xmin - half, box[i].ymin - half, box[i].xmax + half, box[i].ymax + half};
      for (size_t j = i + 1; j < paths.size(); ++j) {
        if (paths[j].fill.kind == FillKind::None || !Overlap(reach, box[j])) continue;
        if (FillMeetsStroke(flat[j], flat[i], paths[i].geometry, half, &budget)) {
          std::string where = part.name.empty() ? "the drawing" : "part '" + part.name + "'";
          // Pushed directly, so it is neither deduplicated nor counted against kMaxWarnings. The
          // return limits it to one per part.
          drawing_.warnings.push_back(
              "in " + where + ", a stroke shows over a fill drawn after it: in one shape every "
              "stroke paints over every fill (\"groups\": true keeps top-level groups apart)");
          return;
        }
      }
    }
  }

  // Whether a fill covers part of a stroke: a point of the stroke's path inside the fill, or a
  // point of the fill's outline within reach of the stroke. Once the budget of point comparisons
  // is spent, overlapping boxes count as meeting.
  static bool FillMeetsStroke(const std::vector<Polygon>& area, const std::vector<Polygon>& line,
                              const std::vector<SubPath>& stroke, double half, double* budget) {
    // The full cost of the comparisons is charged before any test. Once the shared budget is
    // spent, the answer is true, so the warning errs towards being given.
    double areaPoints = 0, linePoints = 0;
    for (const Polygon& p : area) areaPoints += double(p.size());
    for (const Polygon& p : line) linePoints += double(p.size());
    *budget -= 2 * areaPoints * linePoints;
    if (*budget < 0) return true;
    for (const Polygon& polyline : line)
      for (Point p : polyline) {
        bool inside = false;
        // The fill's polygons are combined even-odd, matching how the fill is drawn.
        for (const Polygon& outline : area) inside ^= InsidePolygon(outline, p);
        if (inside) return true;
      }
    for (const Polygon& outline : area)
      for (Point q : outline)
        for (size_t k = 0; k < line.size(); ++k) {
          // `line` and `stroke` come from the same geometry in the same order, so index k matches.
          // A closed sub-path of n points has n edges, the last wrapping to the start; an open one
          // has n − 1.
          size_t n = line[k].size(), edges = stroke[k].closed ? n : n - 1;
          for (size_t m = 0; m < edges; ++m)
            if (SegmentDistance(q, line[k][m], line[k][(m + 1) % n]) <= half) return true;
        }
    return false;
  }

  static double SegmentDistance(Point p, Point a, Point b) {
    double dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
    // The projection onto the segment is clamped to its ends, and a zero-length segment measures
    // from `a`. Example: p (3, 1), a (0, 0), b (2, 0) give t = 6/4, clamped to 1, and a distance
    // of √2 ≈ 1.414.
    double t = length > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0, 1.0) : 0;
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
  }

  SvgImportOptions options_;
  pugi::xml_document document_;
  // The first line starts at offset 0. The constructor appends one start after each newline.
  std::vector<size_t> lineStarts_{0};
  // The first element of each id in document order, filled by IndexIds before the walk.
  std::map<std::string, pugi::xml_node> ids_;
  // RootTransform sets it once, and later percentages, including those inside nested viewports,
  // refer to it.
  Point viewport_{100, 100};  // user-space size that percentages refer to
  std::vector<pugi::xml_node> useStack_;
  size_t visited_ = 0;
  SvgDrawing drawing_;
  // Texts already warned, for Warn. warnedKeys_ holds WarnOnce's keys, and unlisted_ counts the
  // distinct warnings over the listed limit.
  std::set<std::string> warned_;
  std::set<std::string> warnedKeys_;
  size_t unlisted_ = 0;
};

}  // namespace

// Throws SvgError for XML that is not well formed, a root other than <svg>, the element and depth
// limits, and <use> cycles. Every other problem becomes a warning in the result.
SvgDrawing ImportSvg(std::string_view text, const SvgImportOptions& options) {
  Importer importer(text, options);
  return importer.Run();
}

}  // namespace glmc
