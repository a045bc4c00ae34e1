// The control's "General" property page, independent of any toolkit: the dialog it is shown
// in (dialog 2000: its controls with ids, kinds, texts and positions in dialog units), the
// state of those controls, and the page's dialog hook, which loads the controls from the
// selected objects and applies them back, always through IGlimmora, so the page serves any
// number of selected controls. Also the module's string table.
//
// A host (the desktop's property dialog, a test) shows the controls of kGeneralPageDialog with
// the state it reads from the page (Text, Checked, Selection, Items) and reports what the user
// does through TypeText, Click and Choose; each sends the page the notification a dialog sends,
// and the notifications the page listens to mark it dirty:
//   edits 101, 213, 214, 215: text changed;  check boxes 201, 202, 216: clicked;
//   lists 207, 210, 211, 212: selection changed (typing into a list's text does not count).
// Texts are in the system code page (Windows-1252), as the control keeps its location; a host
// converts to and from its own (CodePageToUtf8, StringToCodePage).
//
// Usage order: SetObjects, LoadValues (the page shows the first object that answers
// IGlimmora), user edits, Apply (every object that answers, in selection order) when IsDirty;
// SetObjects again for another selection. Hosts that hold the page through the component
// model use PropertyPageObject (below), created from kClsidGlimmoraPropertyPage.
// Threads: the objects' one thread. The page holds a reference on each selected object until
// the next SetObjects or its destruction.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "control/control_interfaces.h"

namespace glim {

struct PageField;  // member_table.h
struct MemberRow;

// ---- The module's string table ----

enum ModuleStringId : uint32_t {
  kStringPlayerName = 1,           // "Glimmora Player"
  kStringPropertyPageName = 2,     // "Glimmora Player Property Page"
  kStringGeneral = 100,            // "General"
  kStringPropertiesCaption = 1000, // "Glimmora Player Properties"
  kStringPageTitle = 2003,         // "General Properties"
  kStringPageDocumentation = 2004, // "General properties for Glimmora Player"
};
// The text of a string id, or nullptr when the table has none.
const char* ModuleString(uint32_t id);

// ---- Dialog 2000 ----

enum class DialogControlKind { StaticText, Edit, CheckBox, ComboBox };

// Styles of a dialog control (bits).
enum DialogControlStyle : uint32_t {
  kStyleVisible = 1u << 0,
  kStyleTabStop = 1u << 1,
  kStyleBorder = 1u << 2,
  kStyleAutoHorizontalScroll = 1u << 3,  // an edit scrolls its text instead of stopping
  kStyleAutoCheck = 1u << 4,             // a check box that toggles itself when clicked
  kStyleDropDown = 1u << 5,              // a combo box whose list drops down, its text editable
  kStyleNoIntegralHeight = 1u << 6,      // a combo box list of exactly the given height
};

// Dialog units: a quarter of the font's average character width across, an eighth of its
// height down.
struct DialogRect {
  int16_t x, y, width, height;
  friend constexpr bool operator==(const DialogRect&, const DialogRect&) = default;
};

inline constexpr int32_t kNoControlId = -1;  // static texts have no id

struct DialogControl {
  int32_t id;
  DialogControlKind kind;
  const char* text;
  DialogRect rect;
  uint32_t style;
};

struct DialogTemplate {
  int32_t id;
  int16_t width, height;  // dialog units
  const char* font;
  int32_t pointSize;
  bool child;  // a child window, placed inside the property frame
  std::span<const DialogControl> controls;
};

enum GeneralPageControl : int32_t {
  kPageMovie = 101,
  kPagePlay = 201,
  kPageLoop = 202,
  kPageScale = 207,
  kPageVerticalAlign = 210,
  kPageHorizontalAlign = 211,
  kPageQuality = 212,
  kPageRed = 213,
  kPageGreen = 214,
  kPageBlue = 215,
  kPageBackground = 216,
};

inline constexpr int32_t kGeneralPageDialogId = 2000;
extern const DialogTemplate kGeneralPageDialog;

// The framework's record of the page: class id, object name (as the system has always spelt
// it), dialog, title and documentation strings, help file and context.
struct PropertyPageRecord {
  Guid clsid;
  const char* objectName;
  int32_t dialogId;
  uint32_t titleString;
  uint32_t documentationString;
  const char* helpFile;
  uint32_t helpContext;
};
extern const PropertyPageRecord kGeneralPageRecord;

// ---- Messages of the page's dialog hook ----

// kMsgCommand (window_messages.h) carries the control id in the low 16 bits of wParam and one
// of these notifications in the high 16 bits.
enum ControlNotification : uint16_t {
  kButtonClicked = 0,
  kComboSelectionChange = 1,
  kComboEditChange = 5,
  kEditChange = 0x0300,
};
// From the property-page base: fill the controls from the objects; write them into the objects.
inline constexpr uint32_t kMsgPageLoadValues = 0x464;
inline constexpr uint32_t kMsgPageApply = 0x465;

class GeneralPropertyPage {
 public:
  // The page shows the rows that have a page field (member_table.h; the control's own unless
  // given others); the rows are static data that outlive the page.
  explicit GeneralPropertyPage(std::span<const MemberRow> rows);
  GeneralPropertyPage();

