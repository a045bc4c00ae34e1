/*
 * Hosts the player control for the drive command. It embeds the control in a container, receives
 * its events and prints each one as a JSON line stamped with the headless clock's milliseconds,
 * and gets, sets and calls its automation members by name. Activate comes after Create and any
 * LoadParams and Open: it makes the headless window, hooks cursor and menu callbacks that also
 * print, and waits in real time for the movie's header. Wait advances the window's clock in 10 ms
 * slices, pumping downloads and painting after each slice. The downloading_ flag is set when a
 * download starts and cleared when one ends, and it decides whether a pump waits real time for
 * network data.
 */
#include "drive_host.h"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <iostream>

#include "base/ascii.h"
#include "control/member_table.h"
#include "platform/component/persist.h"

namespace glimplay {
namespace {

constexpr uint32_t kWaitSlice = 10;           // ms of clock between two download pumps
// Activate stops waiting after this much wall time, even if the download is still running.
constexpr int32_t kHeaderWaitMs = 30000;      // real time allowed for a movie's header to arrive

// Only 16- and 32-bit integers, booleans and strings become JSON values, and any nonzero bool is
// true. Every other variant type becomes null.
Json VariantJson(const glim::Variant& v) {
  switch (v.type) {
    case glim::VarType::I2: return v.i2;
    case glim::VarType::I4: return v.i4;
    case glim::VarType::Bool: return v.boolValue != 0;
    case glim::VarType::String: return glim::StringToUtf8(v.text);
    default: return nullptr;
  }
}

// The trailing slash is added because the result serves as the base location when none is given.
// If getcwd fails, the relative "./" is used instead.
std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) + "/" : std::string("./");
}

}  // namespace

// services_ gets pointers to clock_ and to the owned download service, so both of those must
// outlive it.
DriveHost::DriveHost(const DriveHostOptions& options)
    : baseLocation_(options.baseLocation.empty() ? CurrentDirectory() : options.baseLocation),
      downloads_(std::make_unique<glim::StandardDownloadService>(
          glim::FileDownloadOptions{options.downloadChunk, options.downloadInterval})),
      services_({.clock = &clock_, .downloads = downloads_.get()}) {}

// The window's handler points at the container, so it is cleared here so that no later window
// callback reaches the closed container.
DriveHost::~DriveHost() {
  container_.Close();
  if (window_) window_->SetHandler(nullptr);
}

// Rebuilds the object with event first and time second, followed by the other keys. A line with no
// event key gets null in that place.
void DriveHost::Print(Json line) {
  Json stamped{{"event", line["event"]}, {"time", clock_.Milliseconds()}};
  for (auto& [key, value] : line.items())
    if (key != "event") stamped[key] = value;
  std::cout << stamped.dump() << "\n";
}

// Embeds the control object the caller passed, using the base location and this host. A failed
// result becomes the error text.
bool DriveHost::Create(glim::Unknown* object, std::string* error) {
  glim::HResult hr = container_.Embed(object, baseLocation_, this);
  if (glim::Failed(hr)) {
    *error = "cannot create the player control (" + glim::ResultText(hr) + ")";
    return false;
  }
  return true;
}

void DriveHost::ReadyStateChanged(int32_t state) {
  // 3: a download begins (the first movie's, or a later one's after `set Movie`), so waits pump
  // the network in real time again until it ends.
  if (state == 3) downloading_ = true;
  Print({{"event", "OnReadyStateChange"}, {"state", state}});
}

void DriveHost::Progress(int32_t percent) { Print({{"event", "OnProgress"}, {"percent", percent}}); }

void DriveHost::Command(const std::string& command, const std::string& args) {
  Print({{"event", "GMCommand"}, {"command", command}, {"args", args}});
}

void DriveHost::FrameChanged(int32_t frame) { Print({{"event", "frame"}, {"frame", frame}}); }

glim::HResult DriveHost::OpenLocation(const std::string& location, const std::string& target) {
  Print({{"event", "navigate"}, {"url", location}, {"target", target}});
  return glim::S_OK;
}

void DriveHost::LocationRefused(const std::string& location, const std::string& reason) {
  Print({{"event", "navigationRefused"}, {"url", location}, {"reason", reason}});
}

// Clears downloading_ whether or not the download succeeded. This ends Activate's header wait and
// makes later waits stop spending real time. A failure before the header is known is kept in
// downloadError_ for the caller to report. A success prints nothing.
void DriveHost::DownloadEnded(const std::string&, bool ok, const std::string& message) {
  downloading_ = false;
  if (ok) return;
  if (!HeaderKnown()) downloadError_ = message;
  Print({{"event", "downloadFailed"}, {"message", message}});
}

void DriveHost::MovieProblemFound(const glim::MovieProblem& problem) {
  problemTold_ = true;
  Print({{"event", "movieProblem"},
         {"problem", glim::MovieProblemName(problem.kind)},
         {"message", problem.message},
         {"framesArrived", problem.framesArrived},
         {"framesAnnounced", problem.framesAnnounced},
         {"byteOffset", problem.byteOffset}});
}

