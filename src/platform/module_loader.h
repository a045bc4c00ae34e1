// The system's loader of shared modules, as activation by name and registration use it: load a
// module by its absolute path, find a symbol in it, unload it, and name the module that holds an
// address. Modules are loaded with every symbol bound at once and kept private to their handle.
#pragma once

#include <string>

namespace glim {

struct SharedModule;  // a loaded module; opaque

// Loads the module at `path`, which must be absolute (a bare or relative name would be looked
// up in the library search path or the current folder, where anyone's file could answer).
// nullptr when it cannot be loaded, with the loader's reason in *why (optional).
[[nodiscard]] SharedModule* LoadSharedModule(const std::string& path, std::string* why);
// The address of the symbol `name` exported by the module; nullptr when it has none.
void* FindModuleSymbol(SharedModule* module, const char* name);
// Releases the module (the system unloads it once nothing else holds it).
void UnloadSharedModule(SharedModule* module);
// The absolute path of the loaded module that holds `address`: its folder resolved, its file
// name kept as loaded (a soname link stays the link's name); empty when none holds it.
std::string ModulePathOf(const void* address);

}  // namespace glim
