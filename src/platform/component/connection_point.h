// Connection points: how an object calls back the sinks its container connected, for the
// object's events and for property-change notifications.
//
// A container asks the object (a ConnectionPointContainer) for the point of an interface id,
// then Advise(sink) connects a sink and returns a cookie, Unadvise(cookie) disconnects it. The
// object fires through the point: every connected sink is called in the order of connection.
// Cookies start at 1 and are not reused while the point lives.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/component/dispatch.h"
#include "platform/component/unknown.h"

namespace glim {

class ConnectionPointContainer;

// One connected sink, as a point lists them: the sink (referenced) and its cookie.
struct Connection {
  RefPtr<Unknown> sink;
  uint32_t cookie = 0;
};

class ConnectionPoint : public Unknown {
 public:
  static constexpr Guid kIid = GuidFromText("{B196B286-BAB4-101A-B69C-00AA00341D07}");

  // The id of the interface the sinks implement.
  virtual HResult GetConnectionInterface(Guid* iid) = 0;
  virtual HResult GetConnectionPointContainer(ConnectionPointContainer** container) = 0;
  // Connects `sink`, which must answer the point's interface id (else CONNECT_E_CANNOTCONNECT);
  // the point holds a reference to it until Unadvise.
  virtual HResult Advise(Unknown* sink, uint32_t* cookie) = 0;
  // CONNECT_E_NOCONNECTION for a cookie that is not connected.
  virtual HResult Unadvise(uint32_t cookie) = 0;
  // The sinks connected now, in the order of connection.
  virtual HResult EnumConnections(std::vector<Connection>* connections) = 0;
};

class ConnectionPointContainer : public Unknown {
 public:
  static constexpr Guid kIid = GuidFromText("{B196B284-BAB4-101A-B69C-00AA00341D07}");

  // The point for sinks of interface `iid`; CONNECT_E_NOCONNECTION when the object has none.
  virtual HResult FindConnectionPoint(const Guid& iid, ConnectionPoint** point) = 0;
  virtual HResult EnumConnectionPoints(std::vector<RefPtr<ConnectionPoint>>* points) = 0;
};

// The sink of property-change notifications: the object calls OnChanged(dispid) after a
// property changed.
class PropertyNotifySink : public Unknown {
 public:
  static constexpr Guid kIid = GuidFromText("{9BFBBC02-EFF1-101A-84ED-00AA00341D07}");

  virtual HResult OnChanged(DispId id) = 0;
  virtual HResult OnRequestEdit(DispId id) = 0;
};

// A connection point that lives inside its container object: its references are the
// container's, it calls its sinks through interface class Sink, which each sink answers under
// the point's interface id (an event sink answers the event interface's id with its Dispatch).
// Usage: a member of the container, constructed with the container's controlling Unknown and its
// ConnectionPointContainer; the container lists it in its FindConnectionPoint. It releases its
// sinks when destroyed.
template <class Sink>
class SinkConnectionPoint final : public ConnectionPoint {
 public:
  SinkConnectionPoint(Unknown* owner, ConnectionPointContainer* container, const Guid& iid)
      : owner_(owner), container_(container), iid_(iid) {}
  SinkConnectionPoint(const SinkConnectionPoint&) = delete;
  SinkConnectionPoint& operator=(const SinkConnectionPoint&) = delete;
  ~SinkConnectionPoint() override {
    for (Entry& entry : entries_) entry.sink->Release();
  }

  const Guid& Iid() const { return iid_; }
  bool HasSinks() const { return !entries_.empty(); }

  // Calls `call(Sink*)` for every sink connected when the firing starts and still connected
  // when its turn comes: a sink may unadvise itself or others, or advise new sinks (they hear
  // the next firing), from inside the call. Each sink is held while it is called.
  template <class Call>
  void ForEachSink(Call call) {
    std::vector<uint32_t> cookies;
    cookies.reserve(entries_.size());
    for (const Entry& entry : entries_) cookies.push_back(entry.cookie);
    for (uint32_t cookie : cookies) {
      Entry* entry = Find(cookie);
      if (!entry) continue;
      RefPtr<Sink> sink(entry->sink);
      call(sink.Get());
    }
  }

  HResult QueryInterface(const Guid& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != Unknown::kIid && iid != ConnectionPoint::kIid) return E_NOINTERFACE;
    *out = static_cast<ConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return owner_->AddRef(); }
  uint32_t Release() override { return owner_->Release(); }

  HResult GetConnectionInterface(Guid* iid) override {
    if (!iid) return E_POINTER;
    *iid = iid_;
    return S_OK;
  }
  HResult GetConnectionPointContainer(ConnectionPointContainer** container) override {
    if (!container) return E_POINTER;
    container_->AddRef();
    *container = container_;
    return S_OK;
  }
  HResult Advise(Unknown* sink, uint32_t* cookie) override {
    if (!sink || !cookie) return E_POINTER;
    *cookie = 0;
    void* raw = nullptr;
    if (Failed(sink->QueryInterface(iid_, &raw)) || !raw) return CONNECT_E_CANNOTCONNECT;
    entries_.push_back({nextCookie_, static_cast<Sink*>(raw)});
    *cookie = nextCookie_++;
    return S_OK;
  }
  HResult Unadvise(uint32_t cookie) override {
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [cookie](const Entry& entry) { return entry.cookie == cookie; });
    if (found == entries_.end()) return CONNECT_E_NOCONNECTION;
    Sink* sink = found->sink;
    entries_.erase(found);
    sink->Release();  // last: the sink's destruction may call back into this point
    return S_OK;
  }
  HResult EnumConnections(std::vector<Connection>* connections) override {
    if (!connections) return E_POINTER;
    connections->clear();
    for (const Entry& entry : entries_) connections->push_back({RefPtr<Unknown>(entry.sink), entry.cookie});
    return S_OK;
  }

 private:
  struct Entry {
    uint32_t cookie;
    Sink* sink;  // referenced
  };

  Entry* Find(uint32_t cookie) {
    for (Entry& entry : entries_) {
      if (entry.cookie == cookie) return &entry;
    }
    return nullptr;
  }

  Unknown* owner_;
  ConnectionPointContainer* container_;
  Guid iid_;
  std::vector<Entry> entries_;  // in the order of connection
  uint32_t nextCookie_ = 1;
};

using EventConnectionPoint = SinkConnectionPoint<Dispatch>;
using PropertyNotifyConnectionPoint = SinkConnectionPoint<PropertyNotifySink>;

// Fires an event: Invoke(id, null id, method) on every sink with `args` given in declaration
// order (passed on reversed, as dispatch expects). The arguments stay the caller's; the sinks'
// results are ignored. E_INVALIDARG for more than kMaxParams arguments.
HResult FireEvent(EventConnectionPoint* point, DispId id, const Variant* args, uint32_t count);
// OnChanged(id) on every property-change sink.
void NotifyPropertyChanged(PropertyNotifyConnectionPoint* point, DispId id);

// A container's answers over the points it owns (for its FindConnectionPoint and
// EnumConnectionPoints to forward to).
HResult FindConnectionPointIn(std::span<ConnectionPoint* const> points, const Guid& iid,
                              ConnectionPoint** point);
HResult ListConnectionPoints(std::span<ConnectionPoint* const> points,
                             std::vector<RefPtr<ConnectionPoint>>* out);

}  // namespace glim
