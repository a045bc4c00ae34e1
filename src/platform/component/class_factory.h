// Class factories, the module's lock count, and the entry points through which a host creates
// the module's objects: DllGetClassObject and DllCanUnloadNow, exported with C linkage from
// libglimplay.
//
// Each class of the module is added to the module's table by a ClassRegistration: define one as
// a static object (in an unnamed namespace) in the class's source file,
//   ClassRegistration registration{kClassId, &CreateMyObject, Aggregation::Supported};
// and DllGetClassObject hands out its factory. Registrations are linked into the table during
// static initialization (the table's head is constant-initialized, so the order of files does
// not matter) and leave it when destroyed.
//
// The module may unload when no object is alive (LiveComponentObjects) and no lock is held.
// Class factories themselves do not count: a host that keeps one locks the module.
#pragma once

#include "platform/component/unknown.h"

namespace glim {

class ClassFactory : public Unknown {
 public:
  static constexpr Guid kIid = GuidFromText("{00000001-0000-0000-C000-000000000046}");

  // A new object of the factory's class queried for `iid`, aggregated when `outer` is given
  // (then `iid` must be Unknown's). CLASS_E_NOAGGREGATION when the class cannot be aggregated.
  virtual HResult CreateInstance(Unknown* outer, const Guid& iid, void** out) = 0;
  // Locks (true) or unlocks (false) the module in memory.
  virtual HResult LockServer(bool lock) = 0;
};

// Creates an object of one class: the create function of a registration. `outer` is null or
// the aggregating object (CreateComponent<T> has this form).
using CreateInstanceFunction = HResult (*)(Unknown* outer, const Guid& iid, void** out);

enum class Aggregation { Supported, NotSupported };

// One class in the module's table, with its class factory. Must outlive every use of its
// factory (static storage in practice; tests use scoped ones).
class ClassRegistration final : public ClassFactory {
 public:
  ClassRegistration(const Guid& clsid, CreateInstanceFunction create, Aggregation aggregation);
  ClassRegistration(const ClassRegistration&) = delete;
  ClassRegistration& operator=(const ClassRegistration&) = delete;
  ~ClassRegistration() override;

  const Guid& ClassId() const { return clsid_; }

  // The factory lives as long as the registration: its counts do nothing.
  HResult QueryInterface(const Guid& iid, void** out) override;
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HResult CreateInstance(Unknown* outer, const Guid& iid, void** out) override;
  HResult LockServer(bool lock) override;

 private:
  friend ClassRegistration* FindClassRegistration(const Guid& clsid);

  Guid clsid_;
  CreateInstanceFunction create_;
  Aggregation aggregation_;
  ClassRegistration* next_ = nullptr;
};

// The registration of a class id, or nullptr.
ClassRegistration* FindClassRegistration(const Guid& clsid);

// The module's lock count (LockServer).
uint32_t ModuleLockCount();

// The signatures of the two entry points, for hosts that find them by name.
using DllGetClassObjectFunction = HResult (*)(const Guid* clsid, const Guid* iid, void** out);
using DllCanUnloadNowFunction = HResult (*)();

}  // namespace glim

extern "C" {
// The class factory of `clsid` queried for `iid`: CLASS_E_CLASSNOTAVAILABLE for a class the
// module does not have, E_POINTER for null arguments.
__attribute__((visibility("default"))) glim::HResult DllGetClassObject(const glim::Guid* clsid,
                                                                       const glim::Guid* iid, void** out);
// S_OK when the module may be unloaded (no live object, no lock), else S_FALSE.
__attribute__((visibility("default"))) glim::HResult DllCanUnloadNow();
}
