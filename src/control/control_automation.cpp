// IGlimmora: the properties and methods a container calls, and the settings a page saves, as
// the rows of the member table (member_table.h) with their get, put and call functions.
#include <array>

#include "control/glimmora_control.h"
#include "control/member_table.h"
#include "control/property_page.h"

namespace glim {
namespace {

// Red, green and blue of 0x00RRGGBB as an opaque colour, and back.
Rgba RgbValueToColour(int32_t value) {
  // Takes bits 16..23 as red, 8..15 as green and 0..7 as blue, and ignores the top byte. For
  // example, 0x00336699 gives red 0x33, green 0x66 and blue 0x99.
  uint32_t v = static_cast<uint32_t>(value);
  return MakeRgba((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}
int32_t ColourToRgbValue(Rgba colour) {
  // Moves the colour's low byte to bits 16..23, keeps its middle byte in place, and moves byte 2
  // to the low byte, dropping the top byte. For example, a colour of 0x..996633 yields 0x00336699.
  return static_cast<int32_t>((colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF));
}

// Each property getter ends here; the overload picks an integer or a boolean variant and always
// reports S_OK.
HResult Store(Variant* value, int32_t number) {
  *value = VariantFromI4(number);
  return S_OK;
}
HResult Store(Variant* value, bool on) {
  *value = VariantFromBool(on);
  return S_OK;
}

// ---- Properties ----

HResult GetReadyState(GlimmoraControl& c, Variant* value) { return Store(value, c.ReadyState()); }

HResult GetTotalFrames(GlimmoraControl& c, Variant* value) {
  MovieStream& stream = c.View().stream;
  // Before the header is in, it reports E_FAIL when the stream has recorded an error. Otherwise it
  // reports E_PENDING, so a caller may ask again once more data arrives.
  if (stream.EnsureHeader()) return Store(value, stream.FrameCount());
  return stream.Error() != 0 ? E_FAIL : E_PENDING;
}

// Without a window: whether the movie will play once it is loaded.
HResult GetPlaying(GlimmoraControl& c, Variant* value) {
  PlayerView& view = c.View();
  // With a window it reports whether the view is running; without one, the play-on-load flag.
  return Store(value, c.HasWindow() ? !view.Stopped() : view.PlayOnLoad());
}

HResult PutPlaying(GlimmoraControl& c, const DispatchArgs& a) {
  bool play = a.Bool(0) != 0;
  HResult hr = play ? c.Play() : c.Stop();
  // The choice is also stored as play-on-load, so a movie loaded later follows the last put.
  c.View().SetPlayOnLoad(play);
  return hr;
}

HResult GetQuality(GlimmoraControl& c, Variant* value) {
  const PlayerView& view = c.View();
  // 2 for automatic plus 1 for high quality: automatic and high gives 3, kQualityAutoHigh.
  return Store(value, (view.AutoQuality() ? 2 : 0) + (view.HighQuality() ? 1 : 0));
}

HResult PutQuality(GlimmoraControl& c, const DispatchArgs& a) {
  // Bit 0 is passed as high quality and bit 1 as automatic; higher bits are ignored. For example,
  // 3 sets both and 2 sets automatic low.
  c.View().SetQuality((a.Long(0) & 1) != 0, ((a.Long(0) >> 1) & 1) != 0);
  return S_OK;
}

HResult GetScaleMode(GlimmoraControl& c, Variant* value) {
  // The scale mode is the low four bits of the scale-and-align word.
  return Store(value, static_cast<int32_t>(c.View().ScaleAlign() & 15));
}

HResult PutScaleMode(GlimmoraControl& c, const DispatchArgs& a) {
  // Not masked: a value above 15 also sets align bits, as the word has always taken it.
  PlayerView& view = c.View();
  // For example, word 0x25 with value 2 gives 0x22; with value 0x12 it gives 0x32.
  view.SetScaleAlign((view.ScaleAlign() & ~15u) | static_cast<uint32_t>(a.Long(0)));
  return S_OK;
}

HResult GetAlignMode(GlimmoraControl& c, Variant* value) {
  // Shifts the word as a signed value. For example, 0x35 gives 3, left plus right.
  return Store(value, static_cast<int32_t>(c.View().ScaleAlign()) >> 4);
}

HResult PutAlignMode(GlimmoraControl& c, const DispatchArgs& a) {
  PlayerView& view = c.View();
  // Keeps the scale bits and places the flags from bit 4 up. For example, word 0x01 with value 5
  // (left plus top) gives 0x51.
  view.SetScaleAlign((view.ScaleAlign() & 15u) | (static_cast<uint32_t>(a.Long(0)) << 4));
  return S_OK;
}

// -1 when the control has set no colour of its own.
HResult GetBackgroundColor(GlimmoraControl& c, Variant* value) {
  const DisplayList& display = c.View().display;
  // A colour counts only at control priority or above; one with a lower priority reads as -1.
  bool fromControl = display.BackgroundPriority() >= kBackgroundPriorityControl;
  return Store(value, fromControl ? ColourToRgbValue(display.BackgroundColour()) : -1);
}

HResult PutBackgroundColor(GlimmoraControl& c, const DispatchArgs& a) {
  // Any negative value clears the control's colour, not just -1.
  if (a.Long(0) >= 0) {
    c.View().SetControlBackground(RgbValueToColour(a.Long(0)));
  } else {
    c.View().ClearControlBackground();
  }
  return S_OK;
}

HResult GetLoop(GlimmoraControl& c, Variant* value) { return Store(value, c.View().Loop()); }

HResult PutLoop(GlimmoraControl& c, const DispatchArgs& a) {
  c.View().SetLoop(a.Bool(0) != 0);
  return S_OK;
}

// The location in the system code page, as the control keeps it.
HResult GetMovie(GlimmoraControl& c, Variant* value) {
  const std::optional<std::string>& location = c.MovieLocation();
  // A missing location is reported as an empty string. A null converted text means the conversion
  // failed, hence E_OUTOFMEMORY.
  value->type = VarType::String;
  value->text = CodePageToString(location ? *location : std::string());
  return value->text ? S_OK : E_OUTOFMEMORY;
}

HResult PutMovie(GlimmoraControl& c, const DispatchArgs& a) {
  std::string text = StringToCodePage(a.String(0));
  // The converted text lives until SetMovie returns, which `c_str` needs.
  return c.SetMovie(text.c_str());
}

HResult GetFrameNum(GlimmoraControl& c, Variant* value) { return Store(value, c.View().CurrentFrame()); }

HResult PutFrameNum(GlimmoraControl& c, const DispatchArgs& a) {
  // The frame is passed on unchecked; PlayerView decides what an out-of-range number does.
  c.View().GotoFrame(a.Long(0));
  return S_OK;
}

// ---- Methods ----

HResult SetZoomRect(GlimmoraControl& c, const DispatchArgs& a) {
  c.View().SetZoomRect(a.Long(0), a.Long(1), a.Long(2), a.Long(3));
  return S_OK;
}

HResult Zoom(GlimmoraControl& c, const DispatchArgs& a) {
  int32_t factor = a.Long(0);
  // A factor of 0 shows the whole movie instead of zooming.
  if (factor == 0) {
    c.View().ShowAll();
    return S_OK;
  }
  // A percentage as 16.16, with the 32-bit product's wrap for absurd factors.
  Fixed scale = static_cast<Fixed>(static_cast<int32_t>(static_cast<uint32_t>(factor) * 65536u) / 100);
  c.View().ZoomBy(scale, nullptr);
  return S_OK;
}

HResult Pan(GlimmoraControl& c, const DispatchArgs& a) {
  // The third argument is the pan mode (kPanPixels or kPanPercent).
  return static_cast<HResult>(c.View().PanBy(a.Long(0), a.Long(1), a.Long(2)));  // always 0 (S_OK)
}
HResult Play(GlimmoraControl& c, const DispatchArgs&) { return c.Play(); }
HResult Stop(GlimmoraControl& c, const DispatchArgs&) { return c.Stop(); }

HResult Back(GlimmoraControl& c, const DispatchArgs&) {
  // From frame 0 this passes -1 to GotoFrame.
  c.View().GotoFrame(c.View().CurrentFrame() - 1);
  return S_OK;
}

HResult Forward(GlimmoraControl& c, const DispatchArgs&) {
  c.View().GotoFrame(c.View().CurrentFrame() + 1);
  return S_OK;
}

HResult Rewind(GlimmoraControl& c, const DispatchArgs&) {
  // Frame 0 is the first frame; frames are numbered from zero here.
  c.View().GotoFrame(0);
  return S_OK;
}

// ---- Settings saved in the bag without a member ----

// The running state is saved, not whether it would play on load: a page shows what ran.
HResult GetPlayState(GlimmoraControl& c, Variant* value) { return Store(value, !c.View().Stopped()); }

HResult PutPlayOnLoad(GlimmoraControl& c, const DispatchArgs& a) {
  // Only the play-on-load flag changes; unlike PutPlaying, nothing starts or stops.
  c.View().SetPlayOnLoad(a.Bool(0) != 0);
  return S_OK;
}

HResult GetDeviceFont(GlimmoraControl& c, Variant* value) { return Store(value, c.View().display.DeviceFontMode()); }

HResult PutDeviceFont(GlimmoraControl& c, const DispatchArgs& a) {
  c.View().display.SetDeviceFontMode(a.Bool(0) != 0);
  return S_OK;
}

HResult GetMenu(GlimmoraControl& c, Variant* value) { return Store(value, c.View().MenuEnabled()); }

HResult PutMenu(GlimmoraControl& c, const DispatchArgs& a) {
  c.View().SetMenuEnabled(a.Bool(0) != 0);
  return S_OK;
}

// ---- The rows ----

using enum MemberRowKind;
using enum ParamKind;
using enum PageForm;

// The rows in order: members of IGlimmora come from them in this order, with their handlers. The
// rows of kind Setting have kDispIdUnknown and only bag entries. Methods keep their call in the
// `put` slot, and the rows with `notifiesChange` set are the ones listed as reporting changes.
constexpr MemberRow kMemberRows[] = {
    {.name = "ReadyState", .dispid = kDispIdReadyState, .kind = ReadOnlyProperty, .type = Long,
     .help = "0=Loading, 1=Uninitialized, 2=Loaded, 3=Interactive, 4=Complete", .get = GetReadyState},
    {.name = "TotalFrames", .dispid = kDispIdTotalFrames, .kind = ReadOnlyProperty, .type = Long,
     .help = "Total number of frames in the movie", .get = GetTotalFrames},
    {.name = "Playing", .dispid = kDispIdPlaying, .kind = Property, .type = Bool,
     .help = "True if the movie is currently playing", .get = GetPlaying, .put = PutPlaying,
     .page = {kPagePlay, Check}},
    {.name = "Quality", .dispid = kDispIdQuality, .kind = Property, .type = Int,
     .help = "Rendering quality (0=Low, 1=High, 2=AutoLow, 3=AutoHigh", .get = GetQuality, .put = PutQuality,
     .notifiesChange = true, .bag = {u"Quality", nullptr, BagForm::QualityName, 5}, .page = {kPageQuality, List}},
    {.name = "ScaleMode", .dispid = kDispIdScaleMode, .kind = Property, .type = Int,
     .help = "Scale mode (0=ShowAll, 1= NoBorder, 2 = ExactFit)", .get = GetScaleMode, .put = PutScaleMode,
     .notifiesChange = true, .bag = {u"Scale", nullptr, BagForm::ScaleName, 6}, .page = {kPageScale, List}},
    {.name = "AlignMode", .dispid = kDispIdAlignMode, .kind = Property, .type = Int,
     .help = "Align mode (Left=+1, Right=+2, Top=+4, Bottom=+8)", .get = GetAlignMode, .put = PutAlignMode,
     .notifiesChange = true, .bag = {u"SAlign", nullptr, BagForm::AlignLetters, 7},
     .page = {kPageHorizontalAlign, AlignLists}},
    {.name = "BackgroundColor", .dispid = kDispIdBackgroundColor, .kind = Property, .type = Long,
     .help = "Background color (RGB, None=-1)", .get = GetBackgroundColor, .put = PutBackgroundColor,
     .notifiesChange = true, .bag = {u"BGColor", nullptr, BagForm::HexRgb, 4}, .page = {kPageBackground, RgbEdits}},
    {.name = "Loop", .dispid = kDispIdLoop, .kind = Property, .type = Bool, .help = "True if the animation loops",
     .get = GetLoop, .put = PutLoop, .notifiesChange = true, .bag = {u"Loop", nullptr, BagForm::Bool, 2},
     .page = {kPageLoop, Check}},
    {.name = "Movie", .dispid = kDispIdMovie, .kind = Property, .type = String,
     .help = "Path/URL for the movie (.glm) file", .get = GetMovie, .put = PutMovie, .notifiesChange = true,
     .bag = {u"Movie", u"SRC", BagForm::Text, 1}, .page = {kPageMovie, Edit}},
    {.name = "FrameNum", .dispid = kDispIdFrameNum, .kind = Property, .type = Long,
     .help = "Currently visible frame number", .get = GetFrameNum, .put = PutFrameNum},
    {.name = "SetZoomRect", .dispid = kDispIdSetZoomRect, .kind = Method, .type = Long,
     .help = "Set the current view rectangle used to control zooming", .put = SetZoomRect, .paramCount = 4,
     .params = {{"left", Long}, {"top", Long}, {"right", Long}, {"bottom", Long}}},
    {.name = "Zoom", .dispid = kDispIdZoom, .kind = Method, .type = Long,
     .help = "Zoom in or out on the movie (percentage)", .put = Zoom, .paramCount = 1, .params = {{"factor", Int}}},
    {.name = "Pan", .dispid = kDispIdPan, .kind = Method, .type = Long,
     .help = "Pan a zoomed in movie (mode 0 = pixels, 1 = % of window", .put = Pan, .paramCount = 3,
     .params = {{"x", Long}, {"y", Long}, {"mode", Int}}},
    {.name = "Play", .dispid = kDispIdPlay, .kind = Method, .type = Long, .help = "Play the movie", .put = Play},
    {.name = "Stop", .dispid = kDispIdStop, .kind = Method, .type = Long, .help = "Stop the movie", .put = Stop},
    {.name = "Back", .dispid = kDispIdBack, .kind = Method, .type = Long, .help = "Go to the previous frame",
     .put = Back},
    {.name = "Forward", .dispid = kDispIdForward, .kind = Method, .type = Long, .help = "Go to the next frame",
     .put = Forward},
    {.name = "Rewind", .dispid = kDispIdRewind, .kind = Method, .type = Long, .help = "Go to the first frame",
     .put = Rewind},
    {.name = "PlayState", .dispid = kDispIdUnknown, .kind = Setting, .type = Bool, .help = "", .get = GetPlayState,
     .put = PutPlayOnLoad, .bag = {u"Play", nullptr, BagForm::Bool, 3}},
    {.name = "DeviceFont", .dispid = kDispIdUnknown, .kind = Setting, .type = Bool, .help = "",
     .get = GetDeviceFont, .put = PutDeviceFont, .bag = {u"DeviceFont", nullptr, BagForm::Bool, 8}},
    {.name = "Menu", .dispid = kDispIdUnknown, .kind = Setting, .type = Bool, .help = "", .get = GetMenu,
     .put = PutMenu, .bag = {u"Menu", nullptr, BagForm::Bool, 9}},
};

// ---- The type information, made from the rows ----

constexpr size_t kInterfaceMemberCount = InterfaceMemberCount(kMemberRows);
// The count is computed first because the array's size must be a constant; both are built at
// compile time from the rows.
constexpr std::array<MemberInfo, kInterfaceMemberCount> kIGlimmoraMembers =
    InterfaceMembers<kInterfaceMemberCount>(kMemberRows);

}  // namespace

// Matches the extern declaration in automation_table.h; automation_table.cpp uses its address in
// the class and library records.
constexpr InterfaceInfo kIGlimmoraInfo{"IGlimmora", kIidIGlimmora, InterfaceKind::Dual, true, kIGlimmoraMembers};

// Give other code the rows and the interface built from them.
std::span<const MemberRow> MemberRows() { return kMemberRows; }
const InterfaceInfo& MemberInterface() { return kIGlimmoraInfo; }

// ---- The control's own calls ----

void GlimmoraControl::PropertyChanged(DispId id) {
  // Notifies first, then marks the control dirty, so every change reported here is also saved.
  NotifyChanged(id);
  SetDirty();
}

HResult GlimmoraControl::Play() {
  view_.StartPlay();
  // Play and Stop both report kDispIdPlay after changing the view.
  PropertyChanged(kDispIdPlay);
  return S_OK;
}

HResult GlimmoraControl::Stop() {
  view_.StopPlay();
  PropertyChanged(kDispIdPlay);
  return S_OK;
}

}  // namespace glim
