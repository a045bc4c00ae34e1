/*
 * Writes and removes the module's registry keys under the classes root. WriteModuleRegistration
 * registers each table object, then the type library and its interfaces, then the control's
 * categories, full-pane extension and MIME binding. RemoveModuleRegistration deletes the class,
 * ProgID and library trees, deletes an interface key only when its TypeLib value names this
 * library, then removes the category assignments. The two exports both go through
 * UpdateWithModule, which finds the module's path, applies the change inside one
 * UpdateRegistryFile call, and keeps the failure text that LastRegistrationError returns.
 */
#include "control/registration.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "control/automation_table.h"
#include "control/property_page.h"
#include "platform/module_loader.h"

namespace glim {
namespace {

// The framework's table of the module's objects.
struct RegisteredObject {
  const char* name;
  Guid clsid;
  bool control;  // a control also gets ProgIDs, type library, status, toolbox image and version
};

constexpr char kLibraryName[] = "Glimmora";  // the first part of the ProgIDs
constexpr int32_t kLibraryVersion = 1;
constexpr char kThreadingModel[] = "Apartment";
constexpr char kPlatformKey[] = "linux";
constexpr uint32_t kCategoryLocale = 0x409;

// The page's entry takes its name from kGeneralPageRecord, so its class key's default value is
// that name followed by " Object"; its control flag is false, so RegisterObject stops after
// InprocServer32.
const RegisteredObject kRegisteredObjects[] = {
    {"Glimmora", kClsidGlimmora, true},
    {kGeneralPageRecord.objectName, kClsidGlimmoraPropertyPage, false},
};

// The marshallers named by interface keys: the automation one for dual interfaces, the
// dispatch one for dispatch-only interfaces.
constexpr Guid kAutomationMarshaller = GuidFromText("{00020424-0000-0000-C000-000000000046}");
constexpr Guid kDispatchMarshaller = GuidFromText("{00020420-0000-0000-C000-000000000046}");

struct Category {
  Guid id;
  const char* description;
};
// Registered and assigned in this order.
constexpr Category kCategories[] = {
    {kCategorySafeForScripting, "Controls that are safely scriptable"},
    {kCategorySafeForInitializing, "Controls safely initializable from persistent data"},
};
// A category manager keeps at most 127 characters of a description.
constexpr bool DescriptionsFit() {
  // Runs at compile time through the static_assert below, so a description longer than 127
  // characters stops the build instead of being cut short by a category manager.
  for (const Category& c : kCategories)
    if (std::string_view(c.description).size() > 127) return false;
  return true;
}
static_assert(DescriptionsFit());

constexpr char kExtension[] = ".glm";
constexpr char kMimeType[] = "application/glimmora";
constexpr char kMimeDatabase[] = "MIME\\Database\\Content Type";

// Every key is spelt out from the root: Path("CLSID\\{x}") gives "HKEY_CLASSES_ROOT\CLSID\{x}".
std::string Path(std::string_view relative) { return std::string(kClassesRoot) + "\\" + std::string(relative); }
std::string ClassKey(const Guid& clsid) { return Path("CLSID\\" + FormatGuid(clsid)); }
std::string ObjectText(const char* name) { return std::string(name) + " Object"; }
std::string VersionIndependentProgId(const char* name) { return std::string(kLibraryName) + "." + name; }
// With name "Glimmora" and version 1 the two ProgIDs are "Glimmora.Glimmora" and
// "Glimmora.Glimmora.1".
std::string CurrentProgId(const char* name) {
  return VersionIndependentProgId(name) + "." + std::to_string(kLibraryVersion);
}
std::string VersionText() {
  return std::to_string(kGlimmoraObjectsInfo.majorVersion) + "." + std::to_string(kGlimmoraObjectsInfo.minorVersion);
}
std::string LibraryKey() { return Path("TypeLib\\" + FormatGuid(kGlimmoraObjectsInfo.libid)); }
std::string InterfaceKey(const InterfaceInfo& info) { return Path("Interface\\" + FormatGuid(info.iid)); }

// The text before the last '/', or "/" when there is none or it is the first character:
// "/usr/lib/libglimplay.so" gives "/usr/lib", "/libglimplay.so" gives "/".
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

void RegisterObject(Registry& r, const RegisteredObject& object, const std::string& modulePath) {
  std::string key = ClassKey(object.clsid);
  r.SetString(key, "", ObjectText(object.name));
  r.SetString(key + "\\InprocServer32", "", modulePath);
  r.SetString(key + "\\InprocServer32", "ThreadingModel", kThreadingModel);
  if (!object.control) return;
  std::string progId = VersionIndependentProgId(object.name);
  std::string current = CurrentProgId(object.name);
  std::string clsid = FormatGuid(object.clsid);
  r.SetString(key + "\\VersionIndependentProgID", "", progId);
  r.SetString(key + "\\ProgID", "", current);
  r.SetString(key + "\\TypeLib", "", FormatGuid(kGlimmoraObjectsInfo.libid));
  r.CreateKey(key + "\\Control");
  // The status bits go under subkey "1" in decimal: 0x20191 is written as "131473".
  r.SetString(key + "\\MiscStatus", "", "0");
  r.SetString(key + "\\MiscStatus\\1", "", std::to_string(kGlimmoraMiscStatus));
  r.SetString(key + "\\ToolboxBitmap32", "", modulePath + ", 1");
  r.SetString(key + "\\Version", "", VersionText());
  // Both ProgIDs sit directly under the root and map back to the class id; only the
  // version-independent one has CurVer, pointing at the current ProgID.
  r.SetString(Path(progId), "", ObjectText(object.name));
  r.SetString(Path(progId + "\\CLSID"), "", clsid);
  r.SetString(Path(progId + "\\CurVer"), "", current);
  r.SetString(Path(current), "", ObjectText(object.name));
  r.SetString(Path(current + "\\CLSID"), "", clsid);
}

void RegisterTypeLibrary(Registry& r, const std::string& modulePath) {
  const TypeLibraryInfo& library = kGlimmoraObjectsInfo;
  std::string versionKey = LibraryKey() + "\\" + VersionText();
  // A 32-bit value in "%x" takes at most eight hex digits, so 16 bytes always hold it; 0x409 gives
  // "409".
  char locale[16];
  std::snprintf(locale, sizeof locale, "%x", library.locale);
  r.SetString(versionKey, "", library.documentation);
  r.SetString(versionKey + "\\" + locale + "\\" + kPlatformKey, "", modulePath);
  r.SetString(versionKey + "\\FLAGS", "", "0");
  r.SetString(versionKey + "\\HELPDIR", "", FolderOf(modulePath));
  for (const InterfaceInfo* info : library.interfaces) {
    std::string key = InterfaceKey(*info);
    // Only a Dual interface gets the automation marshaller; every other kind gets the dispatch
    // one.
    std::string marshaller =
        FormatGuid(info->kind == InterfaceKind::Dual ? kAutomationMarshaller : kDispatchMarshaller);
    r.SetString(key, "", info->name);
    r.SetString(key + "\\ProxyStubClsid", "", marshaller);
    r.SetString(key + "\\ProxyStubClsid32", "", marshaller);
    r.SetString(key + "\\TypeLib", "", FormatGuid(library.libid));
    r.SetString(key + "\\TypeLib", "Version", VersionText());
  }
}

// Category assignments always go under the control's class key, never under the page's.
std::string ImplementedCategoryKey(const Category& category) {
  return ClassKey(kClsidGlimmora) + "\\Implemented Categories\\" + FormatGuid(category.id);
}

// The control's own part, as a category manager and the registry calls leave it.
void RegisterControlExtras(Registry& r) {
  char locale[16];
  // The descriptions are stored under the locale name as the value name, "409" for 0x409.
  std::snprintf(locale, sizeof locale, "%x", kCategoryLocale);
  for (const Category& category : kCategories)
    r.SetString(Path("Component Categories\\" + FormatGuid(category.id)), locale, category.description);
  for (const Category& category : kCategories) r.CreateKey(ImplementedCategoryKey(category));
  // The value's name is the extension itself and its data is empty.
  r.SetString(ClassKey(kClsidGlimmora) + "\\EnableFullPane", kExtension, "");
  std::string mimeKey = Path(std::string(kMimeDatabase) + "\\" + kMimeType);
  r.SetString(mimeKey, "Extension", kExtension);
  r.SetString(mimeKey, "CLSID", FormatGuid(kClsidGlimmora));
  r.SetString(Path(kExtension), "", kProgIdGlimmora);
  r.SetString(Path(kExtension), "Content Type", kMimeType);
}

void UnregisterControlExtras(Registry& r) {
  // Deletes only the categories this module assigns, then the parent key only when nothing else
  // remains in it, so assignments made by others keep their key.
  for (const Category& category : kCategories) r.DeleteTree(ImplementedCategoryKey(category));
  std::string implemented = ClassKey(kClsidGlimmora) + "\\Implemented Categories";
  if (r.Subkeys(implemented).empty() && r.Values(implemented).empty()) r.DeleteTree(implemented);
}

std::string& ErrorText() {
  // One string for the whole process, made on first use; each export clears or replaces it.
  static std::string text;
  return text;
}

HResult UpdateWithModule(void (*change)(Registry&, const std::string&)) {
  // Cleared first so that a success leaves the error text empty.
  ErrorText().clear();
  std::string module = LoadedModulePath();
  // Without a module path neither export can run, and the registry file is left untouched.
  if (module.empty()) {
    ErrorText() = "cannot tell which file the library was loaded from";
    return SELFREG_E_CLASS;
  }
  std::string error;
  // The lambda hands `change` the module path; when the update fails the registry file is left as
  // it was, and the error text UpdateRegistryFile reports is kept for LastRegistrationError.
  if (!UpdateRegistryFile(RegistryFilePath(), [&](Registry& r) { change(r, module); }, &error)) {
    ErrorText() = error;
    return REGDB_E_WRITEREGDB;
  }
  return S_OK;
}

}  // namespace

void WriteModuleRegistration(Registry& registry, const std::string& modulePath) {
  for (const RegisteredObject& object : kRegisteredObjects) RegisterObject(registry, object, modulePath);
  RegisterTypeLibrary(registry, modulePath);
  RegisterControlExtras(registry);
}

void RemoveModuleRegistration(Registry& registry) {
  for (const RegisteredObject& object : kRegisteredObjects) {
    registry.DeleteTree(ClassKey(object.clsid));
    if (!object.control) continue;
    registry.DeleteTree(Path(VersionIndependentProgId(object.name)));
    registry.DeleteTree(Path(CurrentProgId(object.name)));
  }
  registry.DeleteTree(LibraryKey());
  // Interface keys go with the library that described them, not when another library has
  // claimed them since.
  for (const InterfaceInfo* info : kGlimmoraObjectsInfo.interfaces) {
    // A key whose TypeLib value is missing, does not parse as a class id or names another library
    // is left in place.
    std::optional<std::string> owner = registry.ReadString(InterfaceKey(*info) + "\\TypeLib", "");
    Guid ownerId, ours = kGlimmoraObjectsInfo.libid;
    if (owner && ParseGuid(*owner, &ownerId) && ownerId == ours) registry.DeleteTree(InterfaceKey(*info));
  }
  UnregisterControlExtras(registry);
}

// The address of a function defined in this module tells the loader helper which loaded file holds
// it.
std::string LoadedModulePath() { return ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer)); }

const std::string& LastRegistrationError() { return ErrorText(); }

}  // namespace glim

extern "C" glim::HResult DllRegisterServer() {
  return glim::UpdateWithModule([](glim::Registry& r, const std::string& module) {
    glim::WriteModuleRegistration(r, module);
  });
}

extern "C" glim::HResult DllUnregisterServer() {
  // The module path is not needed here, but going through UpdateWithModule means unregistration
  // also returns SELFREG_E_CLASS when the path cannot be told.
  return glim::UpdateWithModule([](glim::Registry& r, const std::string&) { glim::RemoveModuleRegistration(r); });
}
