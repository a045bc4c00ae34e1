// Creating objects by name, as a container does: a ProgID ("Glimmora.Glimmora") names a class
// id in the registry (HKEY_CLASSES_ROOT\<ProgID>\CLSID), the class id names the module that
// serves it (CLSID\{class}\InprocServer32, an absolute path), the module is loaded
// (platform/module_loader.h), its DllGetClassObject hands out the class factory, and the
// factory creates the object.
//
// Loaded modules stay loaded while objects may need them; a host calls FreeUnusedModules from
// time to time (when idle, after releasing objects), which asks each module's DllCanUnloadNow
// and unloads those that answer S_OK. A module without DllCanUnloadNow stays.
//
// The registry file is RegistryFilePath() (platform/registry.h), read afresh on every call.
// Threads: the host's one thread; the module table is not locked.
#pragma once

#include <cstddef>
#include <string>

#include "platform/component/unknown.h"

namespace glim {

// The class id a ProgID names: S_OK; CO_E_CLASSSTRING when the ProgID is not registered (or is
// no single key name); REGDB_E_READREGDB when the registry cannot be read. `why` (optional)
// gets a message for people.
HResult ClassIdFromProgId(const std::string& progId, Guid* clsid, std::string* why = nullptr);

// A new object of a registered class queried for `iid`: S_OK; REGDB_E_CLASSNOTREG when the
// class has no InprocServer32 module; CO_E_DLLNOTFOUND when the module cannot be loaded;
// CO_E_ERRORINDLL when it lacks DllGetClassObject; else the factory's result.
HResult CreateObjectByClassId(const Guid& clsid, const Guid& iid, void** out, std::string* why = nullptr);
HResult CreateObjectByProgId(const std::string& progId, const Guid& iid, void** out, std::string* why = nullptr);

template <class I>
HResult CreateObjectByProgId(const std::string& progId, RefPtr<I>* out, std::string* why = nullptr) {
  void* raw = nullptr;
  HResult hr = CreateObjectByProgId(progId, I::kIid, &raw, why);
  *out = RefPtr<I>::Adopt(static_cast<I*>(raw));
  return hr;
}

// Unloads every loaded module that says it can be unloaded now.
void FreeUnusedModules();
// Modules loaded through activation and not yet unloaded.
size_t LoadedModuleCount();

}  // namespace glim
