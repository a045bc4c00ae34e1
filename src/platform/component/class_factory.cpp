/*
 * Keeps the module's classes in a singly linked list headed by the newest registration, together
 * with a module lock count. DllGetClassObject finds a registration by class id and hands out the
 * registration itself as the factory. CreateInstance applies the aggregation rule and then calls
 * the class's create function. DllCanUnloadNow combines the lock count with the count of live
 * objects.
 */
#include "platform/component/class_factory.h"

namespace glim {
namespace {

// The module's classes, newest first. Constant-initialized: registrations of any file may link
// themselves in during static initialization.
constinit ClassRegistration* registrations = nullptr;
constinit uint32_t moduleLocks = 0;

}  // namespace

ClassRegistration::ClassRegistration(const Guid& clsid, CreateInstanceFunction create, Aggregation aggregation)
    : clsid_(clsid), create_(create), aggregation_(aggregation), next_(registrations) {
  registrations = this;
}

ClassRegistration::~ClassRegistration() {
  // Walking the links rather than the nodes lets removing the head and removing an inner node take
  // the same path. A registration that is not in the list leaves the list unchanged.
  for (ClassRegistration** link = &registrations; *link; link = &(*link)->next_) {
    if (*link == this) {
      *link = next_;
      break;
    }
  }
}

HResult ClassRegistration::QueryInterface(const Guid& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid != Unknown::kIid && iid != ClassFactory::kIid) return E_NOINTERFACE;
  *out = static_cast<ClassFactory*>(this);
  return S_OK;
}

HResult ClassRegistration::CreateInstance(Unknown* outer, const Guid& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Aggregation is allowed only when the class supports it and only Unknown is asked for.
  if (outer && (aggregation_ == Aggregation::NotSupported || iid != Unknown::kIid)) {
    return CLASS_E_NOAGGREGATION;
  }
  return create_(outer, iid, out);
}

HResult ClassRegistration::LockServer(bool lock) {
  if (lock) {
    ++moduleLocks;
  } else if (moduleLocks > 0) {
    --moduleLocks;
  }
  return S_OK;
}

ClassRegistration* FindClassRegistration(const Guid& clsid) {
  for (ClassRegistration* r = registrations; r; r = r->next_) {
    if (r->clsid_ == clsid) return r;
  }
  return nullptr;
}

uint32_t ModuleLockCount() { return moduleLocks; }

}  // namespace glim

extern "C" glim::HResult DllGetClassObject(const glim::Guid* clsid, const glim::Guid* iid, void** out) {
  using namespace glim;
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!clsid || !iid) return E_POINTER;
  ClassRegistration* registration = FindClassRegistration(*clsid);
  if (!registration) return CLASS_E_CLASSNOTAVAILABLE;
  return registration->QueryInterface(*iid, out);
}

extern "C" glim::HResult DllCanUnloadNow() {
  using namespace glim;
  return LiveComponentObjects() == 0 && ModuleLockCount() == 0 ? S_OK : S_FALSE;
}
