// The control's member table: every automation member (property or method) and every saved
// setting as one row, from which everything else that names a member is made.
//
// A row holds the member's name, dispatch id, kind and value type, its help text, the functions
// that get and set it (or call it), where it is saved in a property bag and in which value form,
// and the field of the property page that shows it. From the rows come:
//   - the type information of IGlimmora (kIGlimmoraInfo: a property row gives a get and, unless
//     read-only, a put, in row order; setting rows are not part of the interface),
//   - the control's dispatch (BindMembers: each member's handler calls its row's function),
//   - the property bag's load and save (LoadBagValues, SaveBagValues),
//   - the property page's load and apply (property_page.cpp walks the rows with a page field),
//   - the member list of hosts that define properties from it (MemberListText: the web element),
//   - and, by name through dispatch, `drive`'s get, set and call.
//
// Adding a property: one row in kMemberRows (control_automation.cpp) and its get and put
// functions there; give it a bag field to save it, a page field to show it on the page.
//
// Callers that hold the control through IGlimmora use the helpers below by dispatch id
// (GetProperty, PutProperty, CallMethod, GetLong, GetBool, GetUtf8); they go through Invoke, so
// they reach any object that implements the interface, as a script does.
// Threads: the control's one thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "control/control_interfaces.h"
#include "platform/component/persist.h"

