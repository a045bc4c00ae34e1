// Late-bound dispatch and the type information it is built from.
//
// An interface is described once, as a table (InterfaceInfo): its members in order, each with
// its name, dispatch id, kind (method, property get, property put), parameters and help string.
// The same table answers a script host's questions (names to dispatch ids, the type information)
// and drives Invoke: the arguments' count and types are checked and converted from it before the
// member's handler runs. A type library (TypeLibraryInfo) lists the interfaces and classes.
//
// Invoke follows the component model's calling rules: arguments arrive in reverse order (the
// last parameter first); a property put names its value with kDispIdPropertyPut; the call's
// interface id is the null id. Handlers see the arguments in declaration order, converted to
// their parameters' types.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/component/unknown.h"
#include "platform/component/variant.h"

namespace glim {

using DispId = int32_t;
inline constexpr DispId kDispIdUnknown = -1;      // a name that is not found
inline constexpr DispId kDispIdPropertyPut = -3;  // the named argument of a property put

// Invoke flags; a script host may pass method and get together for `x = object.Name`.
inline constexpr uint16_t kDispatchMethod = 1;
inline constexpr uint16_t kDispatchPropertyGet = 2;
inline constexpr uint16_t kDispatchPropertyPut = 4;
inline constexpr uint16_t kDispatchPropertyPutRef = 8;

enum class MemberKind : uint8_t { Method, PropertyGet, PropertyPut };

// Parameter types: long and int (both 32-bit), VARIANT_BOOL, BSTR.
enum class ParamKind : uint8_t { Long, Int, Bool, String };

// The variant type a parameter of this kind is converted to.
VarType VarTypeOf(ParamKind kind);

struct ParamInfo {
  const char* name;
  ParamKind kind;
};

inline constexpr uint32_t kMaxParams = 4;

// One member. A method's params are its arguments. A property get or put has one param: the
// property's value (an out value returned by Invoke for a get, the one argument of a put).
struct MemberInfo {
  const char* name;
  DispId dispid;
  MemberKind kind;
  uint32_t paramCount;
  ParamInfo params[kMaxParams];
  const char* help;  // "" when the member has none
};

// Arguments Invoke expects for a member: a get takes none.
uint32_t ArgumentCount(const MemberInfo& member);

enum class InterfaceKind : uint8_t {
  Dual,          // callable through its own functions and through dispatch
  DispatchOnly,  // dispatch only (event interfaces)
};

struct InterfaceInfo {
  const char* name;
  Guid iid;
  InterfaceKind kind;
  bool hidden;
  std::span<const MemberInfo> members;  // in the order of the interface's functions
};

struct ClassInfo {
  const char* name;
  Guid clsid;
  const InterfaceInfo* defaultInterface;
  const InterfaceInfo* sourceInterface;  // the events it fires
  bool creatable;
};

struct TypeLibraryInfo {
  const char* name;
  const char* documentation;
  Guid libid;
  uint16_t majorVersion;
  uint16_t minorVersion;
  uint32_t locale;
  std::span<const InterfaceInfo* const> interfaces;
  std::span<const ClassInfo* const> classes;
};

// The member of this id and kind, or nullptr.
const MemberInfo* FindMember(const InterfaceInfo& info, DispId id, MemberKind kind);
// The dispatch id of a member name, ASCII letters compared without case; kDispIdUnknown if none.
DispId FindDispId(const InterfaceInfo& info, std::u16string_view name);

// Arguments of one call, as Invoke receives them: `args[0]` is the last argument.
struct DispParams {
  Variant* args = nullptr;
  DispId* namedArgs = nullptr;
  uint32_t argCount = 0;
  uint32_t namedCount = 0;
};

class Dispatch : public Unknown {
 public:
  static constexpr Guid kIid = GuidFromText("{00020400-0000-0000-C000-000000000046}");

