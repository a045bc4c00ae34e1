#include "properties_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "base/code_page.h"
#include "control/automation_table.h"
#include "platform/component/class_factory.h"

namespace desktop {
namespace {

using glim::DialogControl;
using glim::GeneralPropertyPage;

QString FromCodePage(std::string_view text) { return QString::fromStdString(glim::CodePageToUtf8(text)); }

// Qt text in the page's code page: a character the code page lacks becomes '?', or in a
// location its UTF-8 bytes, percent-encoded.
std::string ToCodePage(const QString& text, bool location) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char32_t character : text.toUcs4()) {  // unpaired surrogates arrive as U+FFFD
    uint8_t code = 0;
    if (glim::UnicodeToCodePage(character, &code)) {
      out += static_cast<char>(code);
    } else if (!location) {
      out += '?';
    } else {
      std::string utf8;
      glim::AppendUtf8(character, &utf8);
      for (unsigned char byte : utf8) out += {'%', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return out;
}

// Dialog units for a font: the average width of the 52 Latin letters, rounded, over 4 across,
// and the font's height over 8 down; pixel values are rounded to the nearest.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font) {
    QFontMetrics metrics(font);
    int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    baseX_ = std::max((letters + 26) / 52, 1);
    baseY_ = std::max(metrics.height(), 1);
  }
  int X(int units) const { return (units * baseX_ + 2) / 4; }
  int Y(int units) const { return (units * baseY_ + 4) / 8; }
  QRect Rect(const glim::DialogRect& r) const { return QRect(X(r.x), Y(r.y), X(r.width), Y(r.height)); }

 private:
  int baseX_ = 1, baseY_ = 1;
};

// Where a control stands, for a widget whose style wants `styleHeight` pixels. A combo box's
// height in the dialog is that of its dropped list: closed it is as high as the style makes it.
// Another widget that the style makes higher than the dialog has it (a check box) grows around
// its middle, so its text stays on the dialog's line.
QRect Place(const DialogControl& control, const DialogUnits& units, int styleHeight) {
  QRect place = units.Rect(control.rect);
  if (control.kind == glim::DialogControlKind::ComboBox) {
    place.setHeight(styleHeight);
  } else if (styleHeight > place.height()) {
    int grow = styleHeight - place.height();
    place.adjust(0, -grow / 2, 0, grow - grow / 2);
  }
  return place;
}

// What a widget needs to report to the page.
struct PageLink {
  GeneralPropertyPage* page;
  std::function<void()> edited;  // after each report
};

// One widget kind per dialog control kind: how it is made (and wired to the page) and how it
// shows the page's state.
struct KindWidgets {
  QWidget* (*make)(const DialogControl& control, const PageLink& link, QWidget* parent);
  void (*show)(QWidget* widget, const GeneralPropertyPage& page, int32_t id);
};

QWidget* MakeLabel(const DialogControl& control, const PageLink&, QWidget* parent) {
  auto* label = new QLabel(FromCodePage(control.text), parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

QWidget* MakeEdit(const DialogControl& control, const PageLink& link, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setFrame((control.style & glim::kStyleBorder) != 0);
  int32_t id = control.id;
  QObject::connect(edit, &QLineEdit::textEdited, edit, [link, id](const QString& text) {
    link.page->TypeText(id, ToCodePage(text, id == glim::kPageMovie));
    link.edited();
  });
  return edit;
}

QWidget* MakeCheckBox(const DialogControl& control, const PageLink& link, QWidget* parent) {
  auto* box = new QCheckBox(FromCodePage(control.text), parent);
  int32_t id = control.id;
  QObject::connect(box, &QCheckBox::clicked, box, [link, id] {
    link.page->Click(id);
    link.edited();
  });
  return box;
}

// A drop-down list whose text can be typed over: no completion, and a typed text is never
// added to the items (the page keeps the items).
QWidget* MakeComboBox(const DialogControl& control, const PageLink& link, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  int32_t id = control.id;
  QObject::connect(combo, &QComboBox::activated, combo, [link, id](int index) {
    link.page->Choose(id, index);
    link.edited();
  });
  if ((control.style & glim::kStyleDropDown) == 0) return combo;
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setCompleter(nullptr);
  QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [link, id](const QString& text) {
    link.page->TypeText(id, ToCodePage(text, false));
    link.edited();
  });
  return combo;
}

void ShowNothing(QWidget*, const GeneralPropertyPage&, int32_t) {}

void ShowEdit(QWidget* widget, const GeneralPropertyPage& page, int32_t id) {
  static_cast<QLineEdit*>(widget)->setText(FromCodePage(page.Text(id)));
}

void ShowCheckBox(QWidget* widget, const GeneralPropertyPage& page, int32_t id) {
  static_cast<QCheckBox*>(widget)->setChecked(page.Checked(id));
}

void ShowComboBox(QWidget* widget, const GeneralPropertyPage& page, int32_t id) {
  auto* combo = static_cast<QComboBox*>(widget);
  QStringList items;
  for (const std::string& item : page.Items(id)) items << FromCodePage(item);
  QStringList shown;
  for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
  if (shown != items) {
    combo->clear();
    combo->addItems(items);
  }
  combo->setCurrentIndex(page.Selection(id));
  if (combo->isEditable()) combo->setEditText(FromCodePage(page.Text(id)));
}

// Indexed by DialogControlKind.
constexpr KindWidgets kKindWidgets[] = {
    {MakeLabel, ShowNothing},        // StaticText
    {MakeEdit, ShowEdit},            // Edit
    {MakeCheckBox, ShowCheckBox},    // CheckBox
    {MakeComboBox, ShowComboBox},    // ComboBox
};

const KindWidgets& WidgetsOf(glim::DialogControlKind kind) { return kKindWidgets[static_cast<size_t>(kind)]; }

}  // namespace

PropertiesDialog::PropertiesDialog(glim::Unknown* control, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(glim::ModuleString(glim::kStringPropertiesCaption)));
  if (!MakePage(control)) return;
  loaded_ = true;

