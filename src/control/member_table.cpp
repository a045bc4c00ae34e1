#include "control/member_table.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "control/automation_values.h"
#include "control/glimmora_control.h"
#include "display/view_transform.h"

namespace glim {
namespace {

// ---- Bag values ----

// The bag's value called `name` as `type`; false (and `value` empty) when the bag cannot
// supply one of that type.
bool ReadBag(PropertyBag* bag, const char16_t* name, VarType type, Variant* value) {
  VariantInit(value);
  value->type = type;
  if (name && Succeeded(bag->Read(name, value)) && value->type == type) return true;
  VariantClear(value);
  return false;
}

// A text value in the system code page, as the legacy forms compare it.
bool ReadBagText(PropertyBag* bag, const char16_t* name, std::string* out) {
  Variant value;
  if (!ReadBag(bag, name, VarType::String, &value)) return false;
  *out = StringToCodePage(value.text);
  VariantClear(&value);
  return true;
}

// The row's put with one value, as the bag loads it (no change notification).
void PutValue(const MemberRow& row, GlimmoraControl& control, const Variant& value) {
  // A setting the bag holds but the control refuses (a location it cannot take) is skipped;
  // the other values still load, as a page's parameters always have.
  (void)row.put(control, DispatchArgs(&value, 1));
}

// The row's value converted to `type`; false when the get fails or does not convert.
bool GetValue(const MemberRow& row, GlimmoraControl& control, VarType type, Variant* value) {
  Variant raw;
  bool ok = Succeeded(row.get(control, &raw)) && Succeeded(VariantChangeType(value, raw, type));
  VariantClear(&raw);
  return ok;
}

HResult WriteText(PropertyBag* bag, const char16_t* name, const std::string& codePageText) {
  Variant value;
  value.type = VarType::String;
  value.text = CodePageToString(codePageText);
  if (!value.text) return E_OUTOFMEMORY;
  HResult hr = bag->Write(name, &value);
  VariantClear(&value);
  return hr;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A hex digit's value; any other character counts as 0.
uint32_t HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
  return 0;
}

constexpr const char* kQualityNames[] = {"Low", "High", "AutoLow", "AutoHigh"};
constexpr const char* kScaleNames[] = {"ShowAll", "NoBorder", "ExactFit"};

struct AlignLetter {
  char letter;
  uint32_t flag;  // of the align mode: the word's align bits shifted down by 4
};
constexpr AlignLetter kAlignLetters[] = {
    {'L', kAlignLeft >> 4}, {'T', kAlignTop >> 4}, {'R', kAlignRight >> 4}, {'B', kAlignBottom >> 4}};

// One form's two directions. Save returns S_FALSE when there is nothing to write.
struct BagFormFunctions {
  void (*load)(const MemberRow& row, GlimmoraControl& control, PropertyBag* bag);
  HResult (*save)(const MemberRow& row, GlimmoraControl& control, PropertyBag* bag);
  BagTextReading (*interpret)(const Variant& text);
};

void LoadBool(const MemberRow& row, GlimmoraControl& control, PropertyBag* bag) {
  Variant value;
  if (ReadBag(bag, row.bag.name, VarType::Bool, &value)) PutValue(row, control, value);
}

HResult SaveBool(const MemberRow& row, GlimmoraControl& control, PropertyBag* bag) {
  Variant value;
  if (!GetValue(row, control, VarType::Bool, &value)) return S_FALSE;
  return bag->Write(row.bag.name, &value);
}

bool ReadNonEmpty(PropertyBag* bag, const char16_t* name, Variant* value) {
  if (!ReadBag(bag, name, VarType::String, value)) return false;
  if (StringLength(value->text) > 0) return true;
  VariantClear(value);
  return false;
}

void LoadText(const MemberRow& row, GlimmoraControl& control, PropertyBag* bag) {
  Variant value;
  if (ReadNonEmpty(bag, row.bag.name, &value) || ReadNonEmpty(bag, row.bag.alias, &value)) {
    PutValue(row, control, value);
    VariantClear(&value);
  }
}

HResult SaveText(const MemberRow& row, GlimmoraControl& control, PropertyBag* bag) {
  Variant value;
  if (!GetValue(row, control, VarType::String, &value)) return S_FALSE;
  HResult hr = bag->Write(row.bag.name, &value);
  VariantClear(&value);
  return hr;
}

// A colour text's 0x00RRGGBB: an optional '#', then six characters read as hex digits (others
// count as 0; further characters are not read); nullopt when fewer than six follow.
std::optional<uint32_t> RgbFromHexText(const std::string& text) {
  size_t start = !text.empty() && text[0] == '#' ? 1 : 0;
  if (text.size() - start < 6) return std::nullopt;
  uint32_t rgb = 0;
  for (size_t i = start; i < start + 6; ++i) rgb = rgb << 4 | HexValue(text[i]);
  return rgb;
}

void LoadHexRgb(const MemberRow& row, GlimmoraControl& control, PropertyBag* bag) {
  std::string text;
  if (!ReadBagText(bag, row.bag.name, &text)) return;
  if (std::optional<uint32_t> rgb = RgbFromHexText(text))
    PutValue(row, control, VariantFromI4(static_cast<int32_t>(*rgb)));
}

HResult SaveHexRgb(const MemberRow& row, GlimmoraControl& control, PropertyBag* bag) {
  Variant value;
  if (!GetValue(row, control, VarType::I4, &value) || value.i4 < 0) return S_FALSE;
  char hex[7];
  std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(value.i4) & 0xFFFFFFu);
  return WriteText(bag, row.bag.name, hex);
}

constexpr int32_t kQualityBest = 4;  // beyond the member's 0..3: high, never lowered by the clock

// The quality a name gives (0..3, or kQualityBest), in any case; -1 for another text.
int32_t QualityFromName(const std::string& text) {
  if (EqualsIgnoringAsciiCase(text, "best")) return kQualityBest;
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kQualityNames)); ++i) {
    if (EqualsIgnoringAsciiCase(text, kQualityNames[i])) return i;
  }
  return -1;
}

