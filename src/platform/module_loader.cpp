#include "platform/module_loader.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

namespace glim {

SharedModule* LoadSharedModule(const std::string& path, std::string* why) {
  if (path.empty() || path.front() != '/') {
    if (why) *why = "\"" + path + "\" is not an absolute path";
    return nullptr;
  }
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    if (why) *why = reason ? reason : "cannot load " + path;
    return nullptr;
  }
  return static_cast<SharedModule*>(handle);
}

void* FindModuleSymbol(SharedModule* module, const char* name) { return module ? dlsym(module, name) : nullptr; }

void UnloadSharedModule(SharedModule* module) {
  if (module) dlclose(module);
}

std::string ModulePathOf(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) return "";
  std::string loaded = info.dli_fname;
  size_t slash = loaded.rfind('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : loaded.substr(0, slash));
  std::string name = slash == std::string::npos ? loaded : loaded.substr(slash + 1);
  char resolved[PATH_MAX];
  if (!realpath(folder.c_str(), resolved)) return "";
  std::string result = resolved;
  if (result.back() != '/') result += '/';
  return result + name;
}

}  // namespace glim