// With no parameters, nothing is sent to the control and the call succeeds.
bool DriveHost::LoadParams(const std::vector<std::pair<std::string, std::string>>& params, std::string* error) {
  if (params.empty()) return true;
  glim::HResult hr = container_.LoadParams(params);
  if (glim::Failed(hr)) *error = "the control did not take the parameters (" + glim::ResultText(hr) + ")";
  return glim::Succeeded(hr);
}

// Opening a location is simply setting the Movie property.
glim::HResult DriveHost::Open(const std::string& location) { return Set("Movie", location); }

void DriveHost::Activate(int32_t width, int32_t height) {
  window_ = std::make_unique<glim::HeadlessWindow>(&clock_, width, height);
  window_->SetHandler(&container_);
  window_->onCursorChange = [this](glim::CursorShape shape) {
    Print({{"event", "cursor"}, {"cursor", glim::CursorName(shape)}});
  };
  window_->onMenuOpened = [this](const glim::PopupMenu& menu) {
    Json items = Json::array();
    for (const glim::MenuItem& item : menu.items) {
      if (item.IsSeparator()) continue;
      items.push_back({{"id", item.id}, {"text", item.text}, {"checked", item.checked}, {"grayed", item.grayed}});
    }
    Print({{"event", "menu"}, {"menu", menu.resourceId}, {"items", items}});
  };
  // Set before activation so the header wait below runs even before any ready-state change
  // arrives.
  downloading_ = true;
  // A control that cannot be activated shows and downloads nothing: the header wait below ends
  // without a header, which the caller reports.
  (void)container_.Activate(window_.get());
  // The movie's first bytes: at once for a local file, within real time for the network.
  auto start = std::chrono::steady_clock::now();
  // One pump first, so data that is available at once arrives without entering the loop. The loop
  // then pumps up to 20 ms at a time until the header is known, a download ends, the pump returns
  // false, or 30 s of real time pass.
  PumpDownloads();
  while (downloading_ && !HeaderKnown() &&
         std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kHeaderWaitMs)) {
    if (!downloads_->Pump(static_cast<uint32_t>(clock_.Now31()), 20)) break;
  }
  window_->PumpPaint();
}

// The header counts as known once TotalFrames can be read, and it is never known before the
// control is embedded.
bool DriveHost::HeaderKnown() {
  int32_t frames = 0;
  return container_.Embedded() && glim::Succeeded(glim::GetLong(container_.Control(), glim::kDispIdTotalFrames, &frames));
}

// Only an E_FAIL answer for TotalFrames counts as not a movie; any other failure does not.
bool DriveHost::NotAMovie() {
  int32_t frames = 0;
  return container_.Embedded() && glim::GetLong(container_.Control(), glim::kDispIdTotalFrames, &frames) == glim::E_FAIL;
}

// Pumps without waiting any real time, then paints whatever changed.
void DriveHost::PumpDownloads() {
  downloads_->Pump(static_cast<uint32_t>(clock_.Now31()), 0);
  if (window_) window_->PumpPaint();
}

// For example, 25 ms advances the clock by 10, 10 and then 5. This needs the window, so it must
// come after Activate.
void DriveHost::Wait(uint32_t ms) {
  while (ms > 0) {
    uint32_t slice = std::min(ms, kWaitSlice);
    window_->Advance(slice);
    // Network data is waited for in real time, slice by slice; files follow the clock.
    downloads_->Pump(static_cast<uint32_t>(clock_.Now31()), downloading_ ? static_cast<int32_t>(slice) : 0);
    window_->PumpPaint();
    ms -= slice;
  }
}

// Downloads are pumped and the window painted after every automation call, whether or not the call
// failed.
glim::HResult DriveHost::Invoke(const std::string& name, uint16_t flags, const std::vector<std::string>& args,
                                glim::Variant* result) {
  glim::HResult hr = container_.Invoke(name, flags, args, result);
  PumpDownloads();
  return hr;
}

glim::HResult DriveHost::Set(const std::string& name, const std::string& value) {
  return Invoke(name, glim::kDispatchPropertyPut, std::vector<std::string>{value}, nullptr);
}

// The value is filled from the variant even when the call fails, and the variant is cleared
// afterwards.
glim::HResult DriveHost::Get(const std::string& name, Json* value) {
  glim::Variant result;
  glim::HResult hr = Invoke(name, glim::kDispatchPropertyGet, std::vector<std::string>{}, &result);
  *value = VariantJson(result);
  glim::VariantClear(&result);
  return hr;
}

namespace {

// Long and Int are described the same way. Any kind not listed here is described as "a value".
const char* ParamKindText(glim::ParamKind kind) {
  switch (kind) {
    case glim::ParamKind::Long:
    case glim::ParamKind::Int: return "a whole number";
    case glim::ParamKind::Bool: return "true or false";
    case glim::ParamKind::String: return "text";
  }
  return "a value";
}

}  // namespace

