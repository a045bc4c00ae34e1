// The module's functions for the page (glim-player.js), with C names and plain arguments: numbers,
// and texts as UTF-8 in the module's memory. No exceptions cross this table.
//
// Usage by the page: glim_members once (the automation table, to define the element's
// properties and methods); per element glim_player_new, glim_player_param..., glim_player_start,
// then calls and events; glim_player_delete when the element leaves the page. Texts returned are
// valid until the next call.
#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "control/member_table.h"
#include "fetch_download.h"
#include "platform/component/result.h"
#include "platform/resources.h"
#include "platform/window_messages.h"
#include "web_player.h"

namespace {

std::string gReturned;  // the last text handed to the page

const char* Returned(std::string text) {
  gReturned = std::move(text);
  return gReturned.c_str();
}

// Texts packed by the page: each followed by a 0x1F separator.
std::vector<std::string> Unpack(const char* packed, int count) {
  std::vector<std::string> texts;
  std::string current;
  for (const char* p = packed; p && *p && static_cast<int>(texts.size()) < count; ++p) {
    if (*p == '\x1F') {
      texts.push_back(std::move(current));
      current.clear();
    } else {
      current += *p;
    }
  }
  return texts;
}

}  // namespace

extern "C" {

// The members of the control's automation interface, one a line: name, kind (0 method, 1 get,
// 2 put) and the count of arguments a call takes.
EMSCRIPTEN_KEEPALIVE const char* glim_members() {
  return Returned(glim::MemberListText());
}

// A cursor image of ours: width, height, hot spot x and y, then the pixels as text digits
// (0 transparent, 1 black, 2 white); empty for the arrow.
EMSCRIPTEN_KEEPALIVE const char* glim_cursor(int shape) {
  glim::CursorImage image = glim::LoadCursorImage(static_cast<glim::CursorShape>(shape));
  if (image.pixels.empty()) return Returned("");
  std::string text = std::to_string(image.width) + " " + std::to_string(image.height) + " " +
                     std::to_string(image.hotX) + " " + std::to_string(image.hotY) + " ";
  for (uint8_t pixel : image.pixels) text += static_cast<char>('0' + pixel);
  return Returned(std::move(text));
}

EMSCRIPTEN_KEEPALIVE web::WebPlayer* glim_player_new(int key, const char* pageLocation) {
  web::WebPlatform::Install();
  auto* player = new web::WebPlayer(key);
  if (!player->Create(pageLocation)) {
    delete player;
    return nullptr;
  }
  return player;
}

EMSCRIPTEN_KEEPALIVE void glim_player_delete(web::WebPlayer* player) { delete player; }

EMSCRIPTEN_KEEPALIVE void glim_player_param(web::WebPlayer* player, const char* name, const char* value) {
  player->AddParam(name, value);
}

// Loads the parameters given so far and activates the control in a window of that size; the
// control's result of the load.
EMSCRIPTEN_KEEPALIVE int glim_player_start(web::WebPlayer* player, int width, int height) {
  glim::HResult hr = player->LoadParams();
  player->Activate(width, height);
  return static_cast<int>(hr);
}

EMSCRIPTEN_KEEPALIVE void glim_player_resize(web::WebPlayer* player, int width, int height) {
  if (player->Window()) player->Window()->Resize(width, height);
}

// A late-bound call: flags 1 method, 2 get, 4 put; `count` argument texts packed. The answer is
// "hr type value": hr in hex, type v (none), i (number), b (boolean 0/1) or s (text).
EMSCRIPTEN_KEEPALIVE const char* glim_player_invoke(web::WebPlayer* player, const char* name, int flags,
                                                    const char* packed, int count) {
  web::WebPlayer::Result result = player->Invoke(name, static_cast<uint16_t>(flags), Unpack(packed, count));
  char hr[16];
  snprintf(hr, sizeof hr, "%08x", static_cast<unsigned>(result.hr));
  return Returned(std::string(hr) + " " + result.type + " " + result.value);
}

EMSCRIPTEN_KEEPALIVE const char* glim_result_text(int hr) {
  return Returned(glim::ResultText(static_cast<glim::HResult>(hr)));
}

// Pointer input in device pixels: 0 move, 1 left down, 2 left up, 3 double click, 4 right down.
EMSCRIPTEN_KEEPALIVE void glim_player_pointer(web::WebPlayer* player, int kind, int x, int y) {
  static constexpr uint32_t kMessages[] = {glim::kMsgMouseMove, glim::kMsgLButtonDown, glim::kMsgLButtonUp,
                                           glim::kMsgLButtonDoubleClick, glim::kMsgRButtonDown};
  if (kind < 0 || kind > 4 || !player->Window()) return;
  player->Window()->PointerMessage(kMessages[kind], x, y);
}

EMSCRIPTEN_KEEPALIVE void glim_player_timer(web::WebPlayer* player, unsigned id) {
  if (player->Window()) player->Window()->TimerFired(id);
}

EMSCRIPTEN_KEEPALIVE void glim_player_paint(web::WebPlayer* player) {
  if (player->Window()) player->Window()->PaintPending();
}

EMSCRIPTEN_KEEPALIVE void glim_player_command(web::WebPlayer* player, int id) {
  if (player->Window()) player->Window()->MenuChosen(static_cast<uint16_t>(id));
}

EMSCRIPTEN_KEEPALIVE void glim_download_arrived(int id, const uint8_t* bytes, unsigned count, double total) {
  web::WebPlatform::Downloads().Arrived(id, bytes, count, total);
}

EMSCRIPTEN_KEEPALIVE void glim_download_ended(int id, int ok, const char* message) {
  web::WebPlatform::Downloads().Ended(id, ok != 0, message ? message : "");
}

}  // extern "C"