  auto* tabs = new QTabWidget(this);
  int tab = tabs->addTab(BuildPage(), QString::fromUtf8(glim::ModuleString(glim::kStringGeneral)));
  glim::PropertyPageInfo info;
  if (glim::Succeeded(page_->GetPageInfo(&info))) tabs->setTabToolTip(tab, FromCodePage(info.documentation));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  cancel_ = buttons->button(QDialogButtonBox::Cancel);
  apply_ = buttons->button(QDialogButtonBox::Apply);
  connect(buttons, &QDialogButtonBox::accepted, this, &PropertiesDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &PropertiesDialog::reject);
  connect(apply_, &QPushButton::clicked, this, &PropertiesDialog::Apply);

  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(tabs);
  layout->addWidget(buttons);
  ShowPageState();
  UpdateButtons();
}

PropertiesDialog::~PropertiesDialog() {
  if (page_) (void)page_->SetObjects(0, nullptr);  // releasing the objects cannot fail
}

// As a container makes a page: the class factory of its class id, the object, its selection.
bool PropertiesDialog::MakePage(glim::Unknown* control) {
  void* raw = nullptr;
  if (glim::Failed(DllGetClassObject(&glim::kClsidGlimmoraPropertyPage, &glim::ClassFactory::kIid, &raw)) || !raw) {
    error_ = "the player's property page is not available";
    return false;
  }
  auto factory = glim::RefPtr<glim::ClassFactory>::Adopt(static_cast<glim::ClassFactory*>(raw));
  raw = nullptr;
  if (glim::Failed(factory->CreateInstance(nullptr, glim::PropertyPageObject::kIid, &raw)) || !raw) {
    error_ = "the player's property page could not be made";
    return false;
  }
  page_ = glim::RefPtr<glim::PropertyPageObject>::Adopt(static_cast<glim::PropertyPageObject*>(raw));
  glim::Unknown* const objects[] = {control};
  if (!control || glim::Failed(page_->SetObjects(1, objects)) || page_->Activate() != glim::S_OK) {
    error_ = "the player's settings could not be read";
    return false;
  }
  return true;
}

// The page in the dialog's font, of the dialog's size, each control where its units place it.
QWidget* PropertiesDialog::BuildPage() {
  const glim::DialogTemplate& dialog = glim::kGeneralPageDialog;
  auto* page = new QWidget;
  QFont font(QString::fromUtf8(dialog.font));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(dialog.pointSize);
  page->setFont(font);
  DialogUnits units(font);
  page->setFixedSize(units.X(dialog.width), units.Y(dialog.height));

  PageLink link{page_->Page(), [this] { UpdateButtons(); }};
  for (const DialogControl& control : dialog.controls) {
    QWidget* widget = WidgetsOf(control.kind).make(control, link, page);
    widget->setGeometry(Place(control, units, widget->sizeHint().height()));
    widget->setVisible((control.style & glim::kStyleVisible) != 0);
    if ((control.style & glim::kStyleTabStop) == 0) widget->setFocusPolicy(Qt::NoFocus);
    if (control.id != glim::kNoControlId) widgets_[control.id] = widget;
  }
  return page;
}

void PropertiesDialog::ShowPageState() {
  const GeneralPropertyPage& page = *page_->Page();
  for (const DialogControl& control : glim::kGeneralPageDialog.controls) {
    if (control.id != glim::kNoControlId) WidgetsOf(control.kind).show(widgets_.at(control.id), page, control.id);
  }
}

void PropertiesDialog::UpdateButtons() { apply_->setEnabled(page_->IsPageDirty() == glim::S_OK); }

void PropertiesDialog::Apply() {
  if (!loaded_ || page_->IsPageDirty() != glim::S_OK) return;
  // The page applies each member on its own and always answers S_OK; loading again answers
  // S_FALSE only without a player, and then the widgets keep what they show.
  (void)page_->Apply();
  (void)page_->Activate();
  ShowPageState();
  UpdateButtons();
  if (applied_) applied_();
}

void PropertiesDialog::accept() {
  Apply();
  QDialog::accept();
}

QWidget* PropertiesDialog::ControlWidget(int32_t id) const {
  auto found = widgets_.find(id);
  return found == widgets_.end() ? nullptr : found->second;
}

}  // namespace desktop
