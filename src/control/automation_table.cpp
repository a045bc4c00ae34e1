/*
 * Defines the events interface's member table, and the class and type-library records that join
 * IGlimmora (built from the member rows elsewhere) and DGlimmoraEvents into GlimmoraObjects.
 */
#include "control/automation_table.h"

#include <iterator>

namespace glim {
namespace {

using enum MemberKind;
using enum ParamKind;

// Each row is name, dispatch id, kind, parameter count, parameters and help string. The count must
// match the parameters listed.
constexpr MemberInfo kDGlimmoraEventsMembers[] = {
    {"OnReadyStateChange", kDispIdOnReadyStateChange, Method, 1, {{"newState", Long}}, ""},
    {"OnProgress", kDispIdOnProgress, Method, 1, {{"percentDone", Long}}, ""},
    {"GMCommand", kDispIdGMCommand, Method, 2, {{"command", String}, {"args", String}}, ""},
};
// Keeps the header's member count in step with the rows above.
static_assert(std::size(kDGlimmoraEventsMembers) == kDGlimmoraEventsMemberCount);

// The library's interface and class lists, in the order the type library presents them.
constexpr const InterfaceInfo* kLibraryInterfaces[] = {&kIGlimmoraInfo, &kDGlimmoraEventsInfo};
constexpr const ClassInfo* kLibraryClasses[] = {&kGlimmoraClassInfo};

}  // namespace

// kIGlimmoraInfo is made from the member table's rows (control_automation.cpp).
constexpr InterfaceInfo kDGlimmoraEventsInfo{"DGlimmoraEvents", kIidDGlimmoraEvents, InterfaceKind::DispatchOnly,
                                             true, kDGlimmoraEventsMembers};
constexpr ClassInfo kGlimmoraClassInfo{"Glimmora", kClsidGlimmora, &kIGlimmoraInfo, &kDGlimmoraEventsInfo, true};
constexpr TypeLibraryInfo kGlimmoraObjectsInfo{
    "GlimmoraObjects", "Glimmora Player", kLibidGlimmoraObjects, 1, 0, 0x409, kLibraryInterfaces, kLibraryClasses};

}  // namespace glim
