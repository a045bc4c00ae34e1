/*
 * Serves downloads from memory one piece per pump, and embeds a control in a ControlContainer so
 * tests can call its members by name as a script does. Begin records each location in a Transfer
 * shared by the returned Binding and the service. Pump moves every running Transfer on by one
 * piece, reports progress, hands the sink a PieceStream over what has arrived, and reports the
 * stop once every byte is read. EmbeddedControl's Get, Put and Call each look the name up with
 * GetIDsOfNames and then Invoke that id. Pump and PumpUntilDone paint only once Activate has made
 * a window.
 */
#include "control/control_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "control/member_table.h"

namespace glim::testing {

// ---- Downloads from memory ----

struct MemoryDownloadService::Transfer {
  std::vector<uint8_t> bytes;
  size_t available = 0;  // delivered so far
  size_t read = 0;       // pulled by the sink
  // Callbacks go to this sink until the transfer is done.
  DownloadSink* sink = nullptr;
  // Set when the location was never registered; the next Pump reports a failed stop without
  // delivering any data.
  bool failed = false;
  // True until the first OnDataAvailable call, which receives it once and clears it.
  bool first = true;
  // Set by Abort, by a reported stop or by a failure; Pump skips done transfers and then drops
  // them.
  bool done = false;
  bool allDelivered = false;  // every byte has been offered in an earlier round
  std::optional<std::string> failAtEnd;  // the failure told after the last byte
};

// Shares the Transfer with the service, so an abort, even one made from inside a sink callback, is
// seen by the Pump that is running.
class MemoryDownloadService::Binding : public DownloadBinding {
 public:
  explicit Binding(std::shared_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
  // Dropping the binding aborts the transfer, so the sink gets no further callbacks.
  ~Binding() override { Abort(); }
  void Abort() override { transfer_->done = true; }

 private:
  std::shared_ptr<Transfer> transfer_;
};

namespace {

// Lets the sink read only up to `available` bytes and advances the transfer's shared read counter,
// so the next round resumes where the sink stopped.
class PieceStream : public DownloadStream {
 public:
  PieceStream(const std::vector<uint8_t>& bytes, size_t available, size_t* read, bool complete)
      : bytes_(bytes), available_(available), read_(read), complete_(complete) {}
  PullResult Read(uint8_t* buffer, uint32_t capacity, uint32_t* count) override {
    // Example: capacity 4, with 10 bytes available and 7 already read, copies 3.
    size_t n = std::min<size_t>(capacity, available_ - *read_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(*read_), n, buffer);
    *read_ += n;
    *count = static_cast<uint32_t>(n);
    // While bytes remain the result is kData; once they are drained it is kEnd only for a complete
    // transfer, otherwise kPending until the next piece.
    if (*read_ < available_) return PullResult::kData;
    return complete_ ? PullResult::kEnd : PullResult::kPending;
  }

