/*
 * Parses CSS colour text into a CssColour of RGB and a separate alpha. ParseCssColour trims and
 * lowercases the text, then tries in turn the '#' hex form, the rgb() and rgba() functions, the
 * word transparent and the named colours, found by binary search in a sorted table. Each failure
 * returns nullopt with a message in *error, and an unknown name gets the closest named colour as a
 * suggestion.
 */
#include "glmc/css_colour.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "base/ascii.h"
#include "glmc/json_reader.h"

namespace glmc {
namespace {

struct NamedColour {
  const char* name;
  uint32_t rgb;  // 0xRRGGBB
};

// The named colours of CSS, sorted by name for binary search.
constexpr NamedColour kNamedColours[] = {
    {"aliceblue", 0xF0F8FF},
    {"antiquewhite", 0xFAEBD7},
    {"aqua", 0x00FFFF},
    {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF},
    {"beige", 0xF5F5DC},
    {"bisque", 0xFFE4C4},
    {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD},
    {"blue", 0x0000FF},
    {"blueviolet", 0x8A2BE2},
    {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887},
    {"cadetblue", 0x5F9EA0},
    {"chartreuse", 0x7FFF00},
    {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50},
    {"cornflowerblue", 0x6495ED},
    {"cornsilk", 0xFFF8DC},
    {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF},
    {"darkblue", 0x00008B},
    {"darkcyan", 0x008B8B},
    {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xA9A9A9},
    {"darkkhaki", 0xBDB76B},
    {"darkmagenta", 0x8B008B},
    {"darkolivegreen", 0x556B2F},
    {"darkorange", 0xFF8C00},
    {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000},
    {"darksalmon", 0xE9967A},
    {"darkseagreen", 0x8FBC8F},
    {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F},
    {"darkslategrey", 0x2F4F4F},
    {"darkturquoise", 0x00CED1},
    {"darkviolet", 0x9400D3},
    {"deeppink", 0xFF1493},
    {"deepskyblue", 0x00BFFF},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1E90FF},
    {"firebrick", 0xB22222},
    {"floralwhite", 0xFFFAF0},
    {"forestgreen", 0x228B22},
    {"fuchsia", 0xFF00FF},
    {"gainsboro", 0xDCDCDC},
    {"ghostwhite", 0xF8F8FF},
    {"gold", 0xFFD700},
    {"goldenrod", 0xDAA520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xADFF2F},
    {"grey", 0x808080},
    {"honeydew", 0xF0FFF0},
    {"hotpink", 0xFF69B4},
    {"indianred", 0xCD5C5C},
    {"indigo", 0x4B0082},
    {"ivory", 0xFFFFF0},
    {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA},
    {"lavenderblush", 0xFFF0F5},
    {"lawngreen", 0x7CFC00},
    {"lemonchiffon", 0xFFFACD},
    {"lightblue", 0xADD8E6},
    {"lightcoral", 0xF08080},
    {"lightcyan", 0xE0FFFF},
    {"lightgoldenrodyellow", 0xFAFAD2},
    {"lightgray", 0xD3D3D3},
    {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3},
    {"lightpink", 0xFFB6C1},
    {"lightsalmon", 0xFFA07A},
    {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xB0C4DE},
    {"lightyellow", 0xFFFFE0},
    {"lime", 0x00FF00},
    {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6},
    {"magenta", 0xFF00FF},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD},
    {"mediumorchid", 0xBA55D3},
    {"mediumpurple", 0x9370DB},
    {"mediumseagreen", 0x3CB371},
    {"mediumslateblue", 0x7B68EE},
    {"mediumspringgreen", 0x00FA9A},
    {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xF5FFFA},
    {"mistyrose", 0xFFE4E1},
    {"moccasin", 0xFFE4B5},
    {"navajowhite", 0xFFDEAD},
    {"navy", 0x000080},
    {"oldlace", 0xFDF5E6},
    {"olive", 0x808000},
    {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500},
    {"orangered", 0xFF4500},
    {"orchid", 0xDA70D6},
    {"palegoldenrod", 0xEEE8AA},
    {"palegreen", 0x98FB98},
    {"paleturquoise", 0xAFEEEE},
    {"palevioletred", 0xDB7093},
    {"papayawhip", 0xFFEFD5},
    {"peachpuff", 0xFFDAB9},
    {"peru", 0xCD853F},
    {"pink", 0xFFC0CB},
    {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6},
    {"purple", 0x800080},
    {"rebeccapurple", 0x663399},
    {"red", 0xFF0000},
    {"rosybrown", 0xBC8F8F},
    {"royalblue", 0x4169E1},
    {"saddlebrown", 0x8B4513},
    {"salmon", 0xFA8072},
    {"sandybrown", 0xF4A460},
    {"seagreen", 0x2E8B57},
    {"seashell", 0xFFF5EE},
    {"sienna", 0xA0522D},
    {"silver", 0xC0C0C0},
    {"skyblue", 0x87CEEB},
    {"slateblue", 0x6A5ACD},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xFFFAFA},
    {"springgreen", 0x00FF7F},
    {"steelblue", 0x4682B4},
    {"tan", 0xD2B48C},
    {"teal", 0x008080},
    {"thistle", 0xD8BFD8},
    {"tomato", 0xFF6347},
    {"turquoise", 0x40E0D0},
    {"violet", 0xEE82EE},
    {"wheat", 0xF5DEB3},
    {"white", 0xFFFFFF},
    {"whitesmoke", 0xF5F5F5},
    {"yellow", 0xFFFF00},
    {"yellowgreen", 0x9ACD32},
};