  // 1: the object has type information.
  virtual HResult GetTypeInfoCount(uint32_t* count) = 0;
  // The type information: the interface's table (index 0 only, else DISP_E_BADINDEX). It is
  // static data and lives as long as the module.
  virtual HResult GetTypeInfo(uint32_t index, const InterfaceInfo** info) = 0;
  // names[0] is a member name, any further names are its parameters' names; ids[i] receives
  // each one's id (a parameter's id is its position). DISP_E_UNKNOWNNAME when any is unknown
  // (its id is kDispIdUnknown, the others are still filled in). `iid` must be kNullGuid.
  virtual HResult GetIDsOfNames(const Guid& iid, const char16_t* const* names, uint32_t count,
                                uint32_t locale, DispId* ids) = 0;
  // Calls a member. `result` (may be null) is overwritten without being freed: the get's
  // value, else empty. `argumentError` (may be null) receives the index in params->args of an
  // argument that could not be converted. Results:
  //   DISP_E_UNKNOWNINTERFACE  `iid` is not kNullGuid
  //   DISP_E_MEMBERNOTFOUND    no member of that id answers the flags (a put of a read-only
  //                            property, a get of a method)
  //   DISP_E_NONAMEDARGS       named arguments other than a put's value
  //   DISP_E_BADPARAMCOUNT     the wrong number of arguments
  //   DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW, DISP_E_BADVARTYPE   an argument that does not convert
  //   E_NOTIMPL                the member has no handler
  //   otherwise                the handler's own result (E_PENDING, E_FAIL ... as it returns them)
  virtual HResult Invoke(DispId id, const Guid& iid, uint32_t locale, uint16_t flags,
                         DispParams* params, Variant* result, uint32_t* argumentError) = 0;
};

// A call's arguments as a handler sees them: in declaration order, each already of its
// parameter's type (Long and Int parameters as I4). Valid during the call only.
class DispatchArgs {
 public:
  DispatchArgs(const Variant* values, uint32_t count) : values_(values), count_(count) {}
  uint32_t Count() const { return count_; }
  int32_t Long(uint32_t i) const { return values_[i].i4; }
  VariantBool Bool(uint32_t i) const { return values_[i].boolValue; }
  // Borrowed for the call; nullptr is the empty string.
  Bstr String(uint32_t i) const { return values_[i].text; }

 private:
  const Variant* values_;
  uint32_t count_;
};

// A member's behaviour. `result` starts empty; a get stores its value there (converted to the
// property's type by the caller). The returned code is Invoke's result.
using MemberHandler = std::function<HResult(const DispatchArgs& args, Variant* result)>;

// An interface table with a handler bound to each member: the engine of a dispatch object.
// Usage: construct over a static table, Bind every member, then answer GetIDsOfNames and Invoke
// through it (an object's Dispatch functions forward here). The table must outlive it.
class DispatchTable {
 public:
  explicit DispatchTable(const InterfaceInfo& info);

  const InterfaceInfo& Info() const { return *info_; }
  // Binds the member of this id and kind; false when the interface has none.
  bool Bind(DispId id, MemberKind kind, MemberHandler handler);
  bool AllBound() const;

  HResult GetIDsOfNames(const Guid& iid, const char16_t* const* names, uint32_t count,
                        DispId* ids) const;
  HResult Invoke(DispId id, const Guid& iid, uint16_t flags, DispParams* params, Variant* result,
                 uint32_t* argumentError) const;

 private:
  // The member a call with these flags means, or nullptr.
  const MemberInfo* Resolve(DispId id, uint16_t flags) const;

  const InterfaceInfo* info_;
  std::vector<MemberHandler> handlers_;  // by member index
};

// A stand-alone dispatch object over a table: answers Dispatch and the table's interface id.
// Hosts use it for event sinks (bind the event interface's members, advise the object); tests
// use it as a scriptable object.
// Usage: Create, Table().Bind(...), then hand it out; it lives while referenced.
class DispatchObject final : public Component<Dispatch> {
 public:
  static HResult Create(const InterfaceInfo& info, RefPtr<DispatchObject>* out);

  DispatchObject(Unknown* outer, const InterfaceInfo& info) : Component(outer), table_(info) {}
  DispatchTable& Table() { return table_; }

  HResult GetTypeInfoCount(uint32_t* count) override;
  HResult GetTypeInfo(uint32_t index, const InterfaceInfo** info) override;
  HResult GetIDsOfNames(const Guid& iid, const char16_t* const* names, uint32_t count,
                        uint32_t locale, DispId* ids) override;
  HResult Invoke(DispId id, const Guid& iid, uint32_t locale, uint16_t flags, DispParams* params,
                 Variant* result, uint32_t* argumentError) override;

 protected:
  void* FindInterface(const Guid& iid) override;

 private:
  DispatchTable table_;
};

// The type-information answers of an object whose dispatch comes from `info`.
HResult TypeInfoCount(uint32_t* count);
HResult TypeInfoAt(const InterfaceInfo& info, uint32_t index, const InterfaceInfo** out);

}  // namespace glim
