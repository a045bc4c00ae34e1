// Variants: conversions between the types late-bound callers pass, with their error codes.
#include <gtest/gtest.h>

#include "component_helpers.h"
#include "platform/component/variant.h"

namespace glim {
namespace {

// Sets the tag and the 16-bit member field by field, so a case can start from an I2 source.
Variant I2(int16_t value) {
  Variant v;
  v.type = VarType::I2;
  v.i2 = value;
  return v;
}

// A Null variant carries only its tag; the cases use it to show that Null converts to neither a
// number nor text.
Variant Null() {
  Variant v;
  v.type = VarType::Null;
  return v;
}

// The value of a converted variant, written out for comparison ("I4 7", "Bool -1", "Text 'x'").
std::string Describe(const Variant& v) {
  // Prints the tag together with the member that tag selects, so a wrong tag or member shows up as
  // a mismatched string. Bool prints its raw integer, so true reads as -1.
  switch (v.type) {
    case VarType::Empty: return "Empty";
    case VarType::Null: return "Null";
    case VarType::I2: return "I2 " + std::to_string(v.i2);
    case VarType::I4: return "I4 " + std::to_string(v.i4);
    case VarType::Bool: return "Bool " + std::to_string(v.boolValue);
    case VarType::String: return "Text '" + StringToUtf8(v.text) + "'";
  }
  // A tag outside the six listed, such as the unlisted tag 9 used below, prints as a question
  // mark.
  return "?";
}

// Ranges are checked at their edges: 40000 is above the I2 maximum of 32767 and overflows, while
// -32768 is exactly the I2 minimum and converts. "2147483648" is one past the I4 maximum. An Empty
// source gives 0, false or empty text.
TEST(VariantTest, ConversionsBetweenTheInterfaceTypes) {
  struct Case {
    Variant source;  // freed by the test
    VarType target;
    HResult result;
    std::string expected;
  } cases[] = {
      {Variant(), VarType::I4, S_OK, "I4 0"},
      {Variant(), VarType::Bool, S_OK, "Bool 0"},
      {Variant(), VarType::String, S_OK, "Text ''"},
      {VariantFromI4(-7), VarType::I2, S_OK, "I2 -7"},
      {VariantFromI4(40000), VarType::I2, DISP_E_OVERFLOW, "Empty"},
      {VariantFromI4(-32768), VarType::I2, S_OK, "I2 -32768"},
      {I2(-5), VarType::I4, S_OK, "I4 -5"},
      {VariantFromI4(2), VarType::Bool, S_OK, "Bool -1"},
      {VariantFromI4(0), VarType::Bool, S_OK, "Bool 0"},
      {VariantFromI4(-2147483647 - 1), VarType::String, S_OK, "Text '-2147483648'"},
      {VariantFromBool(true), VarType::I4, S_OK, "I4 -1"},
      {VariantFromBool(false), VarType::I2, S_OK, "I2 0"},
      {VariantFromBool(true), VarType::String, S_OK, "Text 'True'"},
      {VariantFromUtf8(" 42 "), VarType::I4, S_OK, "I4 42"},
      {VariantFromUtf8("-3"), VarType::I4, S_OK, "I4 -3"},
      {VariantFromUtf8("+15"), VarType::I2, S_OK, "I2 15"},
      {VariantFromUtf8("2147483648"), VarType::I4, DISP_E_OVERFLOW, "Empty"},
      {VariantFromUtf8("99999999999999999999"), VarType::I4, DISP_E_OVERFLOW, "Empty"},
      {VariantFromUtf8("12ab"), VarType::I4, DISP_E_TYPEMISMATCH, "Empty"},
      {VariantFromUtf8(""), VarType::I4, DISP_E_TYPEMISMATCH, "Empty"},
      {VariantFromUtf8("-"), VarType::I4, DISP_E_TYPEMISMATCH, "Empty"},
      {VariantFromUtf8("TRUE"), VarType::Bool, S_OK, "Bool -1"},
      {VariantFromUtf8("false"), VarType::Bool, S_OK, "Bool 0"},
      {VariantFromUtf8("0"), VarType::Bool, S_OK, "Bool 0"},
      {VariantFromUtf8("-1"), VarType::Bool, S_OK, "Bool -1"},
      {VariantFromUtf8("yes"), VarType::Bool, DISP_E_TYPEMISMATCH, "Empty"},
      {VariantFromUtf8("\xE2\x82\xAC"), VarType::String, S_OK, "Text '\xE2\x82\xAC'"},
      {Null(), VarType::I4, DISP_E_TYPEMISMATCH, "Empty"},
      {Null(), VarType::String, DISP_E_TYPEMISMATCH, "Empty"},
      {VariantFromI4(1), VarType::Null, DISP_E_BADVARTYPE, "Empty"},
  };
  for (Case& c : cases) {
    // Wrapping the case's source here is what frees it at the end of each iteration.
    ScopedVariant source(c.source);
    // Captured first, so the last check can show that the conversion neither changed nor freed its
    // source.
    const std::string before = Describe(source.v);
    // The destination starts out holding text, so each failing case also shows that the old value
    // is released and the destination is left Empty.
    ScopedVariant out(VariantFromUtf8("previous value"));  // freed by the conversion
    EXPECT_EQ(VariantChangeType(&out.v, source.v, c.target), c.result) << c.expected;
    EXPECT_EQ(Describe(out.v), c.expected);
    EXPECT_EQ(Describe(source.v), before) << "the source stays as it was";
  }
}

// The source and the destination are the same variant: the text "17" has to be read before the old
// text is freed, or the I4 result could not be 17.
TEST(VariantTest, ConvertingInPlaceFreesTheOldTextAndCopiesAreDeep) {
  ScopedVariant v(VariantFromUtf8("17"));
  ASSERT_EQ(VariantChangeType(&v.v, v.v, VarType::I4), S_OK);
  EXPECT_EQ(Describe(v.v), "I4 17");

  ScopedVariant text(VariantFromUtf8("movie.glm"));
  ScopedVariant copy;
  ASSERT_EQ(VariantCopy(&copy.v, text.v), S_OK);
  // Different pointers show that the copy allocated its own string instead of sharing the
  // source's.
  EXPECT_NE(copy.v.text, text.v.text);
  EXPECT_EQ(Utf8Of(copy.v), "movie.glm");

  // An unlisted tag is refused with DISP_E_BADVARTYPE by both copying and conversion.
  Variant unknown;
  unknown.type = static_cast<VarType>(9);
  EXPECT_EQ(VariantCopy(&copy.v, unknown), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantChangeType(&copy.v, unknown, VarType::I4), DISP_E_BADVARTYPE);
}

}  // namespace
}  // namespace glim