CssColour FromHex(uint32_t rgb, double alpha = 1) {
  // Alpha stays a double beside the colour; MakeRgba receives only the three channels.
  return {glim::MakeRgba(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF), alpha};
}

// Only lowercase letters count as hex digits; the text reaches here already lowercased by Lowered.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Lowered(std::string_view text) {
  // Text that is all whitespace leaves begin at npos and gives an empty string, which
  // ParseCssColour refuses.
  size_t begin = text.find_first_not_of(" \t\r\n\f");
  size_t end = text.find_last_not_of(" \t\r\n\f");
  std::string out = begin == std::string_view::npos ? "" : std::string(text.substr(begin, end - begin + 1));
  for (char& c : out) c = glim::LowerAscii(c);
  return out;
}

// "#" followed by 3, 4, 6 or 8 hex digits; 4 and 8 carry alpha.
std::optional<CssColour> ParseHex(const std::string& text, std::string* error) {
  // text[0] is the '#'. An empty digit list passes the digit check but has length 0 and is refused
  // below.
  std::string digits = text.substr(1);
  std::vector<int> v;
  for (char c : digits) v.push_back(HexValue(c));
  bool valid = std::find(v.begin(), v.end(), -1) == v.end();
  size_t n = digits.size();
  if (!valid || (n != 3 && n != 4 && n != 6 && n != 8)) {
    *error = "expected '#RGB' or '#RRGGBB' with hex digits";
    return std::nullopt;
  }
  // Short forms repeat each digit: 'a' gives 10 * 17 = 170, the same as 'aa' = 10 * 16 + 10. In
  // '#80ff0080' the fourth pair gives alpha 128 / 255.
  auto channel = [&](size_t i) { return n <= 4 ? v[i] * 17 : v[2 * i] * 16 + v[2 * i + 1]; };
  uint32_t rgb = uint32_t(channel(0)) << 16 | uint32_t(channel(1)) << 8 | uint32_t(channel(2));
  double alpha = (n == 4 || n == 8) ? channel(3) / 255.0 : 1;
  return FromHex(rgb, alpha);
}

// One argument of rgb(): a number or a percentage.
struct Argument {
  double value = 0;
  bool percent = false;
};

// Returns false for an empty word, a '%' alone, or any character that from_chars leaves unread.
bool ParseArgument(std::string_view word, Argument* out) {
  if (word.empty()) return false;
  // The '+' sign is stripped by hand because from_chars does not take one; a '-' passes and is
  // clamped to 0 later.
  out->percent = word.back() == '%';
  if (out->percent) word.remove_suffix(1);
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, out->value);
  // from_chars also reads 'inf' and 'nan', so values that are not finite are refused here.
  return ec == std::errc() && ptr == end && std::isfinite(out->value);
}