 private:
  // Refers to the Transfer's bytes; the stream lives for a single OnDataAvailable call.
  const std::vector<uint8_t>& bytes_;
  size_t available_;
  size_t* read_;
  bool complete_;
};

}  // namespace

// Never fails at once: an unknown location is marked failed and reported at the next Pump.
std::unique_ptr<DownloadBinding> MemoryDownloadService::Begin(std::string_view location, std::string_view,
                                                              DownloadSink* sink, std::string*) {
  begun.emplace_back(location);
  auto transfer = std::make_shared<Transfer>();
  auto found = files_.find(std::string(location));
  transfer->failed = found == files_.end();
  if (!transfer->failed) transfer->bytes = found->second;
  // A failure registered through ServeThenFail turns the final stop into a failed one carrying
  // that message.
  if (auto failure = failures_.find(std::string(location)); failure != failures_.end()) {
    transfer->failAtEnd = failure->second;
  }
  transfer->sink = sink;
  // The service holds its own reference, so the transfer outlives its binding until Pump drops it.
  transfers_.push_back(transfer);
  return std::make_unique<Binding>(transfer);
}

bool MemoryDownloadService::Pump(uint32_t, int32_t) {
  // Iterates a copy, because a sink callback may call Begin and append to transfers_.
  std::vector<std::shared_ptr<Transfer>> running = transfers_;
  for (const auto& t : running) {
    if (t->done) continue;
    if (t->failed) {
      t->done = true;
      t->sink->OnStop(false, "not served");
      continue;
    }
    // Example: 40 bytes in pieces of 7 reach 7, 14, 21, 28, 35 and then 40 over six rounds.
    t->available = std::min(t->bytes.size(), t->available + pieceSize_);
    // With endApart_, allDelivered still holds last round's state here, so completion comes one
    // round after the last bytes arrive.
    bool complete = t->available == t->bytes.size() && (!endApart_ || t->allDelivered);
    t->allDelivered = t->available == t->bytes.size();
    t->sink->OnProgress(static_cast<uint32_t>(t->available), static_cast<uint32_t>(t->bytes.size()));
    if (t->done) continue;  // aborted from the callback
    PieceStream stream(t->bytes, t->available, &t->read, complete);
    // std::exchange passes true on the first call only and leaves false behind.
    t->sink->OnDataAvailable(stream, std::exchange(t->first, false));
    if (t->done) continue;
    // The stop comes only once the sink has read every byte; unread bytes are offered again next
    // round with complete still true.
    if (complete && t->read == t->bytes.size()) {
      t->done = true;
      t->sink->OnStop(!t->failAtEnd, t->failAtEnd.value_or(""));
    }
  }
  transfers_.erase(std::remove_if(transfers_.begin(), transfers_.end(), [](const auto& t) { return t->done; }),
                   transfers_.end());
  // PumpUntilDone loops on this: true while any transfer is still running.
  return !transfers_.empty();
}

// ---- The embedded control ----

namespace {

// Widens byte by byte, so only ASCII names convert correctly.
std::u16string Wide(const char* text) { return std::u16string(text, text + std::strlen(text)); }

RefPtr<IGlimmora> NewControl() {
  void* raw = nullptr;
  EXPECT_EQ(CreateGlimmoraControl(nullptr, IGlimmora::kIid, &raw), S_OK);
  return RefPtr<IGlimmora>::Adopt(static_cast<IGlimmora*>(raw));
}

}  // namespace

EmbeddedControl::EmbeddedControl(const std::string& baseLocation) : EmbeddedControl(NewControl, baseLocation) {}

EmbeddedControl::EmbeddedControl(const std::function<RefPtr<IGlimmora>()>& create, const std::string& baseLocation) {
  control = create();  // after the clock is installed: a control takes the current clock when made
  // Assumes the IGlimmora is a GlimmoraControl, as the header requires of `create`.
  object = static_cast<GlimmoraControl*>(control.Get());
  // `this` is the client, so every report lands in the recording vectors.
  EXPECT_EQ(container.Embed(control.Get(), baseLocation, this), S_OK);
  EXPECT_EQ(DispatchObject::Create(kDGlimmoraEventsInfo, &events), S_OK);
}

EmbeddedControl::~EmbeddedControl() {
  // Order: close the container, detach the window's handler from it, and only then release the
  // control.
  container.Close();
  if (window) window->SetHandler(nullptr);
  control.Reset();
}

void EmbeddedControl::Activate() {
  // A new 550 x 400 window on each call, driven by the fixture's clock.
  window = std::make_unique<HeadlessWindow>(&clock, 550, 400);
  window->SetHandler(&container);
  ASSERT_EQ(container.Activate(window.get()), S_OK);
  // Paints once so the control has drawn before the test goes on.
  window->PumpPaint();
}

void EmbeddedControl::PlayMovie(const std::string& location, std::vector<uint8_t> movie) {
  downloads.Serve(location, std::move(movie));
  ASSERT_EQ(Put("Movie", VariantFromUtf8(location)), S_OK) << location;
  Activate();
  PumpUntilDone();
}

void EmbeddedControl::Pump() {
  downloads.Pump(clock.Now31(), 0);
  if (window) window->PumpPaint();
}

void EmbeddedControl::PumpUntilDone(int rounds) {
  // Stops when no transfer is left running or after `rounds` pumps, then paints once.
  while (rounds-- > 0 && downloads.Pump(clock.Now31(), 0)) {
  }
  if (window) window->PumpPaint();
}

HResult EmbeddedControl::Get(const char* name, Variant* value) {
  std::u16string wide = Wide(name);
  const char16_t* names[] = {wide.c_str()};
  DispId id = kDispIdUnknown;
  HResult hr = control->GetIDsOfNames(kNullGuid, names, 1, 0x409, &id);
  if (Failed(hr)) return hr;
  // A property get takes no arguments.
  DispParams none;
  return control->Invoke(id, kNullGuid, 0x409, kDispatchPropertyGet, &none, value, nullptr);
}

int32_t EmbeddedControl::GetLong(const char* name) {
  Variant value;
  // A failed get or conversion fails the test rather than returning an error.
  EXPECT_TRUE(Succeeded(Get(name, &value))) << name;
  Variant asLong;
  EXPECT_EQ(VariantChangeType(&asLong, value, VarType::I4), S_OK) << name;
  VariantClear(&value);
  return asLong.i4;
}

HResult EmbeddedControl::Put(const char* name, const Variant& value) {
  std::u16string wide = Wide(name);
  const char16_t* names[] = {wide.c_str()};
  DispId id = kDispIdUnknown;
  HResult hr = control->GetIDsOfNames(kNullGuid, names, 1, 0x409, &id);
  if (Failed(hr)) return hr;
  return PutProperty(control.Get(), id, value);
}

HResult EmbeddedControl::Put(const char* name, Variant&& value) {
  // Delegates, then frees the temporary, so a string made for the call is released.
  HResult hr = Put(name, static_cast<const Variant&>(value));
  VariantClear(&value);
  return hr;
}

HResult EmbeddedControl::Call(const char* name, std::vector<Variant> args) {
  std::u16string wide = Wide(name);
  const char16_t* names[] = {wide.c_str()};
  DispId id = kDispIdUnknown;
  HResult hr = control->GetIDsOfNames(kNullGuid, names, 1, 0x409, &id);
  if (Failed(hr)) return hr;
  // Dispatch takes arguments last first: Call with {left, top, right, bottom} passes bottom at
  // index 0.
  std::reverse(args.begin(), args.end());  // the last argument first
  DispParams params{args.data(), nullptr, static_cast<uint32_t>(args.size()), 0};
  return control->Invoke(id, kNullGuid, 0x409, kDispatchMethod, &params, nullptr, nullptr);
}

std::vector<std::string> EmbeddedControl::Fired(const std::string& prefix) const {
  std::vector<std::string> matching;
  // rfind at position 0 matches only at the start, which makes this a prefix test.
  for (const std::string& line : fired)
    if (line.rfind(prefix, 0) == 0) matching.push_back(line);
  return matching;
}

}  // namespace glim::testing
