// The player's resources: the four context menus and the two cursors.
//
// Menus (resource id: items as command id and text):
//   116 full movie:  Zoom In, Zoom Out, Show All | High Quality | Play, Loop | Rewind, Forward,
//                    Back | About
//   117 still movie: Zoom In, Zoom Out, Show All | High Quality | About
//   118 no movie:    "Movie not loaded..." (grayed) | About
//   119 menu off:    About
// Cursors: the open hand (group 102, hot spot 8,8) shown while zoomed, the pointing hand (group
// 103, hot spot 5,0) shown over a button; both drawn here as 32 x 32 images of our own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glim {

enum MenuResource : int32_t {
  kMenuFull = 116,
  kMenuStill = 117,
  kMenuNoMovie = 118,
  kMenuOff = 119,
};

enum MenuCommand : uint16_t {
  kCmdRewind = 20025,
  kCmdHighQuality = 20028,
  kCmdZoomOut = 20030,
  kCmdShowAll = 20034,
  kCmdPlay = 20039,
  kCmdForward = 20040,
  kCmdBack = 20041,
  kCmdZoomIn = 20042,
  kCmdLoop = 20043,
  kCmdAbout = 20044,
  kCmdMovieNotLoaded = 20045,
};

struct MenuItem {
  uint16_t id = 0;  // 0 for a separator
  std::string text;
  bool checked = false;
  bool grayed = false;
  bool checkable = false;  // a setting shown with its check mark (High Quality, Play, Loop)
  bool IsSeparator() const { return id == 0; }
};

// One popup menu with the state of its items.
struct PopupMenu {
  int32_t resourceId = 0;
  std::vector<MenuItem> items;

  MenuItem* Find(uint16_t id);
  const MenuItem* Find(uint16_t id) const;
  // Both do nothing for an id the menu lacks.
  void Check(uint16_t id, bool checked);
  void Enable(uint16_t id, bool enabled);
};

// The popup of a menu resource, as the resource defines it (checks off, "Movie not loaded..."
// grayed); an empty menu for an unknown id.
PopupMenu LoadMenuResource(int32_t resourceId);

enum class CursorShape { Arrow, OpenHand, PointingHand };

struct CursorImage {
  int32_t resourceGroup = 0;
  int32_t width = 0, height = 0;
  int32_t hotX = 0, hotY = 0;
  // width x height pixels, row by row: 0 transparent, 1 black, 2 white.
  std::vector<uint8_t> pixels;
};

// The cursor's image; the arrow has none of ours (the platform's own arrow is used).
CursorImage LoadCursorImage(CursorShape shape);
const char* CursorName(CursorShape shape);  // "arrow", "open-hand", "pointing-hand"

}  // namespace glim