void LoadQualityName(const MemberRow& row, GlimmoraControl& control, PropertyBag* bag) {
  std::string text;
  if (!ReadBagText(bag, row.bag.name, &text)) return;
  int32_t quality = QualityFromName(text);
  if (quality < 0) return;
  PutValue(row, control, VariantFromI4(quality == kQualityBest ? kQualityHigh : quality));
  if (quality == kQualityBest) control.View().SetBestQuality(true);
}

HResult SaveQualityName(const MemberRow& row, GlimmoraControl& control, PropertyBag* bag) {
  Variant value;
  if (!GetValue(row, control, VarType::I4, &value)) return S_FALSE;
  return WriteText(bag, row.bag.name, kQualityNames[static_cast<uint32_t>(value.i4) & 3]);
}

// The page's Scale names the whole word: the align flags go back to centred.
// The scale mode a name gives, in any case; -1 for another text.
int32_t ScaleFromName(const std::string& text) {
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kScaleNames)); ++i) {
    if (EqualsIgnoringAsciiCase(text, kScaleNames[i])) return i;
  }
  return -1;
}

void LoadScaleName(const MemberRow& row, GlimmoraControl& control, PropertyBag* bag) {
  std::string text;
  if (!ReadBagText(bag, row.bag.name, &text)) return;
  int32_t scale = ScaleFromName(text);
  if (scale >= 0) control.View().SetScaleAlign(static_cast<uint32_t>(scale));
}

HResult SaveScaleName(const MemberRow& row, GlimmoraControl& control, PropertyBag* bag) {
  Variant value;
  if (!GetValue(row, control, VarType::I4, &value)) return S_FALSE;
  uint32_t scale = static_cast<uint32_t>(value.i4) & kScaleModeMask;
  if (scale == kScaleShowAll || scale >= std::size(kScaleNames)) return S_FALSE;
  return WriteText(bag, row.bag.name, kScaleNames[scale]);
}

// The align flags of the letters found anywhere in the text; `others` (may be nullptr) counts
// the characters that are no align letter.
uint32_t AlignFlagsIn(const std::string& text, size_t* others = nullptr) {
  uint32_t flags = 0;
  for (char c : text) {
    bool found = false;
    for (const AlignLetter& letter : kAlignLetters) {
      if (LowerAscii(c) == LowerAscii(letter.letter)) flags |= letter.flag, found = true;
    }
    if (!found && others) ++*others;
  }
  return flags;
}

void LoadAlignLetters(const MemberRow& row, GlimmoraControl& control, PropertyBag* bag) {
  std::string text;
  Variant current;
  if (!ReadBagText(bag, row.bag.name, &text) || !GetValue(row, control, VarType::I4, &current)) return;
  uint32_t flags = static_cast<uint32_t>(current.i4) | AlignFlagsIn(text);
  PutValue(row, control, VariantFromI4(static_cast<int32_t>(flags)));
}

// The letters of a set of align flags, in the order L, T, R, B.
std::string AlignLettersOf(uint32_t flags) {
  std::string letters;
  for (const AlignLetter& letter : kAlignLetters)
    if (flags & letter.flag) letters += letter.letter;
  return letters;
}