// Looks for the control's member of the given kind whose name matches ignoring ASCII case, and
// says what it takes, for example "Name takes 2 arguments: a (text), b (true or false)". For a
// property put only the first parameter is described. An empty result, meaning no control, no type
// info or no such member, adds nothing to the caller's error.
std::string DriveHost::DescribeMember(const std::string& name, glim::MemberKind kind) {
  const glim::InterfaceInfo* info = nullptr;
  if (!container_.Control() || glim::Failed(container_.Control()->GetTypeInfo(0, &info)) || !info) return {};
  for (const glim::MemberInfo& member : info->members) {
    if (member.kind != kind || !glim::EqualsIgnoringAsciiCase(member.name, name)) continue;
    if (kind == glim::MemberKind::PropertyPut) {
      return std::string(member.name) + " takes " + ParamKindText(member.params[0].kind);
    }
    if (member.paramCount == 0) return std::string(member.name) + " takes no arguments";
    std::string text = std::string(member.name) + " takes " + std::to_string(member.paramCount) +
                       (member.paramCount == 1 ? " argument: " : " arguments: ");
    for (uint32_t i = 0; i < member.paramCount; ++i) {
      text += std::string(i ? ", " : "") + member.params[i].name + " (" + ParamKindText(member.params[i].kind) + ")";
    }
    return text;
  }
  return {};
}

glim::HResult DriveHost::Call(const std::string& name, const std::vector<std::string>& args) {
  return Invoke(name, glim::kDispatchMethod, args, nullptr);
}

// Saves the control into a memory property bag and turns each name and value into JSON. If the bag
// cannot be made or the save fails, the result is an empty object.
Json DriveHost::SaveBag() {
  Json values = Json::object();
  glim::RefPtr<glim::MemoryPropertyBag> bag;
  glim::RefPtr<glim::PersistPropertyBag> persist;
  if (glim::Failed(glim::MemoryPropertyBag::Create(&bag)) || glim::Failed(glim::Query(container_.Control(), &persist)))
    return values;
  if (persist && glim::Succeeded(persist->Save(bag.Get(), false, true))) {
    for (size_t i = 0; i < bag->Count(); ++i)
      values[glim::StringToUtf8(bag->NameAt(i).c_str(), static_cast<uint32_t>(bag->NameAt(i).size()))] =
          VariantJson(bag->ValueAt(i));
  }
  return values;
}

glim::HResult DriveHost::SaveBinary(const std::string& path) {
  glim::RefPtr<glim::FileStream> file;
  glim::HResult hr = glim::FileStream::Open(path, glim::FileMode::CreateWrite, &file);
  if (glim::Failed(hr)) return hr;
  glim::RefPtr<glim::PersistStreamInit> persist;
  if (glim::Failed(glim::Query(container_.Control(), &persist)) || !persist) return glim::E_NOINTERFACE;
  return persist->Save(file.Get(), false);
}

// Pumps downloads and paints after loading, just as Invoke does after automation calls.
glim::HResult DriveHost::LoadBinary(const std::string& path) {
  glim::RefPtr<glim::FileStream> file;
  glim::HResult hr = glim::FileStream::Open(path, glim::FileMode::Read, &file);
  if (glim::Failed(hr)) return hr;
  glim::RefPtr<glim::PersistStreamInit> persist;
  bool persists = glim::Succeeded(glim::Query(container_.Control(), &persist)) && persist;
  hr = persists ? persist->Load(file.Get()) : glim::E_NOINTERFACE;
  PumpDownloads();
  return hr;
}

// Bit 0 of the quality selects high or low and bit 1 marks automatic quality, so 3 reads as high
// with autoQuality true.
Json DriveHost::State() {
  int32_t frame = -1, quality = 0;
  bool playing = false, loop = false;
  // A member that cannot be read reports its starting value above.
  glim::IGlimmora* control = container_.Control();
  (void)glim::GetLong(control, glim::kDispIdFrameNum, &frame);
  (void)glim::GetBool(control, glim::kDispIdPlaying, &playing);
  (void)glim::GetBool(control, glim::kDispIdLoop, &loop);
  (void)glim::GetLong(control, glim::kDispIdQuality, &quality);
  // The zoom is what the view tells of itself; an object without the view's status has none.
  glim::RefPtr<glim::ViewStatus> view;
  bool zoomed = false;
  if (glim::Succeeded(glim::Query(control, &view)) && view) (void)view->GetZoomed(&zoomed);
  return {{"event", "state"},
          {"frame", frame},
          {"playing", playing},
          {"loop", loop},
          {"quality", (quality & 1) ? "high" : "low"},
          {"autoQuality", (quality & 2) != 0},
          {"zoomed", zoomed},
          {"cursor", glim::CursorName(window_->Cursor())}};
}

}  // namespace glimplay
