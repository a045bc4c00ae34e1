/*
 * Implements late-bound dispatch over a static interface table. GetIDsOfNames maps a member name,
 * and then its parameters' names, to ids by ASCII case-insensitive matching. Invoke picks the
 * member from the id and flags, checks named arguments and the argument count, and converts the
 * arguments from reversed order into declaration order. It then runs the member's bound handler
 * and, for a property get, converts the handler's value to the property's type. DispatchTable
 * keeps one handler per member, indexed by the member's position in the table, so members must be
 * bound before they are invoked. DispatchObject forwards its Dispatch functions to its own table.
 */
#include "platform/component/dispatch.h"

namespace glim {
namespace {

// A wide name against an ASCII table name, letters compared without case.
bool NameMatches(std::u16string_view name, const char* tableName) {
  size_t i = 0;
  for (; i < name.size(); ++i) {
    // A table name shorter than `name` ends here at its terminator, so nothing past it is read.
    if (tableName[i] == '\0') return false;
    if (LowerAscii(name[i]) != LowerAscii(static_cast<char16_t>(tableName[i]))) return false;
  }
  // Requires the table name to end exactly where `name` does: "Nam" against "Name" stops with
  // tableName[3] == 'e' and fails.
  return tableName[i] == '\0';
}

const MemberInfo* FindMemberByName(const InterfaceInfo& info, std::u16string_view name) {
  for (const MemberInfo& member : info.members) {
    // When several members share a name, the first in table order wins, and its dispid is what
    // callers get.
    if (NameMatches(name, member.name)) return &member;
  }
  return nullptr;
}

DispId FindParamId(const MemberInfo& member, std::u16string_view name) {
  for (uint32_t i = 0; i < member.paramCount; ++i) {
    // A parameter's id is its position in the member's declaration.
    if (NameMatches(name, member.params[i].name)) return static_cast<DispId>(i);
  }
  return kDispIdUnknown;
}

// Named arguments are accepted only as the value of a property put.
bool NamedArgsAllowed(const MemberInfo& member, const DispParams& params) {
  if (params.namedCount == 0) return true;
  // The put's value must be the single named argument kDispIdPropertyPut; a method called with any
  // named argument gets false and so DISP_E_NONAMEDARGS. The value itself is still read by
  // position.
  return member.kind == MemberKind::PropertyPut && params.namedCount == 1 && params.namedArgs &&
         params.namedArgs[0] == kDispIdPropertyPut;
}

// The arguments of one call converted to their parameters' types, in declaration order. An
// argument already of its type is borrowed, a converted one is owned and freed here.
class ConvertedArgs {
 public:
  ConvertedArgs() = default;
  ConvertedArgs(const ConvertedArgs&) = delete;
  ConvertedArgs& operator=(const ConvertedArgs&) = delete;
  ~ConvertedArgs() {
    for (uint32_t i = 0; i < count_; ++i) {
      // Only converted values are owned; borrowed ones are shallow copies of the caller's variants
      // and are left alone.
      if (owned_[i]) VariantClear(&values_[i]);
    }
  }

  // On failure *argumentError is the failing argument's index in `params.args`.
  HResult Convert(const MemberInfo& member, const DispParams& params, uint32_t* argumentError) {
    uint32_t count = ArgumentCount(member);
    for (uint32_t i = 0; i < count; ++i) {
      // Arguments arrive last-first: with count 3, parameter 0 reads args[2] and parameter 2 reads
      // args[0].
      uint32_t reversed = count - 1 - i;
      const Variant& arg = params.args[reversed];
      VarType type = VarTypeOf(member.params[i].kind);
      // An argument already of the right type is copied bitwise, so the caller's variant must
      // outlive the handler call.
      if (arg.type == type) {
        values_[i] = arg;
        owned_[i] = false;
      } else {
        HResult hr = VariantChangeType(&values_[i], arg, type);
        if (Failed(hr)) {
          // The error index is the position in params.args (reversed), not the parameter index.
          if (argumentError) *argumentError = reversed;
          return hr;
        }
        owned_[i] = true;
      }
      // Raised only after a successful step, so the destructor clears exactly the values converted
      // before a failure.
      count_ = i + 1;
    }
    return S_OK;
  }

  // The view points into this object and is valid only while it lives.
  DispatchArgs View() const { return DispatchArgs(values_, count_); }