namespace glim {

class GlimmoraControl;

enum class MemberRowKind : uint8_t {
  Property,          // get and put
  ReadOnlyProperty,  // get only
  Method,
  Setting,           // saved in the bag but not a member of the interface
};

// A get stores the value (of the row's type, or one that converts to it) in `value`, which is
// empty on entry. A put receives the value converted to the row's type as argument 0; a method
// its arguments in declaration order.
using MemberGetFunction = HResult (*)(GlimmoraControl& control, Variant* value);
using MemberPutFunction = HResult (*)(GlimmoraControl& control, const DispatchArgs& args);

// How a bag value is written. Each form converts between the bag's value and the member's.
enum class BagForm : uint8_t {
  Bool,          // True/False, the member's boolean
  Text,          // the member's text; an empty text in the bag changes nothing
  HexRgb,        // "RRGGBB" or "#RRGGBB" (at least 6 characters, non-hex digits count as 0) for
                 // a colour as 0x00RRGGBB; not written when the member has no colour (-1)
  QualityName,   // Low, High, AutoLow, AutoHigh (the member's 0..3) or Best (high, and best)
  ScaleName,     // ShowAll, NoBorder, ExactFit: replaces the whole scale-and-align word; ShowAll
                 // is not written
  AlignLetters,  // L, T, R, B in any case: each letter found adds its flag, none clears; not
                 // written when no flag is set
};

struct BagField {
  const char16_t* name = nullptr;   // nullptr: not saved
  const char16_t* alias = nullptr;  // read when `name` is missing or empty (Text form only)
  BagForm form = BagForm::Bool;
  uint8_t order = 0;  // position among the bag's values, as pages have always written them
};

// How the property page shows a member (control ids in property_page.h).
enum class PageForm : uint8_t {
  Edit,        // an edit holding the text
  Check,       // a check box for a boolean
  List,        // a list whose selected index is the value
  AlignLists,  // the vertical list (centre, top, bottom) and horizontal list (centre, left,
               // right) together make the align flags
  RgbEdits,    // a check box (colour or none) with red, green and blue edits of 0..255
};

struct PageField {
  int32_t control = -1;  // the page's control id; -1: not on the page
  PageForm form = PageForm::Edit;
};

struct MemberRow {
  const char* name;
  DispId dispid;
  MemberRowKind kind;
  ParamKind type;  // the property's value type (methods: unused)
  const char* help;
  MemberGetFunction get = nullptr;
  MemberPutFunction put = nullptr;  // a property's put, or a method's call
  // A put through the interface tells property-change sinks and marks the control dirty.
  bool notifiesChange = false;
  uint32_t paramCount = 0;  // methods: their parameters
  ParamInfo params[kMaxParams] = {};
  BagField bag = {};
  PageField page = {};
};

// The control's rows, in the order of the interface's functions (control_automation.cpp), and
// the interface made from them (kIGlimmoraInfo). The functions below take any rows (tests give
// rows of their own) and default to these.
std::span<const MemberRow> MemberRows();
const InterfaceInfo& MemberInterface();
// The row of a dispatch id (properties and methods; settings have none), or nullptr.
const MemberRow* FindMemberRow(DispId id, std::span<const MemberRow> rows = MemberRows());

// ---- The interface's members made from rows, at compile time ----

constexpr size_t InterfaceMemberCount(std::span<const MemberRow> rows) {
  size_t count = 0;
  for (const MemberRow& row : rows) {
    count += row.kind == MemberRowKind::Property ? 2 : row.kind == MemberRowKind::Setting ? 0 : 1;
  }
  return count;
}

// N is InterfaceMemberCount(rows): a property's get (with the help text) then its put.
template <size_t N>
constexpr std::array<MemberInfo, N> InterfaceMembers(std::span<const MemberRow> rows) {
  std::array<MemberInfo, N> members{};
  size_t next = 0;
  auto value = [](const MemberRow& row, MemberKind kind, const char* help) {
    return MemberInfo{row.name, row.dispid, kind, 1, {{"value", row.type}}, help};
  };
  for (const MemberRow& row : rows) {
    switch (row.kind) {
      case MemberRowKind::Property:
        members[next++] = value(row, MemberKind::PropertyGet, row.help);
        members[next++] = value(row, MemberKind::PropertyPut, "");
        break;
      case MemberRowKind::ReadOnlyProperty: members[next++] = value(row, MemberKind::PropertyGet, row.help); break;
      case MemberRowKind::Method:
        members[next] = {row.name, row.dispid, MemberKind::Method, row.paramCount, {}, row.help};
        for (uint32_t i = 0; i < row.paramCount; ++i) members[next].params[i] = row.params[i];
        ++next;
        break;
      case MemberRowKind::Setting: break;
    }
  }
  return members;
}

// ---- The control's side ----

// Binds every member of `table` (a dispatch over the rows' interface) to its row, on `control`.
void BindMembers(GlimmoraControl& control, DispatchTable& table, std::span<const MemberRow> rows = MemberRows());
// The bag values of every row with a bag field, in bag order. Loading changes what the bag
// holds and leaves the rest; it neither notifies nor marks the control dirty.
void LoadBagValues(GlimmoraControl& control, PropertyBag* bag, std::span<const MemberRow> rows = MemberRows());
// Writes each bag value; the first failed write's result (the others are still tried).
[[nodiscard]] HResult SaveBagValues(GlimmoraControl& control, PropertyBag* bag,
                                    std::span<const MemberRow> rows = MemberRows());

// ---- A caller's side: members by dispatch id through the object's Invoke ----

[[nodiscard]] HResult GetProperty(Dispatch* object, DispId id, Variant* value);
// `value` is borrowed (not cleared).
[[nodiscard]] HResult PutProperty(Dispatch* object, DispId id, const Variant& value);
// `args` in declaration order; borrowed.
[[nodiscard]] HResult CallMethod(Dispatch* object, DispId id, std::span<const Variant> args = {});
// Typed reads: the value converted, or the call's failure with *value left as it was.
[[nodiscard]] HResult GetLong(Dispatch* object, DispId id, int32_t* value);
[[nodiscard]] HResult GetBool(Dispatch* object, DispId id, bool* value);
[[nodiscard]] HResult GetUtf8(Dispatch* object, DispId id, std::string* value);

// How the bag's load reads one text value of a row's form, for messages about page parameters
// (`glimplay play --param`). It uses the load's own parsing, so what it says is what happens.
struct BagTextReading {
  bool exact = true;     // the text is a value the form names (names in any case)
  bool ignored = false;  // the load leaves the setting as it was
  std::string problem;   // when not exact: "is not one of low, high, autolow, autohigh, best"
  std::string reading;   // when neither exact nor ignored: what the load makes of it ("FF8000")
};
// `text` is UTF-8, as a page or a command line gives it.
BagTextReading InterpretBagText(const MemberRow& row, std::string_view text);

// The interface's members as text, one a line: name, kind (0 method, 1 get, 2 put) and the
// count of arguments a call takes. Hosts that define properties from the table read it (the
// web element's glim_members).
std::string MemberListText(const InterfaceInfo& info = MemberInterface());

}  // namespace glim
