// Small helpers for the component runtime's tests: owned wide strings and variants.
#pragma once

#include <string>
#include <string_view>

#include "platform/component/variant.h"
#include "platform/component/wide_string.h"

namespace glim {

inline UniqueString Wide(std::string_view utf8) { return UniqueString(Utf8ToString(utf8)); }

// A variant freed at the end of the scope.
struct ScopedVariant {
  Variant v;
  ScopedVariant() = default;
  explicit ScopedVariant(Variant value) : v(value) {}
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
  ~ScopedVariant() { VariantClear(&v); }
};

inline std::string Utf8Of(const Variant& v) { return v.type == VarType::String ? StringToUtf8(v.text) : "<not text>"; }

}  // namespace glim