HResult SaveAlignLetters(const MemberRow& row, GlimmoraControl& control, PropertyBag* bag) {
  Variant value;
  if (!GetValue(row, control, VarType::I4, &value)) return S_FALSE;
  std::string letters = AlignLettersOf(static_cast<uint32_t>(value.i4));
  if (letters.empty()) return S_FALSE;
  return WriteText(bag, row.bag.name, letters);
}

// ---- What the load makes of a text (for messages) ----
//
// Each takes the text as the bag holds it (a String variant) and reads it with the parsing of the
// form's load above.

BagTextReading Ignored(std::string problem) { return {false, true, std::move(problem), {}}; }

std::string NameList(std::span<const char* const> names, const char* more = nullptr) {
  std::string list;
  for (const char* name : names) {
    list += list.empty() ? "" : ", ";
    for (const char* c = name; *c; ++c) list += LowerAscii(*c);
  }
  return more ? list + ", " + more : list;
}

// The bag's own conversion of a text to a boolean: true or false in any case, or a number.
BagTextReading InterpretBool(const Variant& text) {
  Variant converted;
  if (Succeeded(VariantChangeType(&converted, text, VarType::Bool))) return {};
  return Ignored("is not true, false or a number");
}

BagTextReading InterpretText(const Variant& text) {
  return StringLength(text.text) > 0 ? BagTextReading{} : Ignored("is empty");
}

BagTextReading InterpretHexRgb(const Variant& text) {
  std::string codePage = StringToCodePage(text.text);
  std::optional<uint32_t> rgb = RgbFromHexText(codePage);
  const char* problem = "is not a colour RRGGBB or #RRGGBB of six hex digits";
  if (!rgb) return Ignored(problem);
  size_t start = codePage[0] == '#' ? 1 : 0;
  bool exact = codePage.size() == start + 6 &&
               std::all_of(codePage.begin() + static_cast<ptrdiff_t>(start), codePage.end(),
                           IsHexDigit);
  if (exact) return {};
  char hex[7];
  std::snprintf(hex, sizeof hex, "%06X", *rgb);
  return {false, false, problem, hex};
}

BagTextReading InterpretQualityName(const Variant& text) {
  if (QualityFromName(StringToCodePage(text.text)) >= 0) return {};
  return Ignored("is not one of " + NameList(kQualityNames, "best"));
}

BagTextReading InterpretScaleName(const Variant& text) {
  if (ScaleFromName(StringToCodePage(text.text)) >= 0) return {};
  return Ignored("is not one of " + NameList(kScaleNames));
}

BagTextReading InterpretAlignLetters(const Variant& text) {
  size_t others = 0;
  uint32_t flags = AlignFlagsIn(StringToCodePage(text.text), &others);
  if (others == 0) return {};
  const char* problem = "is not made of the letters L, T, R and B";
  if (flags == 0) return Ignored(problem);
  return {false, false, problem, AlignLettersOf(flags) + " (each of those letters in it counts)"};
}

// By BagForm.
constexpr BagFormFunctions kBagForms[] = {
    {LoadBool, SaveBool, InterpretBool},
    {LoadText, SaveText, InterpretText},
    {LoadHexRgb, SaveHexRgb, InterpretHexRgb},
    {LoadQualityName, SaveQualityName, InterpretQualityName},
    {LoadScaleName, SaveScaleName, InterpretScaleName},
    {LoadAlignLetters, SaveAlignLetters, InterpretAlignLetters},
};
static_assert(std::size(kBagForms) == static_cast<size_t>(BagForm::AlignLetters) + 1);

// The rows with a bag field, in bag order.
std::vector<const MemberRow*> BagRows(std::span<const MemberRow> all) {
  std::vector<const MemberRow*> rows;
  for (const MemberRow& row : all)
    if (row.bag.name) rows.push_back(&row);
  std::stable_sort(rows.begin(), rows.end(),
                   [](const MemberRow* a, const MemberRow* b) { return a->bag.order < b->bag.order; });
  return rows;
}

const BagFormFunctions& FormOf(const MemberRow& row) { return kBagForms[static_cast<size_t>(row.bag.form)]; }

}  // namespace

const MemberRow* FindMemberRow(DispId id, std::span<const MemberRow> rows) {
  for (const MemberRow& row : rows)
    if (row.kind != MemberRowKind::Setting && row.dispid == id) return &row;
  return nullptr;
}