  // The selected objects (any number; those that do not answer IGlimmora are skipped).
  void SetObjects(std::span<Unknown* const> objects);

  // The dialog hook: kMsgCommand notifications, kMsgPageLoadValues and kMsgPageApply. True for
  // the two page messages when handled (loading needs an object that answers IGlimmora), false
  // for everything else, which the base handles.
  bool DialogHook(uint32_t message, uintptr_t wParam, intptr_t lParam);
  // The base's two messages. Both leave the page clean: what was loaded or applied is what the
  // controls show.
  bool LoadValues();
  void Apply();
  bool IsDirty() const { return dirty_; }

  // ---- The controls, as a host shows them (unknown ids read as empty) ----
  const std::string& Text(int32_t id) const;  // an edit's text, a combo box's text
  bool Checked(int32_t id) const;
  int32_t Selection(int32_t id) const;  // -1: no selection
  const std::vector<std::string>& Items(int32_t id) const;

  // ---- What the user does ----
  // An edit's new text (text changed), or a combo box's typed text (its selection is gone).
  void TypeText(int32_t id, std::string text);
  // A check box toggles (clicked).
  void Click(int32_t id);
  // A combo box item is chosen (selection changed); an index outside the list clears it.
  void Choose(int32_t id, int32_t index);

 private:
  struct ControlState {
    int32_t id = kNoControlId;
    std::string text;
    bool checked = false;
    int32_t selection = -1;
    std::vector<std::string> items;
  };
  ControlState* Find(int32_t id);
  const ControlState* Find(int32_t id) const;
  void Notify(int32_t id, uint16_t notification);
  // What the program sets (sends no notification, as the page fills itself).
  void SetText(int32_t id, std::string text);
  void SetChecked(int32_t id, bool checked);
  void SetSelection(int32_t id, int32_t index);
  void FillListsOnce();
  void LoadFrom(IGlimmora* object);
  void ApplyTo(IGlimmora* object);
  // A member's value (of its type) into its field's controls, and back.
  void ShowValue(const PageField& field, const Variant& value);
  Variant EditedValue(const PageField& field) const;
  int32_t ColourEditValue(int32_t id) const;

  std::span<const MemberRow> rows_;
  std::array<ControlState, 11> controls_;
  std::vector<RefPtr<Unknown>> objects_;
  bool dirty_ = false;
};

// ---- The page as a component ----

struct PropertyPageInfo {
  std::string title;          // the string kStringPageTitle
  std::string documentation;  // kStringPageDocumentation
  std::string helpFile;
  uint32_t helpContext = 0;
  int16_t width = 0, height = 0;  // of the dialog, in dialog units
};

// What a host's property frame uses. Usage: SetObjects, Activate, then while shown the host
// edits Page() and asks IsPageDirty; Apply; SetObjects(0, nullptr) before letting it go.
class PropertyPageObject : public Unknown {
 public:
  static constexpr Guid kIid = GuidFromText("{4B19E7A5-63C2-4F5D-9E21-7D08A5C3B6F4}");

  // Holds a reference on each object; (0, nullptr) releases them.
  virtual HResult SetObjects(uint32_t count, Unknown* const* objects) = 0;
  // Loads the page: S_OK, or S_FALSE when no object answers IGlimmora.
  virtual HResult Activate() = 0;
  virtual HResult Apply() = 0;
  // S_OK when the page has changes to apply, S_FALSE when not.
  virtual HResult IsPageDirty() = 0;
  virtual HResult GetPageInfo(PropertyPageInfo* info) = 0;
  // The page's dialog model; lives as long as the object.
  virtual GeneralPropertyPage* Page() = 0;
};

// A new page object queried for `iid` (the page is not aggregated).
HResult CreateGeneralPropertyPage(Unknown* outer, const Guid& iid, void** out);

}  // namespace glim
