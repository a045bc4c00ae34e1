#include "control/automation_table.h"

#include <iterator>

namespace glim {
namespace {

using enum MemberKind;
using enum ParamKind;

constexpr ParamInfo Value(ParamKind kind) { return {"value", kind}; }

constexpr MemberInfo Get(const char* name, DispId id, ParamKind kind, const char* help) {
  return {name, id, PropertyGet, 1, {Value(kind)}, help};
}

constexpr MemberInfo Put(const char* name, DispId id, ParamKind kind) {
  return {name, id, PropertyPut, 1, {Value(kind)}, ""};
}

constexpr MemberInfo kIGlimmoraMembers[] = {
    Get("ReadyState", kDispIdReadyState, Long, "0=Loading, 1=Uninitialized, 2=Loaded, 3=Interactive, 4=Complete"),
    Get("TotalFrames", kDispIdTotalFrames, Long, "Total number of frames in the movie"),
    Get("Playing", kDispIdPlaying, Bool, "True if the movie is currently playing"),
    Put("Playing", kDispIdPlaying, Bool),
    Get("Quality", kDispIdQuality, Int, "Rendering quality (0=Low, 1=High, 2=AutoLow, 3=AutoHigh"),
    Put("Quality", kDispIdQuality, Int),
    Get("ScaleMode", kDispIdScaleMode, Int, "Scale mode (0=ShowAll, 1= NoBorder, 2 = ExactFit)"),
    Put("ScaleMode", kDispIdScaleMode, Int),
    Get("AlignMode", kDispIdAlignMode, Int, "Align mode (Left=+1, Right=+2, Top=+4, Bottom=+8)"),
    Put("AlignMode", kDispIdAlignMode, Int),
    Get("BackgroundColor", kDispIdBackgroundColor, Long, "Background color (RGB, None=-1)"),
    Put("BackgroundColor", kDispIdBackgroundColor, Long),
    Get("Loop", kDispIdLoop, Bool, "True if the animation loops"),
    Put("Loop", kDispIdLoop, Bool),
    Get("Movie", kDispIdMovie, String, "Path/URL for the movie (.glm) file"),
    Put("Movie", kDispIdMovie, String),
    Get("FrameNum", kDispIdFrameNum, Long, "Currently visible frame number"),
    Put("FrameNum", kDispIdFrameNum, Long),
    {"SetZoomRect", kDispIdSetZoomRect, Method, 4,
     {{"left", Long}, {"top", Long}, {"right", Long}, {"bottom", Long}},
     "Set the current view rectangle used to control zooming"},
    {"Zoom", kDispIdZoom, Method, 1, {{"factor", Int}}, "Zoom in or out on the movie (percentage)"},
    {"Pan", kDispIdPan, Method, 3, {{"x", Long}, {"y", Long}, {"mode", Int}},
     "Pan a zoomed in movie (mode 0 = pixels, 1 = % of window"},
    {"Play", kDispIdPlay, Method, 0, {}, "Play the movie"},
    {"Stop", kDispIdStop, Method, 0, {}, "Stop the movie"},
    {"Back", kDispIdBack, Method, 0, {}, "Go to the previous frame"},
    {"Forward", kDispIdForward, Method, 0, {}, "Go to the next frame"},
    {"Rewind", kDispIdRewind, Method, 0, {}, "Go to the first frame"},
};
static_assert(std::size(kIGlimmoraMembers) == kIGlimmoraMemberCount);

constexpr MemberInfo kDGlimmoraEventsMembers[] = {
    {"OnReadyStateChange", kDispIdOnReadyStateChange, Method, 1, {{"newState", Long}}, ""},
    {"OnProgress", kDispIdOnProgress, Method, 1, {{"percentDone", Long}}, ""},
    {"GMCommand", kDispIdGMCommand, Method, 2, {{"command", String}, {"args", String}}, ""},
};
static_assert(std::size(kDGlimmoraEventsMembers) == kDGlimmoraEventsMemberCount);

constexpr const InterfaceInfo* kLibraryInterfaces[] = {&kIGlimmoraInfo, &kDGlimmoraEventsInfo};
constexpr const ClassInfo* kLibraryClasses[] = {&kGlimmoraClassInfo};

}  // namespace

constexpr InterfaceInfo kIGlimmoraInfo{"IGlimmora", kIidIGlimmora, InterfaceKind::Dual, true, kIGlimmoraMembers};
constexpr InterfaceInfo kDGlimmoraEventsInfo{"DGlimmoraEvents", kIidDGlimmoraEvents, InterfaceKind::DispatchOnly,
                                             true, kDGlimmoraEventsMembers};
constexpr ClassInfo kGlimmoraClassInfo{"Glimmora", kClsidGlimmora, &kIGlimmoraInfo, &kDGlimmoraEventsInfo, true};
constexpr TypeLibraryInfo kGlimmoraObjectsInfo{
    "GlimmoraObjects", "Glimmora Player", kLibidGlimmoraObjects, 1, 0, 0x409, kLibraryInterfaces, kLibraryClasses};

}  // namespace glim