void BindMembers(GlimmoraControl& control, DispatchTable& table, std::span<const MemberRow> rows) {
  GlimmoraControl* self = &control;
  for (const MemberRow& row : rows) {
    const MemberRow* r = &row;  // rows are static data: they outlive every control
    if (row.get) {
      (void)table.Bind(row.dispid, MemberKind::PropertyGet,
                       [self, r](const DispatchArgs&, Variant* result) { return r->get(*self, result); });
    }
    if (row.kind == MemberRowKind::Property) {
      (void)table.Bind(row.dispid, MemberKind::PropertyPut, [self, r](const DispatchArgs& args, Variant*) {
        HResult hr = r->put(*self, args);
        if (r->notifiesChange) self->PropertyChanged(r->dispid);
        return hr;
      });
    }
    if (row.kind == MemberRowKind::Method) {
      (void)table.Bind(row.dispid, MemberKind::Method,
                       [self, r](const DispatchArgs& args, Variant*) { return r->put(*self, args); });
    }
  }
}

void LoadBagValues(GlimmoraControl& control, PropertyBag* bag, std::span<const MemberRow> rows) {
  for (const MemberRow* row : BagRows(rows)) FormOf(*row).load(*row, control, bag);
}

HResult SaveBagValues(GlimmoraControl& control, PropertyBag* bag, std::span<const MemberRow> rows) {
  HResult result = S_OK;
  for (const MemberRow* row : BagRows(rows)) {
    HResult hr = FormOf(*row).save(*row, control, bag);
    if (Failed(hr) && Succeeded(result)) result = hr;
  }
  return result;
}

BagTextReading InterpretBagText(const MemberRow& row, std::string_view text) {
  Variant value = VariantFromUtf8(text);
  if (value.type != VarType::String) return {};  // no memory to say anything
  BagTextReading reading = FormOf(row).interpret(value);
  VariantClear(&value);
  return reading;
}

// ---- A caller's side ----

HResult GetProperty(Dispatch* object, DispId id, Variant* value) {
  if (!object || !value) return E_POINTER;
  DispParams none;
  return object->Invoke(id, kNullGuid, 0x409, kDispatchPropertyGet, &none, value, nullptr);
}

HResult PutProperty(Dispatch* object, DispId id, const Variant& value) {
  if (!object) return E_POINTER;
  Variant arg;
  HResult hr = VariantCopy(&arg, value);
  if (Failed(hr)) return hr;
  DispId named = kDispIdPropertyPut;
  DispParams params{&arg, &named, 1, 1};
  hr = object->Invoke(id, kNullGuid, 0x409, kDispatchPropertyPut, &params, nullptr, nullptr);
  VariantClear(&arg);
  return hr;
}

HResult CallMethod(Dispatch* object, DispId id, std::span<const Variant> args) {
  if (!object) return E_POINTER;
  if (args.size() > kMaxParams) return DISP_E_BADPARAMCOUNT;
  std::array<Variant, kMaxParams> reversed;  // dispatch takes the last argument first
  uint32_t count = static_cast<uint32_t>(args.size());
  HResult hr = S_OK;
  uint32_t copied = 0;
  for (; copied < count && Succeeded(hr); ++copied) hr = VariantCopy(&reversed[count - 1 - copied], args[copied]);
  if (Succeeded(hr)) {
    DispParams params{reversed.data(), nullptr, count, 0};
    hr = object->Invoke(id, kNullGuid, 0x409, kDispatchMethod, &params, nullptr, nullptr);
  }
  for (Variant& arg : reversed) VariantClear(&arg);
  return hr;
}

namespace {

HResult GetAs(Dispatch* object, DispId id, VarType type, Variant* converted) {
  Variant value;
  HResult hr = GetProperty(object, id, &value);
  if (Succeeded(hr)) hr = VariantChangeType(converted, value, type);
  VariantClear(&value);
  return hr;
}

}  // namespace

HResult GetLong(Dispatch* object, DispId id, int32_t* value) {
  if (!value) return E_POINTER;
  Variant converted;
  HResult hr = GetAs(object, id, VarType::I4, &converted);
  if (Succeeded(hr)) *value = converted.i4;
  return hr;
}

HResult GetBool(Dispatch* object, DispId id, bool* value) {
  if (!value) return E_POINTER;
  Variant converted;
  HResult hr = GetAs(object, id, VarType::Bool, &converted);
  if (Succeeded(hr)) *value = converted.boolValue != 0;
  return hr;
}

HResult GetUtf8(Dispatch* object, DispId id, std::string* value) {
  if (!value) return E_POINTER;
  Variant converted;
  HResult hr = GetAs(object, id, VarType::String, &converted);
  if (Succeeded(hr)) *value = StringToUtf8(converted.text);
  VariantClear(&converted);
  return hr;
}

std::string MemberListText(const InterfaceInfo& info) {
  std::string text;
  for (const MemberInfo& member : info.members) {
    text += std::string(member.name) + " " + std::to_string(static_cast<int>(member.kind)) + " " +
            std::to_string(ArgumentCount(member)) + "\n";
  }
  return text;
}

}  // namespace glim
