// IGlimmora: the properties and methods a container calls, by function or by name.
#include "control/glimmora_control.h"

namespace glim {
namespace {

// Red, green and blue of 0x00RRGGBB as an opaque colour, and back.
Rgba RgbValueToColour(int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  return MakeRgba((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}
int32_t ColourToRgbValue(Rgba colour) {
  return static_cast<int32_t>((colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF));
}

}  // namespace

void GlimmoraControl::SetterTail(DispId id, bool updateView) {
  if (updateView) view_.UpdateView(2);
  NotifyChanged(id);
  SetDirty();
}

HResult GlimmoraControl::GetReadyState(int32_t* state) {
  if (!state) return E_POINTER;
  *state = readyState_;
  return S_OK;
}

HResult GlimmoraControl::GetTotalFrames(int32_t* frames) {
  if (!frames) return E_POINTER;
  if (view_.stream.EnsureHeader()) {
    *frames = view_.stream.FrameCount();
    return S_OK;
  }
  return view_.stream.Error() != 0 ? E_FAIL : E_PENDING;
}

HResult GlimmoraControl::GetPlaying(VariantBool* playing) {
  if (!playing) return E_POINTER;
  bool on = Window() ? !view_.stopped : view_.playOnLoad != 0;
  *playing = on ? kVariantTrue : kVariantFalse;
  return S_OK;
}

HResult GlimmoraControl::PutPlaying(VariantBool playing) {
  if (playing) {
    Play();
  } else {
    Stop();
  }
  view_.playOnLoad = playing;  // sign-extended: TRUE is -1
  return S_OK;
}

HResult GlimmoraControl::GetQuality(int32_t* quality) {
  if (!quality) return E_POINTER;
  *quality = (view_.autoQuality ? 2 : 0) + (view_.highQuality ? 1 : 0);
  return S_OK;
}

HResult GlimmoraControl::PutQuality(int32_t quality) {
  view_.highQuality = quality & 1;
  view_.autoQuality = (quality >> 1) & 1;
  SetterTail(kDispIdQuality, true);
  return S_OK;
}

HResult GlimmoraControl::GetScaleMode(int32_t* mode) {
  if (!mode) return E_POINTER;
  *mode = static_cast<int32_t>(view_.scaleAlign & 15);
  return S_OK;
}

HResult GlimmoraControl::PutScaleMode(int32_t mode) {
  // Not masked: a value above 15 also sets align bits, as the word has always taken it.
  view_.scaleAlign = (view_.scaleAlign & ~15u) | static_cast<uint32_t>(mode);
  SetterTail(kDispIdScaleMode, true);
  return S_OK;
}

HResult GlimmoraControl::GetAlignMode(int32_t* mode) {
  if (!mode) return E_POINTER;
  *mode = static_cast<int32_t>(view_.scaleAlign) >> 4;
  return S_OK;
}

HResult GlimmoraControl::PutAlignMode(int32_t mode) {
  view_.scaleAlign = (view_.scaleAlign & 15u) | (static_cast<uint32_t>(mode) << 4);
  SetterTail(kDispIdAlignMode, true);
  return S_OK;
}

HResult GlimmoraControl::GetBackgroundColor(int32_t* colour) {
  if (!colour) return E_POINTER;
  bool fromControl = view_.display.BackgroundPriority() >= kBackgroundPriorityControl;
  *colour = fromControl ? ColourToRgbValue(view_.display.BackgroundColour()) : -1;
  return S_OK;
}

HResult GlimmoraControl::PutBackgroundColor(int32_t colour) {
  if (colour >= 0) {
    view_.display.ReplaceBackground(RgbValueToColour(colour), kBackgroundPriorityControl);
    view_.UpdateView(2);
  } else if (view_.display.BackgroundPriority() >= kBackgroundPriorityControl) {
    view_.display.ReplaceBackground(0xFFFFFFFF, 0);  // no colour: shown as white
    view_.UpdateView(2);
  }
  NotifyChanged(kDispIdBackgroundColor);
  SetDirty();
  return S_OK;
}

HResult GlimmoraControl::GetLoop(VariantBool* loop) {
  if (!loop) return E_POINTER;
  *loop = view_.loop ? kVariantTrue : kVariantFalse;
  return S_OK;
}

HResult GlimmoraControl::PutLoop(VariantBool loop) {
  view_.loop = loop != 0;
  SetterTail(kDispIdLoop, false);
  return S_OK;
}

HResult GlimmoraControl::GetMovie(Bstr* location) {
  if (!location) return E_POINTER;
  *location = CodePageToString(movieUrl_ ? *movieUrl_ : std::string());
  return *location ? S_OK : E_OUTOFMEMORY;
}

HResult GlimmoraControl::PutMovie(Bstr location) {
  std::string text = StringToCodePage(location);
  HResult hr = SetMovie(text.c_str());
  SetterTail(kDispIdMovie, false);
  return hr;
}

HResult GlimmoraControl::GetFrameNum(int32_t* frame) {
  if (!frame) return E_POINTER;
  *frame = view_.CurrentFrame();
  return S_OK;
}

HResult GlimmoraControl::PutFrameNum(int32_t frame) {
  view_.GotoFrame(frame);
  return S_OK;
}

HResult GlimmoraControl::SetZoomRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  view_.SetZoomRect(left, top, right, bottom);
  return S_OK;
}

HResult GlimmoraControl::Zoom(int32_t factor) {
  if (factor == 0) {
    view_.ShowAll();
    return S_OK;
  }
  // A percentage as 16.16, with the 32-bit product's wrap for absurd factors.
  Fixed scale = static_cast<Fixed>(static_cast<int32_t>(static_cast<uint32_t>(factor) * 65536u) / 100);
  view_.ZoomBy(scale, nullptr);
  return S_OK;
}

HResult GlimmoraControl::Pan(int32_t x, int32_t y, int32_t mode) { return view_.PanBy(x, y, mode); }

HResult GlimmoraControl::Play() {
  view_.StartPlay();
  NotifyChanged(kDispIdPlay);
  SetDirty();
  return S_OK;
}

HResult GlimmoraControl::Stop() {
  view_.StopPlay();
  NotifyChanged(kDispIdPlay);
  SetDirty();
  return S_OK;
}

HResult GlimmoraControl::Back() {
  view_.GotoFrame(view_.CurrentFrame() - 1);
  return S_OK;
}

HResult GlimmoraControl::Forward() {
  view_.GotoFrame(view_.CurrentFrame() + 1);
  return S_OK;
}

HResult GlimmoraControl::Rewind() {
  view_.GotoFrame(0);
  return S_OK;
}

// Late-bound calls reach the same functions: each member of the interface table is bound to
// the function of its position.
void GlimmoraControl::BindAutomation() {
  DispatchTable& t = Table();
  using K = MemberKind;
  auto getLong = [](HResult (GlimmoraControl::*get)(int32_t*), GlimmoraControl* self) {
    return [self, get](const DispatchArgs&, Variant* result) {
      int32_t value = 0;
      HResult hr = (self->*get)(&value);
      if (Succeeded(hr)) *result = VariantFromI4(value);
      return hr;
    };
  };
  auto putLong = [](HResult (GlimmoraControl::*put)(int32_t), GlimmoraControl* self) {
    return [self, put](const DispatchArgs& a, Variant*) { return (self->*put)(a.Long(0)); };
  };
  auto getBool = [](HResult (GlimmoraControl::*get)(VariantBool*), GlimmoraControl* self) {
    return [self, get](const DispatchArgs&, Variant* result) {
      VariantBool value = 0;
      HResult hr = (self->*get)(&value);
      if (Succeeded(hr)) *result = VariantFromBool(value != 0);
      return hr;
    };
  };
  auto putBool = [](HResult (GlimmoraControl::*put)(VariantBool), GlimmoraControl* self) {
    return [self, put](const DispatchArgs& a, Variant*) { return (self->*put)(a.Bool(0)); };
  };
  auto method = [](HResult (GlimmoraControl::*call)(), GlimmoraControl* self) {
    return [self, call](const DispatchArgs&, Variant*) { return (self->*call)(); };
  };

  t.Bind(kDispIdReadyState, K::PropertyGet, getLong(&GlimmoraControl::GetReadyState, this));
  t.Bind(kDispIdTotalFrames, K::PropertyGet, getLong(&GlimmoraControl::GetTotalFrames, this));
  t.Bind(kDispIdPlaying, K::PropertyGet, getBool(&GlimmoraControl::GetPlaying, this));
  t.Bind(kDispIdPlaying, K::PropertyPut, putBool(&GlimmoraControl::PutPlaying, this));
  t.Bind(kDispIdQuality, K::PropertyGet, getLong(&GlimmoraControl::GetQuality, this));
  t.Bind(kDispIdQuality, K::PropertyPut, putLong(&GlimmoraControl::PutQuality, this));
  t.Bind(kDispIdScaleMode, K::PropertyGet, getLong(&GlimmoraControl::GetScaleMode, this));
  t.Bind(kDispIdScaleMode, K::PropertyPut, putLong(&GlimmoraControl::PutScaleMode, this));
  t.Bind(kDispIdAlignMode, K::PropertyGet, getLong(&GlimmoraControl::GetAlignMode, this));
  t.Bind(kDispIdAlignMode, K::PropertyPut, putLong(&GlimmoraControl::PutAlignMode, this));
  t.Bind(kDispIdBackgroundColor, K::PropertyGet, getLong(&GlimmoraControl::GetBackgroundColor, this));
  t.Bind(kDispIdBackgroundColor, K::PropertyPut, putLong(&GlimmoraControl::PutBackgroundColor, this));
  t.Bind(kDispIdLoop, K::PropertyGet, getBool(&GlimmoraControl::GetLoop, this));
  t.Bind(kDispIdLoop, K::PropertyPut, putBool(&GlimmoraControl::PutLoop, this));
  t.Bind(kDispIdMovie, K::PropertyGet, [this](const DispatchArgs&, Variant* result) {
    Bstr location = nullptr;
    HResult hr = GetMovie(&location);
    if (Succeeded(hr)) {
      result->type = VarType::String;
      result->text = location;  // the variant owns it now
    }
    return hr;
  });
  t.Bind(kDispIdMovie, K::PropertyPut, [this](const DispatchArgs& a, Variant*) { return PutMovie(a.String(0)); });
  t.Bind(kDispIdFrameNum, K::PropertyGet, getLong(&GlimmoraControl::GetFrameNum, this));
  t.Bind(kDispIdFrameNum, K::PropertyPut, putLong(&GlimmoraControl::PutFrameNum, this));
  t.Bind(kDispIdSetZoomRect, K::Method, [this](const DispatchArgs& a, Variant*) {
    return SetZoomRect(a.Long(0), a.Long(1), a.Long(2), a.Long(3));
  });
  t.Bind(kDispIdZoom, K::Method, [this](const DispatchArgs& a, Variant*) { return Zoom(a.Long(0)); });
  t.Bind(kDispIdPan, K::Method, [this](const DispatchArgs& a, Variant*) { return Pan(a.Long(0), a.Long(1), a.Long(2)); });
  t.Bind(kDispIdPlay, K::Method, method(&GlimmoraControl::Play, this));
  t.Bind(kDispIdStop, K::Method, method(&GlimmoraControl::Stop, this));
  t.Bind(kDispIdBack, K::Method, method(&GlimmoraControl::Back, this));
  t.Bind(kDispIdForward, K::Method, method(&GlimmoraControl::Forward, this));
  t.Bind(kDispIdRewind, K::Method, method(&GlimmoraControl::Rewind, this));
}

}  // namespace glim
