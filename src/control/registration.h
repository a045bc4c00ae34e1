// Registration of the module: the keys that make the control creatable by class id and ProgID,
// describe its type library and interfaces, declare it safe for scripting and for
// initialisation from saved settings, name its property page, and bind the movie type
// "application/glimmora" and the extension ".glm" to it. All keys are under
// HKEY_CLASSES_ROOT of the registry (platform/registry.h); all values are strings.
//
// What the control framework writes for every object of its table (the control "Glimmora" and
// the property page): CLSID\{class} with its name ("Glimmora Object"), InprocServer32 (the
// module's path, ThreadingModel "Apartment"); for the control also its ProgIDs
// "Glimmora.Glimmora" (version-independent, CurVer) and "Glimmora.Glimmora.1", TypeLib,
// Control, MiscStatus ("0", and under 1 the status bits 0x20191 in decimal), ToolboxBitmap32
// (module path followed by ", 1") and Version "1.0".
//
// The type library, as type-library registration records it:
//   TypeLib\{library}\1.0            (default) "Glimmora Player"
//   TypeLib\{library}\1.0\409\linux  (default) the module path: the library lives in the module;
//                                    409 is its locale in hex, "linux" the platform of the module
//   TypeLib\{library}\1.0\FLAGS      (default) "0";  HELPDIR: the module's folder
//   Interface\{iid}                  (default) the interface's name, with ProxyStubClsid and
//                                    ProxyStubClsid32 (the automation marshaller of a dual
//                                    interface, or the dispatch one of an event interface) and
//                                    TypeLib (default) {library}, "Version" "1.0"
//
// The control's own keys, written after the framework's: the two component categories under
// Component Categories\{category} with their descriptions under the locale name "409", the
// control's CLSID\{control}\Implemented Categories\{category} keys, the value ".glm" = ""
// of CLSID\{control}\EnableFullPane, MIME\Database\Content Type\application/glimmora (Extension,
// CLSID) and .glm ((default) "Glimmora.Glimmora", "Content Type").
//
// Unregistration removes CLSID\{control}, both ProgIDs, CLSID\{page}, TypeLib\{library} and
// the Interface keys that name this library, then the control's category assignments. The
// MIME type, the extension and the category descriptions stay: other modules may share them,
// and the type keeps naming the control's class.
//
// The exports change the registry file (RegistryFilePath) in one atomic update each: either
// every key is written (or removed) or, on failure, none.
#pragma once

#include <string>

#include "platform/component/guid.h"
#include "platform/component/result.h"
#include "platform/registry.h"

namespace glim {

inline constexpr char kClassesRoot[] = "HKEY_CLASSES_ROOT";

// The framework's status bits of the control, and the two component categories.
inline constexpr uint32_t kGlimmoraMiscStatus = 0x20191;
inline constexpr Guid kCategorySafeForScripting = GuidFromText("{7DD95801-9882-11CF-9FA9-00AA006C42C4}");
inline constexpr Guid kCategorySafeForInitializing = GuidFromText("{7DD95802-9882-11CF-9FA9-00AA006C42C4}");

// Writes every key of the module registered at `modulePath` (an absolute path).
void WriteModuleRegistration(Registry& registry, const std::string& modulePath);
// Removes what unregistration removes.
void RemoveModuleRegistration(Registry& registry);

// The absolute path of the loaded libglimplay (its folder resolved, the file's own name kept, so
// that the soname link is named), or empty when it cannot be told.
std::string LoadedModulePath();

// Why the last DllRegisterServer or DllUnregisterServer of this process failed ("" after a
// success), for a command line to show.
const std::string& LastRegistrationError();

}  // namespace glim

extern "C" {
// Registers the module in the registry file: S_OK; SELFREG_E_CLASS when the module's path
// cannot be told; REGDB_E_WRITEREGDB when the file is damaged or cannot be written (nothing is
// changed then).
__attribute__((visibility("default"))) glim::HResult DllRegisterServer();
// Removes the module's registration: S_OK, or REGDB_E_WRITEREGDB as above.
__attribute__((visibility("default"))) glim::HResult DllUnregisterServer();
}