 private:
  Variant values_[kMaxParams];
  bool owned_[kMaxParams] = {};
  uint32_t count_ = 0;
};

}  // namespace

VarType VarTypeOf(ParamKind kind) {
  switch (kind) {
    case ParamKind::Long:
    case ParamKind::Int:
      return VarType::I4;
    case ParamKind::Bool:
      return VarType::Bool;
    case ParamKind::String:
      return VarType::String;
  }
  return VarType::Empty;
}

uint32_t ArgumentCount(const MemberInfo& member) {
  // A get's single param describes the value it returns, not an argument.
  return member.kind == MemberKind::PropertyGet ? 0 : member.paramCount;
}

const MemberInfo* FindMember(const InterfaceInfo& info, DispId id, MemberKind kind) {
  for (const MemberInfo& member : info.members) {
    // Both id and kind must match, because a property's get and put can share one dispid.
    if (member.dispid == id && member.kind == kind) return &member;
  }
  return nullptr;
}

DispId FindDispId(const InterfaceInfo& info, std::u16string_view name) {
  const MemberInfo* member = FindMemberByName(info, name);
  return member ? member->dispid : kDispIdUnknown;
}

HResult TypeInfoCount(uint32_t* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

HResult TypeInfoAt(const InterfaceInfo& info, uint32_t index, const InterfaceInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  *out = &info;
  return S_OK;
}

// ---- DispatchTable ----

DispatchTable::DispatchTable(const InterfaceInfo& info) : info_(&info), handlers_(info.members.size()) {}

bool DispatchTable::Bind(DispId id, MemberKind kind, MemberHandler handler) {
  const MemberInfo* member = FindMember(*info_, id, kind);
  if (!member) return false;
  // The handler slot is the member's index, derived from its address in the span; binding again
  // replaces the handler.
  handlers_[static_cast<size_t>(member - info_->members.data())] = std::move(handler);
  return true;
}

bool DispatchTable::AllBound() const {
  for (const MemberHandler& handler : handlers_) {
    if (!handler) return false;
  }
  return true;
}

HResult DispatchTable::GetIDsOfNames(const Guid& iid, const char16_t* const* names, uint32_t count,
                                     DispId* ids) const {
  if (iid != kNullGuid) return DISP_E_UNKNOWNINTERFACE;
  // A zero count succeeds before the pointer checks, so null arrays are accepted then.
  if (count == 0) return S_OK;
  if (!names || !ids) return E_POINTER;
  const MemberInfo* member = names[0] ? FindMemberByName(*info_, names[0]) : nullptr;
  bool allFound = member != nullptr;
  ids[0] = member ? member->dispid : kDispIdUnknown;
  for (uint32_t i = 1; i < count; ++i) {
    // Parameter names are looked up only when the member was found; otherwise every id is
    // kDispIdUnknown.
    ids[i] = member && names[i] ? FindParamId(*member, names[i]) : kDispIdUnknown;
    allFound = allFound && ids[i] != kDispIdUnknown;
  }
  return allFound ? S_OK : DISP_E_UNKNOWNNAME;
}

const MemberInfo* DispatchTable::Resolve(DispId id, uint16_t flags) const {
  // A put or put-by-reference only ever finds a PropertyPut, so a put of a read-only property
  // yields nullptr and DISP_E_MEMBERNOTFOUND.
  if (flags & (kDispatchPropertyPut | kDispatchPropertyPutRef)) {
    return FindMember(*info_, id, MemberKind::PropertyPut);
  }
  const MemberInfo* member = nullptr;
  if (flags & kDispatchMethod) member = FindMember(*info_, id, MemberKind::Method);
  // A method is preferred; with method|get (as for `x = object.Name`), the get is found when no
  // method has that id.
  if (!member && (flags & kDispatchPropertyGet)) member = FindMember(*info_, id, MemberKind::PropertyGet);
  return member;
}

HResult DispatchTable::Invoke(DispId id, const Guid& iid, uint16_t flags, DispParams* params,
                              Variant* result, uint32_t* argumentError) const {
  // Cleared first so that every early return leaves `result` empty.
  if (result) VariantInit(result);
  if (iid != kNullGuid) return DISP_E_UNKNOWNINTERFACE;
  DispParams none;
  // A null params is treated as a call with no arguments.
  if (!params) params = &none;
  if (params->argCount > 0 && !params->args) return E_INVALIDARG;
  const MemberInfo* member = Resolve(id, flags);
  if (!member) return DISP_E_MEMBERNOTFOUND;
  if (!NamedArgsAllowed(*member, *params)) return DISP_E_NONAMEDARGS;
  // A put with its named value has argCount 1 and ArgumentCount 1; a get must pass none.
  if (params->argCount != ArgumentCount(*member)) return DISP_E_BADPARAMCOUNT;

  ConvertedArgs args;
  // Conversion runs before the handler lookup, so a type error is reported even for an unbound
  // member.
  HResult hr = args.Convert(*member, *params, argumentError);
  if (Failed(hr)) return hr;
  const MemberHandler& handler = handlers_[static_cast<size_t>(member - info_->members.data())];
  if (!handler) return E_NOTIMPL;

  Variant value;
  hr = handler(args.View(), &value);
  // Only a get with a non-null result converts the handler's value; `value` is cleared below in
  // every case.
  if (Succeeded(hr) && member->kind == MemberKind::PropertyGet && result) {
    HResult converted = VariantChangeType(result, value, VarTypeOf(member->params[0].kind));
    // A failed conversion replaces the handler's success code.
    if (Failed(converted)) hr = converted;
  }
  VariantClear(&value);
  return hr;
}

// ---- DispatchObject ----

HResult DispatchObject::Create(const InterfaceInfo& info, RefPtr<DispatchObject>* out) {
  void* raw = nullptr;
  HResult hr = CreateComponent<DispatchObject>(nullptr, Dispatch::kIid, &raw, info);
  *out = RefPtr<DispatchObject>::Adopt(static_cast<DispatchObject*>(static_cast<Dispatch*>(raw)));
  return hr;
}

void* DispatchObject::FindInterface(const Guid& iid) {
  // The table's own interface id is answered with the Dispatch pointer, so both ids reach the same
  // vtable.
  if (iid == table_.Info().iid) return static_cast<Dispatch*>(this);
  return Component::FindInterface(iid);
}

HResult DispatchObject::GetTypeInfoCount(uint32_t* count) { return TypeInfoCount(count); }

HResult DispatchObject::GetTypeInfo(uint32_t index, const InterfaceInfo** info) {
  return TypeInfoAt(table_.Info(), index, info);
}

HResult DispatchObject::GetIDsOfNames(const Guid& iid, const char16_t* const* names, uint32_t count,
                                      uint32_t /*locale*/, DispId* ids) {
  return table_.GetIDsOfNames(iid, names, count, ids);
}

HResult DispatchObject::Invoke(DispId id, const Guid& iid, uint32_t /*locale*/, uint16_t flags,
                               DispParams* params, Variant* result, uint32_t* argumentError) {
  return table_.Invoke(id, iid, flags, params, result, argumentError);
}

}  // namespace glim