uint32_t ChannelByte(const Argument& a) {
  // 50% becomes 127.5 and rounds to 128; 300 is clamped to 255.
  double v = a.percent ? a.value * 255 / 100 : a.value;
  return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

// The arguments of rgb() / rgba(): "r, g, b[, a]" or "r g b[ / a]".
std::optional<CssColour> ParseRgbFunction(std::string_view inside, std::string* error) {
  // Whether any comma is present chooses the grammar for the whole list: with commas, spaces only
  // separate and a slash is an ordinary character; without them, spaces split words and one slash
  // may come before alpha.
  bool commas = inside.find(',') != std::string_view::npos;
  std::vector<std::string> words;
  std::string word;
  bool slash = false;
  size_t slashAt = 0;
  bool spaceInside = false;  // with commas: a space between two parts of one argument
  bool wordEnded = false;
  // flush ends the current word; an empty word is dropped, so runs of spaces give no empty
  // arguments.
  auto flush = [&] {
    if (!word.empty()) words.push_back(word);
    word.clear();
    wordEnded = false;
  };
  for (char c : inside) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!commas) flush();
      else if (!word.empty()) wordEnded = true;
    } else if (c == ',') {
      // '1,,2,3' pushes an empty word, which ParseArgument then refuses.
      if (word.empty()) words.push_back("");  // an empty argument: refused below
      flush();
    } else if (c == '/' && !commas && !slash) {
      flush();
      slash = true;
      slashAt = words.size();
    } else {
      // With commas, '1, 2 3, 4' sets this when '3' follows the space after '2', refusing two
      // numbers in one argument.
      if (wordEnded) spaceInside = true;
      word += c;
    }
  }
  flush();
  bool shapeOk = !spaceInside && (words.size() == 3 || words.size() == 4);
  // '10 20 30 / 50%' flushes three words at the slash, so slashAt is 3 and 50% becomes the fourth
  // word, alpha 0.5. A slash anywhere else is refused.
  if (slash) shapeOk = words.size() == 4 && slashAt == 3;
  // Alpha separated by spaces needs the slash: 'rgb(1 2 3 4)' is refused.
  if (!commas && !slash && words.size() == 4) shapeOk = false;
  Argument args[4];
  for (size_t i = 0; shapeOk && i < words.size(); ++i) shapeOk = ParseArgument(words[i], &args[i]);
  if (!shapeOk) {
    *error = "expected rgb(R, G, B) or rgb(R G B) with numbers 0..255 or percentages";
    return std::nullopt;
  }
  uint32_t rgb = ChannelByte(args[0]) << 16 | ChannelByte(args[1]) << 8 | ChannelByte(args[2]);
  double alpha = 1;
  if (words.size() == 4)
    alpha = std::clamp(args[3].percent ? args[3].value / 100 : args[3].value, 0.0, 1.0);
  return FromHex(rgb, alpha);
}

const NamedColour* FindName(const std::string& name) {
  // The table must stay sorted by name for lower_bound; name is the trimmed, lowercased text.
  auto it = std::lower_bound(std::begin(kNamedColours), std::end(kNamedColours), name,
                             [](const NamedColour& c, const std::string& n) { return c.name < n; });
  if (it == std::end(kNamedColours) || it->name != name) return nullptr;
  return &*it;
}

}  // namespace

std::optional<CssColour> ParseCssColour(std::string_view original, std::string* error) {
  std::string text = Lowered(original);
  if (text.empty()) {
    *error = "the colour is empty";
    return std::nullopt;
  }
  if (text[0] == '#') return ParseHex(text, error);
  for (const char* function : {"rgb(", "rgba("}) {
    std::string_view head(function);
    // 'rgba(' does not match 'rgb(' because their fourth characters differ, so each function is
    // tested on its own; both accept the same arguments.
    if (text.compare(0, head.size(), head) == 0) {
      // 'rgb(' alone fails here, since its last character is '('.
      if (text.back() != ')') {
        *error = "the colour function is not closed by ')'";
        return std::nullopt;
      }
      return ParseRgbFunction(std::string_view(text).substr(head.size(), text.size() - head.size() - 1),
                              error);
    }
  }
  // transparent is black with alpha 0.
  if (text == "transparent") return FromHex(0, 0);
  // Only exact names match; the error below quotes the original text, untrimmed and in its own
  // case.
  if (const NamedColour* named = FindName(text)) return FromHex(named->rgb);
  *error = "unknown colour name '" + std::string(original) + "'";
  if (std::optional<std::string> near = ClosestColourName(text)) *error += " (did you mean '" + *near + "'?)";
  return std::nullopt;
}

std::optional<std::string> ClosestColourName(std::string_view word) {
  // The list of names is rebuilt on every call.
  std::vector<std::string> names;
  for (const NamedColour& c : kNamedColours) names.emplace_back(c.name);
  return ClosestName(word, names);
}

}  // namespace glmc
