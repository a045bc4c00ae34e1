/*
 * Implements the variant functions. Copies duplicate strings. Every conversion in
 * VariantChangeType goes through Convert, which reads the source as a 64-bit integer (IntegerOf),
 * a boolean (BoolOf) or text (TextOf), and range-checks integers. The result is built in a
 * separate variant, so a destination that is also the source is read before it is cleared.
 */
#include "platform/component/variant.h"

#include <cstdio>
#include <limits>

namespace glim {
namespace {

// A type tag outside these six, such as one cast from a raw number, falls through to false, which
// VariantCopy and VariantChangeType report as DISP_E_BADVARTYPE.
bool IsKnownType(VarType type) {
  switch (type) {
    case VarType::Empty:
    case VarType::Null:
    case VarType::I2:
    case VarType::I4:
    case VarType::String:
    case VarType::Bool:
      return true;
  }
  return false;
}

// Only space and tab are trimmed, so "42" followed by a newline is a mismatch.
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t'; }

// A decimal integer with optional sign and surrounding spaces.
HResult ParseInteger(const char16_t* text, uint32_t length, int64_t* value) {
  uint32_t at = 0;
  while (at < length && IsSpace(text[at])) ++at;
  while (length > at && IsSpace(text[length - 1])) --length;
  bool negative = false;
  if (at < length && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
  // Reached on empty or all-space text and on a lone sign: "", "  " and "-" are mismatches, not 0.
  // Example: "  -17 " trims to "-17", sets negative, and yields -17.
  if (at == length) return DISP_E_TYPEMISMATCH;
  int64_t v = 0;
  bool overflow = false;
  for (; at < length; ++at) {
    if (text[at] < u'0' || text[at] > u'9') return DISP_E_TYPEMISMATCH;
    // Once v passes 2^40 it stops growing and only overflow is set, which keeps v far from the
    // int64 limit; Convert then range-checks the result against I2 or I4.
    if (v <= int64_t{1} << 40) v = v * 10 + (text[at] - u'0');
    else overflow = true;  // keeps reading: a later non-digit still makes it a mismatch
  }
  if (overflow) return DISP_E_OVERFLOW;
  *value = negative ? -v : v;
  return S_OK;
}

// The source as a 64-bit integer (booleans as -1 or 0), or why it has none.
HResult IntegerOf(const Variant& source, int64_t* value) {
  switch (source.type) {
    case VarType::Empty: *value = 0; return S_OK;
    case VarType::I2: *value = source.i2; return S_OK;
    case VarType::I4: *value = source.i4; return S_OK;
    // A boolValue made here is -1 or 0, so true reads as -1; any nonzero value from outside still
    // counts as true in BoolOf.
    case VarType::Bool: *value = source.boolValue; return S_OK;
    case VarType::String: return ParseInteger(source.text, StringLength(source.text), value);
    case VarType::Null: return DISP_E_TYPEMISMATCH;
  }
  return DISP_E_BADVARTYPE;
}

HResult BoolOf(const Variant& source, bool* value) {
  if (source.type == VarType::String) {
    uint32_t length = StringLength(source.text);
    // Words are tried before numbers, in any ASCII case: "TRUE" gives true, "2" true, "0" false,
    // "yes" DISP_E_TYPEMISMATCH.
    if (EqualsIgnoringAsciiCase({source.text, length}, u"true")) return *value = true, S_OK;
    if (EqualsIgnoringAsciiCase({source.text, length}, u"false")) return *value = false, S_OK;
  }
  int64_t number = 0;
  HResult hr = IntegerOf(source, &number);
  if (hr == DISP_E_OVERFLOW) number = 1, hr = S_OK;  // a huge number is still nonzero
  *value = number != 0;
  return hr;
}

HResult TextOf(const Variant& source, Variant* destination) {
  if (source.type == VarType::Bool) {
    *destination = VariantFromUtf8(source.boolValue ? "True" : "False");
  } else {
    int64_t number = 0;
    HResult hr = IntegerOf(source, &number);
    if (Failed(hr)) return hr;
    char digits[24] = "";
    // Empty leaves digits as "", giving the empty string; I4 -5 gives "-5".
    if (source.type != VarType::Empty) {
      std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(number));
    }
    *destination = VariantFromUtf8(digits);
  }
  // VariantFromUtf8 leaves the variant empty when it cannot allocate, so the type tells success.
  return destination->type == VarType::String ? S_OK : E_OUTOFMEMORY;
}

// The converted value of `source` into `out`, which is empty; `source` is left as it is.
HResult Convert(const Variant& source, VarType type, Variant* out) {
  // A same-type conversion is a plain copy, and a string is duplicated.
  if (source.type == type) return VariantCopy(out, source);
  int64_t number = 0;
  HResult hr = S_OK;
  switch (type) {
    case VarType::I2:
    case VarType::I4: {
      hr = IntegerOf(source, &number);
      if (Failed(hr)) return hr;
      bool shortForm = type == VarType::I2;
      int64_t low = shortForm ? std::numeric_limits<int16_t>::min() : std::numeric_limits<int32_t>::min();
      int64_t high = shortForm ? std::numeric_limits<int16_t>::max() : std::numeric_limits<int32_t>::max();
      // Example: I4 40000 to I2 is above 32767, so DISP_E_OVERFLOW; text "-32768" to I2 fits.
      if (number < low || number > high) return DISP_E_OVERFLOW;
      out->type = type;
      if (shortForm) out->i2 = static_cast<int16_t>(number);
      else out->i4 = static_cast<int32_t>(number);
      return S_OK;
    }
    case VarType::Bool: {
      bool value = false;
      hr = BoolOf(source, &value);
      if (Failed(hr)) return hr;
      *out = VariantFromBool(value);
      return S_OK;
    }
    case VarType::String:
      return TextOf(source, out);
    case VarType::Empty:
    case VarType::Null:
      // When the source's type differs, Empty and Null are not valid targets and end in
      // DISP_E_BADVARTYPE.
      break;
  }
  return DISP_E_BADVARTYPE;
}

}  // namespace

void VariantInit(Variant* v) {
  v->type = VarType::Empty;
  v->i4 = 0;
}

void VariantClear(Variant* v) {
  if (v->type == VarType::String) FreeString(v->text);
  VariantInit(v);
}

HResult VariantCopy(Variant* destination, const Variant& source) {
  if (!IsKnownType(source.type)) return DISP_E_BADVARTYPE;
  // Without this check the clear below would free the very string about to be copied.
  if (destination == &source) return S_OK;
  VariantClear(destination);
  if (source.type != VarType::String) {
    *destination = source;
    return S_OK;
  }
  // The copy is built before destination is written, and a null text stays null (the empty string)
  // with no allocation. On E_OUTOFMEMORY the destination is already cleared and stays empty.
  Variant copy;
  copy.type = VarType::String;
  copy.text = nullptr;
  if (source.text) {
    copy.text = AllocStringLen(source.text, StringLength(source.text));
    if (!copy.text) return E_OUTOFMEMORY;
  }
  *destination = copy;
  return S_OK;
}

HResult VariantChangeType(Variant* destination, const Variant& source, VarType type) {
  if (!IsKnownType(source.type) || !IsKnownType(type)) return DISP_E_BADVARTYPE;
  Variant converted;
  HResult hr = Convert(source, type, &converted);
  // Cleared only now: `destination` may be `source`.
  VariantClear(destination);
  // On failure destination stays empty, as VariantClear left it.
  if (Succeeded(hr)) *destination = converted;
  return hr;
}

Variant VariantFromI4(int32_t value) {
  Variant v;
  v.type = VarType::I4;
  v.i4 = value;
  return v;
}

Variant VariantFromBool(bool value) {
  Variant v;
  v.type = VarType::Bool;
  v.boolValue = value ? kVariantTrue : kVariantFalse;
  return v;
}

Variant VariantFromString(const char16_t* text, uint32_t length) {
  Variant v;
  Bstr copy = AllocStringLen(text, length);
  if (copy) {
    v.type = VarType::String;
    v.text = copy;
  }
  return v;
}

Variant VariantFromUtf8(std::string_view text) {
  Variant v;
  if (Bstr copy = Utf8ToString(text)) {
    v.type = VarType::String;
    v.text = copy;
  }
  return v;
}

}  // namespace glim
