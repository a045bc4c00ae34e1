#include "platform/component/connection_point.h"

namespace glim {

HResult FireEvent(EventConnectionPoint* point, DispId id, const Variant* args, uint32_t count) {
  if (count > kMaxParams) return E_INVALIDARG;
  // Shallow copies: the sinks read them and do not free them.
  Variant reversed[kMaxParams];
  for (uint32_t i = 0; i < count; ++i) reversed[count - 1 - i] = args[i];
  point->ForEachSink([&](Dispatch* sink) {
    DispParams params;
    params.args = reversed;
    params.argCount = count;
    // A sink's answer is its own: a failing sink must not keep the event from the others.
    (void)sink->Invoke(id, kNullGuid, 0, kDispatchMethod, &params, nullptr, nullptr);
  });
  return S_OK;
}

void NotifyPropertyChanged(PropertyNotifyConnectionPoint* point, DispId id) {
  // As for events: each sink hears the change whatever another one answers.
  point->ForEachSink([id](PropertyNotifySink* sink) { (void)sink->OnChanged(id); });
}

HResult FindConnectionPointIn(std::span<ConnectionPoint* const> points, const Guid& iid,
                              ConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  for (ConnectionPoint* candidate : points) {
    Guid candidateIid;
    if (Succeeded(candidate->GetConnectionInterface(&candidateIid)) && candidateIid == iid) {
      candidate->AddRef();
      *point = candidate;
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

HResult ListConnectionPoints(std::span<ConnectionPoint* const> points,
                             std::vector<RefPtr<ConnectionPoint>>* out) {
  if (!out) return E_POINTER;
  out->clear();
  for (ConnectionPoint* point : points) out->push_back(RefPtr<ConnectionPoint>(point));
  return S_OK;
}

}  // namespace glim
