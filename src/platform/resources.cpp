/*
 * Builds the popup menus and cursor images from tables compiled into the program. LoadMenuResource
 * picks an item list by resource id and turns each ItemSpec into a MenuItem. PopupMenu::Find,
 * Check and Enable later change those items by command id. LoadCursorImage scales a 16 x 16
 * character drawing to 32 x 32 pixel values. CursorName names each shape, and both functions fall
 * back for the arrow shape.
 */
#include "platform/resources.h"

namespace glim {
namespace {

struct ItemSpec {
  uint16_t id;
  const char* text;
  bool checkable = false;
};
// Id 0 marks a separator; Find never matches id 0, so Check and Enable leave separators alone.
constexpr ItemSpec kSeparator{0, ""};

std::vector<MenuItem> Items(std::initializer_list<ItemSpec> specs) {
  std::vector<MenuItem> items;
  for (const ItemSpec& spec : specs) items.push_back(MenuItem{spec.id, spec.text, false, false, spec.checkable});
  return items;
}

constexpr ItemSpec kZoomIn{kCmdZoomIn, "Zoom In"}, kZoomOut{kCmdZoomOut, "Zoom Out"},
    kShowAll{kCmdShowAll, "Show All"}, kHighQuality{kCmdHighQuality, "High Quality", true},
    kPlay{kCmdPlay, "Play", true}, kLoop{kCmdLoop, "Loop", true}, kRewind{kCmdRewind, "Rewind"},
    kForward{kCmdForward, "Forward"}, kBack{kCmdBack, "Back"},
    kAbout{kCmdAbout, "About Glimmora..."}, kNotLoaded{kCmdMovieNotLoaded, "Movie not loaded..."};

// 16 x 16 drawings, doubled to 32 x 32: '.' transparent, 'X' black, 'o' white.
constexpr const char* kOpenHand[16] = {
    "......XX........", "...XXXooXXX.....", "..XooXooXooX....", "..XooXooXooX.XX.",
    "...XooXooXooXooX", "...XooXooXooXooX", ".XX.XooooooooooX", "XooXXooooooooooX",
    "XoooXooooooooooX", ".XoooooooooooooX", "..XooooooooooooX", "..XoooooooooooX.",
    "...XooooooooooX.", "....XoooooooooX.", ".....XooooooooX.", ".....XXXXXXXXXX.",
};
constexpr const char* kPointingHand[16] = {
    "..XX............", ".XooX...........", ".XooX...........", ".XooX...........",
    ".XooXXX.........", ".XooXooXXX......", ".XooXooXooXX....", "XXooXooXooXoX...",
    "XoXooooooooooX..", "XooXoooooooooX..", ".XoooooooooooX..", "..XooooooooooX..",
    "..XoooooooooX...", "...XooooooooX...", "....XoooooooX...", "....XXXXXXXXX...",
};

// Each drawing cell covers a 2 x 2 block: pixel (5, 3) reads row 3 / 2 = 1, column 5 / 2 = 2. The
// pixel value is 1 for 'X', 2 for 'o' and 0 for anything else.
CursorImage DoubledImage(const char* const (&rows)[16], int32_t group, int32_t hotX, int32_t hotY) {
  CursorImage image{group, 32, 32, hotX, hotY, std::vector<uint8_t>(32 * 32)};
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      char c = rows[y / 2][x / 2];
      image.pixels[static_cast<size_t>(y * 32 + x)] = c == 'X' ? 1 : c == 'o' ? 2 : 0;
    }
  return image;
}

}  // namespace

MenuItem* PopupMenu::Find(uint16_t id) {
  for (MenuItem& item : items)
    if (item.id == id && id != 0) return &item;
  return nullptr;
}
// The const overload reuses the non-const search and returns the result as a const pointer.
const MenuItem* PopupMenu::Find(uint16_t id) const { return const_cast<PopupMenu*>(this)->Find(id); }
void PopupMenu::Check(uint16_t id, bool checked) {
  if (MenuItem* item = Find(id)) item->checked = checked;
}
void PopupMenu::Enable(uint16_t id, bool enabled) {
  if (MenuItem* item = Find(id)) item->grayed = !enabled;
}

PopupMenu LoadMenuResource(int32_t resourceId) {
  PopupMenu menu{resourceId, {}};
  switch (resourceId) {
    case kMenuFull:
      menu.items = Items({kZoomIn, kZoomOut, kShowAll, kSeparator, kHighQuality, kSeparator, kPlay,
                          kLoop, kSeparator, kRewind, kForward, kBack, kSeparator, kAbout});
      break;
    case kMenuStill:
      menu.items = Items({kZoomIn, kZoomOut, kShowAll, kSeparator, kHighQuality, kSeparator, kAbout});
      break;
    case kMenuNoMovie:
      menu.items = Items({kNotLoaded, kSeparator, kAbout});
      // Enable with false sets this item's grayed flag right after the list is built.
      menu.Enable(kCmdMovieNotLoaded, false);
      break;
    case kMenuOff: menu.items = Items({kAbout}); break;
    // An unknown id gives a menu that keeps the requested id but has no items.
    default: break;
  }
  return menu;
}

CursorImage LoadCursorImage(CursorShape shape) {
  switch (shape) {
    case CursorShape::OpenHand: return DoubledImage(kOpenHand, 102, 8, 8);
    case CursorShape::PointingHand: return DoubledImage(kPointingHand, 103, 5, 0);
    case CursorShape::Arrow: break;
  }
  // Arrow, and any value outside the switch, gives a default-constructed image.
  return CursorImage{};
}

const char* CursorName(CursorShape shape) {
  switch (shape) {
    case CursorShape::OpenHand: return "open-hand";
    case CursorShape::PointingHand: return "pointing-hand";
    case CursorShape::Arrow: break;
  }
  // Arrow, and any value outside the switch, is named "arrow".
  return "arrow";
}

}  // namespace glim
