/*
 * Builds the control's General property page: its dialog template, list items and module strings,
 * and a page object that keeps each control's text, check state, selection and items in memory.
 * Activating shows the first object that answers IGlimmora by walking the member rows that have a
 * page field and showing each value read through GetProperty in its page form. Applying walks the
 * same rows, turns the page's state back into values and puts them to every such object. Edit
 * changes, clicks and list selections set the dirty flag, which loading and applying clear;
 * TypeText, Click and Choose act as a user would.
 */
#include "control/property_page.h"

#include <algorithm>
#include <iterator>

#include "control/control_interfaces.h"
#include "control/member_table.h"
#include "platform/component/class_factory.h"
#include "platform/window_messages.h"

namespace glim {
namespace {

struct ModuleStringEntry {
  uint32_t id;
  const char* text;
};

// ModuleString searches this table by id; an id not listed gives nullptr.
constexpr ModuleStringEntry kModuleStrings[] = {
    {kStringPlayerName, "Glimmora Player"},
    {kStringPropertyPageName, "Glimmora Player Property Page"},
    {kStringGeneral, "General"},
    {kStringPropertiesCaption, "Glimmora Player Properties"},
    {kStringPageTitle, "General Properties"},
    {kStringPageDocumentation, "General properties for Glimmora Player"},
};

using enum DialogControlKind;
constexpr uint32_t kStatic = kStyleVisible;
constexpr uint32_t kEdit = kStyleVisible | kStyleTabStop | kStyleBorder;
constexpr uint32_t kCheck = kStyleVisible | kStyleTabStop | kStyleAutoCheck;
constexpr uint32_t kCombo = kStyleVisible | kStyleTabStop | kStyleDropDown;

// In tab order.
constexpr DialogControl kGeneralPageControls[] = {
    {kNoControlId, StaticText, "Movie URL", {3, 2, 51, 11}, kStatic},
    {kPageMovie, Edit, "", {11, 12, 178, 14}, kEdit | kStyleAutoHorizontalScroll},
    {kPagePlay, CheckBox, "Play", {8, 33, 29, 10}, kCheck},
    {kPageLoop, CheckBox, "Loop", {47, 33, 32, 10}, kCheck},
    {kNoControlId, StaticText, "Scale", {7, 52, 19, 8}, kStatic},
    {kPageScale, ComboBox, "", {41, 49, 61, 45}, kCombo | kStyleNoIntegralHeight},
    {kNoControlId, StaticText, "Align", {7, 69, 16, 8}, kStatic},
    {kPageVerticalAlign, ComboBox, "", {41, 67, 48, 41}, kCombo},
    {kPageHorizontalAlign, ComboBox, "", {103, 67, 48, 42}, kCombo},
    {kNoControlId, StaticText, "Quality", {97, 34, 29, 8}, kStatic},
    {kPageQuality, ComboBox, "", {127, 32, 61, 53}, kCombo},
    {kPageRed, Edit, "", {84, 85, 24, 14}, kEdit | kStyleAutoHorizontalScroll},
    {kPageGreen, Edit, "", {112, 85, 24, 14}, kEdit},
    {kPageBlue, Edit, "", {140, 85, 24, 14}, kEdit},
    {kPageBackground, CheckBox, "Background RGB", {7, 87, 72, 10}, kCheck},
};

// The lists' items in order: an item's index is the value it stands for.
struct ListContents {
  int32_t id;
  std::vector<std::string> items;
};
// FillListsOnce dereferences Find's result for each id here without a check, so every id must be
// one of the page's controls.
const ListContents kListContents[] = {
    {kPageQuality, {"Low", "High", "AutoLow", "AutoHigh"}},
    {kPageScale, {"ShowAll", "NoBorder", "ExactFit"}},
    {kPageVerticalAlign, {"Center", "Top", "Bottom"}},
    {kPageHorizontalAlign, {"Center", "Left", "Right"}},
};

// A combo's edit change, which TypeText sends after typing over a list, does not mark the page
// dirty; only a selection change does.
constexpr bool MarksDirty(DialogControlKind kind, uint16_t notification) {
  switch (kind) {
    case Edit: return notification == kEditChange;
    case CheckBox: return notification == kButtonClicked;
    case ComboBox: return notification == kComboSelectionChange;
    case StaticText: return false;
  }
  return false;
}

// An id not in the dialog reads as StaticText, which never marks dirty and which TypeText, Click
// and Choose ignore.
DialogControlKind KindOf(int32_t id) {
  for (const DialogControl& c : kGeneralPageControls)
    if (c.id == id && id != kNoControlId) return c.kind;
  return StaticText;
}

// An edit's text read as an unsigned decimal number: surrounding spaces allowed, anything else
// (or a value beyond 32 bits) reads as 0.
uint32_t UnsignedDecimal(const std::string& text) {
  size_t begin = text.find_first_not_of(' ');
  size_t end = text.find_last_not_of(' ');
  if (begin == std::string::npos) return 0;
  uint64_t value = 0;
  // " 42 " gives 42; "4 2" meets an inner space and gives 0; "4294967296" passes UINT32_MAX at its
  // last digit and gives 0. Checking after each digit keeps the value well within 64 bits.
  for (size_t i = begin; i <= end; ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    if (value > UINT32_MAX) return 0;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

const char* ModuleString(uint32_t id) {
  for (const ModuleStringEntry& entry : kModuleStrings)
    if (entry.id == id) return entry.text;
  return nullptr;
}

const DialogTemplate kGeneralPageDialog{kGeneralPageDialogId, 195, 102, "MS Sans Serif", 8, true,
                                        kGeneralPageControls};

const PropertyPageRecord kGeneralPageRecord{kClsidGlimmoraPropertyPage,
                                            "Glimmora General Propery Page",
                                            kGeneralPageDialogId,
                                            kStringPageTitle,
                                            kStringPageDocumentation,
                                            "vb.hlp",
                                            0};

// ---- The page ----

GeneralPropertyPage::GeneralPropertyPage() : GeneralPropertyPage(MemberRows()) {}

// Each dialog control with an id gets a ControlState in tab order; static texts get none, so Find
// returns nullptr for them.
GeneralPropertyPage::GeneralPropertyPage(std::span<const MemberRow> rows) : rows_(rows) {
  size_t next = 0;
  for (const DialogControl& c : kGeneralPageControls)
    if (c.id != kNoControlId) controls_[next++].id = c.id;
}

GeneralPropertyPage::ControlState* GeneralPropertyPage::Find(int32_t id) {
  for (ControlState& c : controls_)
    if (c.id == id) return &c;
  return nullptr;
}

const GeneralPropertyPage::ControlState* GeneralPropertyPage::Find(int32_t id) const {
  return const_cast<GeneralPropertyPage*>(this)->Find(id);
}

// Null objects are dropped; the rest are held as RefPtr until the next SetObjects.
void GeneralPropertyPage::SetObjects(std::span<Unknown* const> objects) {
  objects_.clear();
  for (Unknown* object : objects)
    if (object) objects_.emplace_back(object);
}

bool GeneralPropertyPage::DialogHook(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  (void)lParam;
  switch (message) {
    case kMsgCommand: {
      // The low word of wParam is the control id and the high word the notification, as Notify
      // packs them.
      int32_t id = static_cast<int32_t>(LowWord(wParam));
      if (MarksDirty(KindOf(id), static_cast<uint16_t>(HighWord(wParam)))) dirty_ = true;
      return false;  // the base goes on with it
    }
    case kMsgPageLoadValues:
      // Only the first object that answers IGlimmora is shown; returning false tells LoadValues
      // nothing was loaded.
      for (const RefPtr<Unknown>& object : objects_) {
        RefPtr<IGlimmora> glimmora;
        if (Failed(Query(object.Get(), &glimmora)) || !glimmora) continue;
        LoadFrom(glimmora.Get());
        return true;
      }
      return false;
    case kMsgPageApply:
      // Unlike loading, applying puts the page's values to every object that answers IGlimmora.
      for (const RefPtr<Unknown>& object : objects_) {
        RefPtr<IGlimmora> glimmora;
        if (Succeeded(Query(object.Get(), &glimmora)) && glimmora) ApplyTo(glimmora.Get());
      }
      return true;
    default:
      return false;
  }
}

bool GeneralPropertyPage::LoadValues() {
  bool loaded = DialogHook(kMsgPageLoadValues, 0, 0);
  // Showing values uses SetText, SetChecked and SetSelection, which send no notifications;
  // clearing here makes a freshly loaded page report clean.
  dirty_ = false;
  return loaded;
}

void GeneralPropertyPage::Apply() {
  DialogHook(kMsgPageApply, 0, 0);
  dirty_ = false;
}

const std::string& GeneralPropertyPage::Text(int32_t id) const {
  static const std::string kNone;
  const ControlState* c = Find(id);
  return c ? c->text : kNone;
}

bool GeneralPropertyPage::Checked(int32_t id) const {
  const ControlState* c = Find(id);
  return c && c->checked;
}

int32_t GeneralPropertyPage::Selection(int32_t id) const {
  const ControlState* c = Find(id);
  return c ? c->selection : -1;
}

const std::vector<std::string>& GeneralPropertyPage::Items(int32_t id) const {
  static const std::vector<std::string> kNone;
  const ControlState* c = Find(id);
  return c ? c->items : kNone;
}

void GeneralPropertyPage::Notify(int32_t id, uint16_t notification) {
  // Masking keeps a negative id out of the high word; id 1005 with notification 2 gives
  // 0x000203ED.
  DialogHook(kMsgCommand, static_cast<uintptr_t>(id & 0xFFFF) | uintptr_t{notification} << 16, 0);
}

void GeneralPropertyPage::TypeText(int32_t id, std::string text) {
  ControlState* c = Find(id);
  if (!c) return;
  c->text = std::move(text);
  if (KindOf(id) == ComboBox) {
    c->selection = -1;  // typed over: no item is selected any more
    Notify(id, kComboEditChange);
  } else if (KindOf(id) == Edit) {
    Notify(id, kEditChange);
  }
}

void GeneralPropertyPage::Click(int32_t id) {
  ControlState* c = Find(id);
  // Toggles, then sends kButtonClicked, which marks the page dirty.
  if (!c || KindOf(id) != CheckBox) return;
  c->checked = !c->checked;
  Notify(id, kButtonClicked);
}

void GeneralPropertyPage::Choose(int32_t id, int32_t index) {
  // An index out of range still notifies and marks the page dirty, leaving no selection and an
  // empty text.
  if (KindOf(id) != ComboBox) return;
  SetSelection(id, index);
  Notify(id, kComboSelectionChange);
}

void GeneralPropertyPage::SetText(int32_t id, std::string text) {
  if (ControlState* c = Find(id)) c->text = std::move(text);
}

void GeneralPropertyPage::SetChecked(int32_t id, bool checked) {
  if (ControlState* c = Find(id)) c->checked = checked;
}

// As a list box takes a selection: an index outside the items leaves none, and the text empty.
void GeneralPropertyPage::SetSelection(int32_t id, int32_t index) {
  ControlState* c = Find(id);
  if (!c) return;
  // With the four quality items, index 3 selects AutoHigh; index 4 or -1 leaves selection -1 and
  // an empty text.
  bool inList = index >= 0 && static_cast<size_t>(index) < c->items.size();
  c->selection = inList ? index : -1;
  c->text = inList ? c->items[static_cast<size_t>(index)] : std::string();
}

// The lists are filled by the first load (an empty Scale list tells it is the first).
void GeneralPropertyPage::FillListsOnce() {
  // Later loads keep the items already filled.
  if (!Items(kPageScale).empty()) return;
  for (const ListContents& list : kListContents) Find(list.id)->items = list.items;
}

// The page shows the rows of the member table that have a page field, and applies them in
// row order through the interface. The order matters: ScaleMode stores a list's -1 unmasked,
// and AlignMode then puts the align bits back over it.
void GeneralPropertyPage::LoadFrom(IGlimmora* object) {
  FillListsOnce();
  for (const MemberRow& row : rows_) {
    if (row.page.control == kNoControlId) continue;
    Variant value;
    // A member that cannot be read shows as its type's empty value (0, unchecked, no text).
    if (Failed(GetProperty(object, row.dispid, &value))) VariantClear(&value);
    // The value is converted in place to the row's variant type, so ShowValue can read boolValue
    // for a Check row and i4 for a List row; if conversion fails, the control keeps what it showed
    // before.
    if (Succeeded(VariantChangeType(&value, value, VarTypeOf(row.type)))) ShowValue(row.page, value);
    VariantClear(&value);
  }
}

void GeneralPropertyPage::ApplyTo(IGlimmora* object) {
  for (const MemberRow& row : rows_) {
    if (row.page.control == kNoControlId) continue;
    // EditedValue's variant belongs to this loop and is cleared after the put.
    Variant value = EditedValue(row.page);
    // Each member is applied on its own: one the object refuses leaves the others applied,
    // and the page has no place to show a failure.
    (void)PutProperty(object, row.dispid, value);
    VariantClear(&value);
  }
}

void GeneralPropertyPage::ShowValue(const PageField& field, const Variant& value) {
  switch (field.form) {
    case PageForm::Edit: SetText(field.control, StringToCodePage(value.text)); break;
    case PageForm::Check: SetChecked(field.control, value.boolValue != 0); break;
    // A value outside the list's items, such as -1, leaves the list with no selection.
    case PageForm::List: SetSelection(field.control, value.i4); break;
    case PageForm::AlignLists:
      // Align 6 (binary 0110) gives horizontal 2, Right, and vertical 1, Top; a two-bit value of 3
      // selects nothing in either list.
      SetSelection(kPageHorizontalAlign, value.i4 & 3);       // centre, Left, Right
      SetSelection(kPageVerticalAlign, (value.i4 >> 2) & 3);  // centre, Top, Bottom
      break;
    case PageForm::RgbEdits: {
      // No colour (-1) shows as 255, 255, 255 with the box unchecked.
      uint32_t rgb = static_cast<uint32_t>(value.i4);
      // 0x00FF8000 shows as 255, 128, 0 with the box checked.
      SetChecked(kPageBackground, value.i4 >= 0);
      SetText(kPageRed, std::to_string((rgb >> 16) & 255));
      SetText(kPageGreen, std::to_string((rgb >> 8) & 255));
      SetText(kPageBlue, std::to_string(rgb & 255));
      break;
    }
  }
}

Variant GeneralPropertyPage::EditedValue(const PageField& field) const {
  switch (field.form) {
    case PageForm::Edit: {
      // The whole location, however long: cutting it would point the control at another movie.
      Variant text;
      text.type = VarType::String;
      text.text = CodePageToString(Text(field.control));
      return text;
    }
    case PageForm::Check: return VariantFromBool(Checked(field.control));
    case PageForm::List: return VariantFromI4(Selection(field.control));
    case PageForm::AlignLists: {
      // Right (2) and Top (1) give 2 | 1 << 2 = 6, the inverse of ShowValue; a list with no
      // selection reads -1, whose bits fill the whole word.
      uint32_t horizontal = static_cast<uint32_t>(Selection(kPageHorizontalAlign));
      uint32_t vertical = static_cast<uint32_t>(Selection(kPageVerticalAlign));
      return VariantFromI4(static_cast<int32_t>(horizontal | vertical << 2));
    }
    case PageForm::RgbEdits: {
      // An unchecked box means no colour, -1, whatever the edits hold.
      if (!Checked(kPageBackground)) return VariantFromI4(-1);
      // Each edit is taken modulo 256: red 255, green 300 and blue 0 give 255 * 65536 + 44 * 256 +
      // 0 = 0xFF2C00.
      return VariantFromI4(ColourEditValue(kPageRed) * 65536 + ColourEditValue(kPageGreen) * 256 +
                           ColourEditValue(kPageBlue));
    }
  }
  // Reached only for a form outside the enum's values; it gives an empty variant.
  return Variant();
}

int32_t GeneralPropertyPage::ColourEditValue(int32_t id) const {
  // Non-numbers read as 0, and larger numbers wrap: 256 becomes 0, 511 becomes 255.
  return static_cast<int32_t>(UnsignedDecimal(Text(id)) % 256);
}

// ---- The component ----

namespace {

class GeneralPropertyPageObject final : public Component<PropertyPageObject> {
 public:
  explicit GeneralPropertyPageObject(Unknown* outer) : Component(outer) {}

  HResult SetObjects(uint32_t count, Unknown* const* objects) override {
    // A zero count with a null array is accepted and clears the page's objects.
    if (count > 0 && !objects) return E_POINTER;
    page_.SetObjects(std::span<Unknown* const>(objects, count));
    return S_OK;
  }
  // S_FALSE when no object answered IGlimmora, so nothing was loaded.
  HResult Activate() override { return page_.LoadValues() ? S_OK : S_FALSE; }
  HResult Apply() override {
    page_.Apply();
    return S_OK;
  }
  HResult IsPageDirty() override { return page_.IsDirty() ? S_OK : S_FALSE; }
  HResult GetPageInfo(PropertyPageInfo* info) override {
    if (!info) return E_POINTER;
    // Both ids are listed in kModuleStrings, so neither the title nor the documentation is
    // nullptr.
    info->title = ModuleString(kGeneralPageRecord.titleString);
    info->documentation = ModuleString(kGeneralPageRecord.documentationString);
    info->helpFile = kGeneralPageRecord.helpFile;
    info->helpContext = kGeneralPageRecord.helpContext;
    info->width = kGeneralPageDialog.width;
    info->height = kGeneralPageDialog.height;
    return S_OK;
  }
  GeneralPropertyPage* Page() override { return &page_; }

 private:
  GeneralPropertyPage page_;
};

ClassRegistration gPageRegistration{kClsidGlimmoraPropertyPage, &CreateGeneralPropertyPage,
                                    Aggregation::NotSupported};

}  // namespace

HResult CreateGeneralPropertyPage(Unknown* outer, const Guid& iid, void** out) {
  // An outer object is refused and *out cleared, matching the registration's
  // Aggregation::NotSupported.
  if (outer) {
    if (out) *out = nullptr;
    return CLASS_E_NOAGGREGATION;
  }
  return CreateComponent<GeneralPropertyPageObject>(nullptr, iid, out);
}

}  // namespace glim
