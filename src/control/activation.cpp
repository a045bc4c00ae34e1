/*
 * Keeps one process-wide table of loaded modules: LoadModule fills it and FreeUnusedModules
 * empties it. CreateObjectByClassId reads the registry file afresh and finds the class's
 * InprocServer32 path. It then loads that module or reuses the one already loaded, asks the
 * module's DllGetClassObject for a class factory, and has the factory create the object.
 * ClassIdFromProgId turns a ProgID into a class id with the same kind of registry read, and
 * CreateObjectByProgId runs the two in turn. Every failure gives its text to the optional `why`
 * through Explain.
 */
#include "control/activation.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "control/registration.h"
#include "platform/component/class_factory.h"
#include "platform/module_loader.h"
#include "platform/registry.h"

namespace glim {
namespace {

// One entry per distinct path string. The table owns `handle`, which is released by
// UnloadSharedModule only when the entry is erased in FreeUnusedModules.
struct LoadedModule {
  std::string path;
  SharedModule* handle = nullptr;
  DllGetClassObjectFunction getClassObject = nullptr;
  DllCanUnloadNowFunction canUnloadNow = nullptr;  // null: the module stays loaded
};

// A function-local static, so the table is built on first use. A pointer from LoadModule points
// into this vector and goes stale after a later push_back or erase.
std::vector<LoadedModule>& Modules() {
  static std::vector<LoadedModule> modules;
  return modules;
}

// A null `why` means the caller wants no message, so the text is dropped.
void Explain(std::string* why, std::string text) {
  if (why) *why = std::move(text);
}

// For example, "CLSID\\{class}\\InprocServer32" becomes kClassesRoot, a backslash, then that
// relative path.
std::string ClassesKey(const std::string& relative) { return std::string(kClassesRoot) + "\\" + relative; }

bool ReadRegistry(Registry* registry, std::string* why) {
  std::string error;
  std::string path = RegistryFilePath();
  // An empty path means no location could be derived, so it fails before any file is opened.
  if (path.empty()) {
    Explain(why, "no registry file: set GLIMPLAY_REGISTRY, XDG_DATA_HOME or HOME");
    return false;
  }
  if (!LoadRegistryFile(path, registry, &error)) {
    Explain(why, error);
    return false;
  }
  return true;
}

// The module at `path`, loaded now or before; nullptr with a reason when it cannot be.
LoadedModule* LoadModule(const std::string& path, HResult* hr, std::string* why) {
  std::vector<LoadedModule>& modules = Modules();
  // Matches the path string exactly, so two spellings of one file make two entries and two loads.
  auto found = std::find_if(modules.begin(), modules.end(), [&](const LoadedModule& m) { return m.path == path; });
  if (found != modules.end()) return &*found;
  // Only absolute paths: a bare or relative name would be looked up in the library search path
  // or the current folder, where anyone's file could answer.
  if (path.empty() || path.front() != '/') {
    *hr = CO_E_DLLNOTFOUND;
    Explain(why, "the registered module \"" + path + "\" is not an absolute path");
    return nullptr;
  }
  std::string reason;
  SharedModule* handle = LoadSharedModule(path, &reason);
  if (!handle) {
    *hr = CO_E_DLLNOTFOUND;
    Explain(why, reason);
    return nullptr;
  }
  LoadedModule module;
  module.path = path;
  module.handle = handle;
  module.getClassObject = reinterpret_cast<DllGetClassObjectFunction>(FindModuleSymbol(handle, "DllGetClassObject"));
  // May stay null; FreeUnusedModules then never unloads this module.
  module.canUnloadNow = reinterpret_cast<DllCanUnloadNowFunction>(FindModuleSymbol(handle, "DllCanUnloadNow"));
  // Without the entry point the module is unloaded at once and not recorded, so a later call tries
  // to load it again.
  if (!module.getClassObject) {
    UnloadSharedModule(handle);
    *hr = CO_E_ERRORINDLL;
    Explain(why, path + " has no DllGetClassObject");
    return nullptr;
  }
  modules.push_back(std::move(module));
  return &modules.back();
}

}  // namespace

HResult ClassIdFromProgId(const std::string& progId, Guid* clsid, std::string* why) {
  if (!clsid) return E_POINTER;
  // A ProgID must be one key name; a backslash would reach into a sub key.
  if (progId.find('\\') != std::string::npos || !Registry::ValidKeyPath(progId)) {
    Explain(why, "\"" + progId + "\" is not a ProgID");
    return CO_E_CLASSSTRING;
  }
  Registry registry;
  if (!ReadRegistry(&registry, why)) return REGDB_E_READREGDB;
  // The empty value name reads the key's default value.
  std::optional<std::string> text = registry.ReadString(ClassesKey(progId + "\\CLSID"), "");
  // Text that is present but not a GUID fails the same way as a missing key.
  if (!text || !ParseGuid(*text, clsid)) {
    Explain(why, progId + " is not registered in " + RegistryFilePath());
    return CO_E_CLASSSTRING;
  }
  return S_OK;
}

HResult CreateObjectByClassId(const Guid& clsid, const Guid& iid, void** out, std::string* why) {
  // Cleared first, so every failure return leaves the caller's pointer null.
  if (!out) return E_POINTER;
  *out = nullptr;
  Registry registry;
  if (!ReadRegistry(&registry, why)) return REGDB_E_READREGDB;
  std::optional<std::string> path =
      registry.ReadString(ClassesKey("CLSID\\" + FormatGuid(clsid) + "\\InprocServer32"), "");
  if (!path) {
    Explain(why, "the class " + FormatGuid(clsid) + " is not registered in " + RegistryFilePath());
    return REGDB_E_CLASSNOTREG;
  }
  HResult hr = S_OK;
  LoadedModule* module = LoadModule(*path, &hr, why);
  if (!module) return hr;
  void* raw = nullptr;
  hr = module->getClassObject(&clsid, &ClassFactory::kIid, &raw);
  if (Failed(hr) || !raw) {
    Explain(why, *path + " does not serve the class " + FormatGuid(clsid));
    // A success code that still hands back no factory is reported as E_UNEXPECTED.
    return Failed(hr) ? hr : E_UNEXPECTED;
  }
  // Adopt takes over the reference that `raw` carries, so it is released when `factory` goes out
  // of scope.
  RefPtr<ClassFactory> factory = RefPtr<ClassFactory>::Adopt(static_cast<ClassFactory*>(raw));
  hr = factory->CreateInstance(nullptr, iid, out);
  if (Failed(hr)) Explain(why, "the class factory of " + FormatGuid(clsid) + " failed: " + ResultText(hr));
  return hr;
}

HResult CreateObjectByProgId(const std::string& progId, const Guid& iid, void** out, std::string* why) {
  if (!out) return E_POINTER;
  *out = nullptr;
  Guid clsid;
  HResult hr = ClassIdFromProgId(progId, &clsid, why);
  if (Failed(hr)) return hr;
  return CreateObjectByClassId(clsid, iid, out, why);
}

void FreeUnusedModules() {
  std::vector<LoadedModule>& modules = Modules();
  // Iterator loop because erase returns the next element; a plain range-for would be invalidated.
  for (auto m = modules.begin(); m != modules.end();) {
    if (m->canUnloadNow && m->canUnloadNow() == S_OK) {
      UnloadSharedModule(m->handle);
      m = modules.erase(m);
    } else {
      ++m;
    }
  }
}

size_t LoadedModuleCount() { return Modules().size(); }

}  // namespace glim
