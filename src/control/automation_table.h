// The control's automation interface and events as tables, with the identifiers of its class,
// interfaces and type library.
//
// `IGlimmora` is the control's dual interface: its members in the order of its functions, each
// with its dispatch id, parameters and help string, made from the rows of the member table
// (member_table.h), which also bind each member's handler. `DGlimmoraEvents` is the interface
// of the events the control fires by their ids through its event connection point (FireEvent).
// The tables are the type information of the library `GlimmoraObjects` and drive late-bound
// calls.
#pragma once

#include "platform/component/dispatch.h"
#include "platform/component/guid.h"

namespace glim {

inline constexpr Guid kClsidGlimmora = GuidFromText("{4B19E7A3-63C2-4F5D-9E21-7D08A5C3B6F4}");
inline constexpr Guid kClsidGlimmoraPropertyPage = GuidFromText("{4B19E7A4-63C2-4F5D-9E21-7D08A5C3B6F4}");
inline constexpr Guid kLibidGlimmoraObjects = GuidFromText("{4B19E7A0-63C2-4F5D-9E21-7D08A5C3B6F4}");
inline constexpr Guid kIidIGlimmora = GuidFromText("{4B19E7A1-63C2-4F5D-9E21-7D08A5C3B6F4}");
inline constexpr Guid kIidDGlimmoraEvents = GuidFromText("{4B19E7A2-63C2-4F5D-9E21-7D08A5C3B6F4}");

// The version-independent ProgID and the one of the current version.
inline constexpr char kProgIdGlimmora[] = "Glimmora.Glimmora";
inline constexpr char kProgIdGlimmoraCurrent[] = "Glimmora.Glimmora.1";

// Dispatch ids of IGlimmora. A property's get and put share one id.
enum GlimmoraDispId : DispId {
  kDispIdReadyState = -525,
  kDispIdTotalFrames = 124,
  kDispIdPlaying = 125,
  kDispIdQuality = 105,
  kDispIdScaleMode = 120,
  kDispIdAlignMode = 121,
  kDispIdBackgroundColor = 123,
  kDispIdLoop = 106,
  kDispIdMovie = 102,
  kDispIdFrameNum = 107,
  kDispIdSetZoomRect = 109,
  kDispIdZoom = 118,
  kDispIdPan = 119,
  kDispIdPlay = 112,
  kDispIdStop = 113,
  kDispIdBack = 114,
  kDispIdForward = 115,
  kDispIdRewind = 116,
};

// Dispatch ids of DGlimmoraEvents.
enum GlimmoraEventDispId : DispId {
  kDispIdOnReadyStateChange = -609,
  kDispIdOnProgress = 1958,
  kDispIdGMCommand = 150,
};

inline constexpr uint32_t kDGlimmoraEventsMemberCount = 3;

extern const InterfaceInfo kIGlimmoraInfo;
extern const InterfaceInfo kDGlimmoraEventsInfo;
// The creatable class Glimmora: default interface IGlimmora, events DGlimmoraEvents.
extern const ClassInfo kGlimmoraClassInfo;
// GlimmoraObjects 1.0, locale 0x409, "Glimmora Player".
extern const TypeLibraryInfo kGlimmoraObjectsInfo;

}  // namespace glim
