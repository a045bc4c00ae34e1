// SVG drawings imported as shapes.
//
// Source: a library entry {"svg": "art/logo.svg"} is the drawing as one shape; with
// "groups": true each top-level element of the drawing (a group, a basic shape, a use) becomes a
// shape of its own, named ENTRY/ID by the element's id or ENTRY/N by its place among them
// (from 1), so the timeline can place them at different depths; they keep the drawing's
// coordinates, so placed alike they make the whole drawing.
//
// What is drawn: path, rect (rounded corners), circle, ellipse, line, polyline and polygon
// inside svg, g, a, nested svg and use (of any element with an id, a symbol included, with x
// and y); transforms of every kind; fill and stroke from presentation attributes or the style
// attribute, inherited as CSS does; colours in every CSS form, currentColor; fill-rule nonzero
// and evenodd (svg_fill_rule.h); linear and radial gradients with their units, transform,
// stops and href inheritance, mapped to the shape's gradient matrices; stroke width and colour;
// viewBox and preserveAspectRatio; width and height with units (default: the viewBox's size).
// The drawing's user units become pixels (20 twips) whatever the source's unit, as in the SVG.
//
// What cannot be drawn is reported as a warning naming the element (its line and id) and left
// out or approximated, never dropped silently: opacity below 1 (drawn opaque; 0 is not drawn),
// filters, masks, clip paths, patterns, text, images, dashes, markers, style sheets, a focal
// point of a radial gradient, spread methods other than pad, caps and joins other than round
// (strokes are drawn round), gradient strokes (drawn in the first stop's colour), references to
// other files (not followed), and in one shape every stroke paints over every fill, so a later
// element's fill cannot cover an earlier element's stroke ("groups" keeps them apart).
//
// The file is untrusted: nesting deeper than kMaxSvgDepth, a <use> that refers back to itself,
// and more than kMaxSvgElements drawn elements (through <use> too) are errors, not crashes.
//
// Usage: SvgDrawing drawing = ImportSvg(text, {.splitGroups = true});   // throws SvgError
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "glmc/shape.h"

namespace glmc {

constexpr int kMaxSvgDepth = 256;
constexpr size_t kMaxSvgElements = 100000;  // visited, <use> copies counted each time

struct SvgImportOptions {
  bool splitGroups = false;
};

struct SvgPart {
  std::string name;  // "" for the whole drawing, else the element's id or its number
  ShapeDef shape;    // paths in pixels; their `where` is left empty for the caller
};

struct SvgDrawing {
  std::vector<SvgPart> parts;
  std::vector<std::string> warnings;  // "line 12, <path id="eye">: ..."
};

class SvgError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

SvgDrawing ImportSvg(std::string_view text, const SvgImportOptions& options);

}  // namespace glmc
