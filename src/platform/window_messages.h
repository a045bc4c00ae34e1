// Window messages: the codes and parameters a player window receives.
//
// The player has one window procedure, `WindowProc(window, message, wParam, lParam)`, and every
// platform (headless, desktop, web) turns its own events into these messages, so the player's
// behaviour is written once and tests drive it by sending messages.
//
// Parameters:
//   kMsgSize            lParam = PackPoint(width, height) of the new client area
//   kMsgPaint, kMsgEraseBackground   none (the window supplies the paint device)
//   kMsgSetCursor       lParam low 16 bits = hit-test code (kHitClient inside the client area)
//   kMsgCommand         wParam low 16 bits = command id (a menu item)
//   kMsgTimer           wParam = timer id
//   kMsgMenuSelect      wParam low 16 bits = item id, high 16 bits = item flags (kMenuFlagPopup
//                       when the item opens a popup); lParam = the PopupMenu* of that popup
//   kMsgMouseMove, kMsgLButtonDown, kMsgLButtonUp, kMsgLButtonDoubleClick, kMsgRButtonDown
//                       lParam = PackPoint(x, y) in client pixels
//   kMsgQueryNewPalette none;  kMsgPaletteChanged wParam = the window that changed the palette
#pragma once

#include <cstdint>

#include "base/geometry.h"

namespace glim {

enum WindowMessage : uint32_t {
  kMsgSize = 1,
  kMsgPaint,
  kMsgEraseBackground,
  kMsgSetCursor,
  kMsgCommand,
  kMsgTimer,
  kMsgMenuSelect,
  kMsgMouseMove,
  kMsgLButtonDown,
  kMsgLButtonUp,
  kMsgLButtonDoubleClick,
  kMsgRButtonDown,
  kMsgQueryNewPalette,
  kMsgPaletteChanged,
};

constexpr uint32_t kHitClient = 1;
constexpr uint32_t kMenuFlagPopup = 0x10;

// Two signed 16-bit values in one parameter: x in the low half, y in the high half.
constexpr intptr_t PackPoint(int32_t x, int32_t y) {
  return static_cast<intptr_t>((static_cast<uint32_t>(y) & 0xFFFF) << 16 |
                               (static_cast<uint32_t>(x) & 0xFFFF));
}
constexpr SPoint UnpackPoint(intptr_t lParam) {
  return SPoint{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
}
constexpr uint32_t LowWord(uintptr_t v) { return static_cast<uint32_t>(v & 0xFFFF); }
constexpr uint32_t HighWord(uintptr_t v) { return static_cast<uint32_t>((v >> 16) & 0xFFFF); }

}  // namespace glim
