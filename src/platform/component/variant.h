// Variants: a value tagged with its type, as late-bound calls and property bags pass them.
//
// Only the types the player's interfaces use: empty, null, 16- and 32-bit integers, booleans and
// wide strings. A boolean is a VariantBool: -1 true, 0 false (a nonzero value read from outside
// counts as true). A variant holding a string owns it: VariantClear frees it, VariantCopy copies
// it. The functions follow the component model's rules: a destination is cleared before it is
// written, and a failed conversion leaves it empty.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/component/result.h"
#include "platform/component/wide_string.h"

namespace glim {

// The component model's type numbers.
enum class VarType : uint16_t {
  Empty = 0,
  Null = 1,
  I2 = 2,
  I4 = 3,
  String = 8,  // a Bstr
  Bool = 11,
};

using VariantBool = int16_t;
inline constexpr VariantBool kVariantTrue = -1;
inline constexpr VariantBool kVariantFalse = 0;

struct Variant {
  VarType type = VarType::Empty;
  union {
    int16_t i2;
    int32_t i4;
    VariantBool boolValue;
    Bstr text;  // owned; nullptr is the empty string
  };
  Variant() : i4(0) {}
};

// Leaves an empty variant without freeing anything (for memory of unknown contents).
void VariantInit(Variant* v);
// Frees what the variant owns and leaves it empty.
void VariantClear(Variant* v);
// A copy of `source` into `destination` (cleared first); E_OUTOFMEMORY when a string cannot be
// copied, DISP_E_BADVARTYPE for a type tag this runtime does not know.
HResult VariantCopy(Variant* destination, const Variant& source);
// `source` converted to `type` into `destination` (cleared first; it may be `source` itself):
//   empty   -> 0, false, or the empty string
//   I2, I4  -> each other (DISP_E_OVERFLOW out of range), Bool (nonzero is true), decimal text
//   Bool    -> -1 or 0 as a number, "True" or "False" as text
//   text    -> a decimal integer with optional sign and surrounding spaces (DISP_E_OVERFLOW out
//              of range); as Bool also "True" or "False" in any case
//   null, or text that is neither -> DISP_E_TYPEMISMATCH
// Converting to Empty or Null, or from an unknown type, gives DISP_E_BADVARTYPE.
HResult VariantChangeType(Variant* destination, const Variant& source, VarType type);

// New variants; the string forms return an empty variant when memory is short (check the type).
Variant VariantFromI4(int32_t value);
Variant VariantFromBool(bool value);
Variant VariantFromString(const char16_t* text, uint32_t length);  // copies the units
Variant VariantFromUtf8(std::string_view text);

}  // namespace glim
