// PropertiesDialog: the control's property frame on Qt, captioned "Glimmora Player Properties".
//
// It holds the control's "General" page as a container does, through the component model: the
// class factory of the page's class id makes a PropertyPageObject, which gets the running
// control as its one selected object and loads from it. The page's dialog (kGeneralPageDialog)
// becomes Qt widgets, one per dialog control: a static text is a QLabel, an edit a QLineEdit, a
// check box a QCheckBox and a drop-down combo box an editable QComboBox, each placed where the
// dialog's units put it for the page's font (a quarter of the font's average character width
// across, an eighth of its height down). The page sits on a "General" tab; OK, Cancel and Apply
// are below it.
//
// What the user does goes to the page: a typed text (TypeText), a click (Click), a chosen item
// (Choose). The widgets show the page's state as it was loaded. Apply is enabled only while the
// page is dirty; it writes the page into the control and loads the page again, so the widgets
// then show what the control has (a colour typed as 300 shows 44). OK applies when the page is
// dirty and closes; Cancel (or closing the window) closes without applying.
//
// Texts are converted between Qt and the page's code page (Windows-1252). In the movie location
// a character that the code page lacks is written as its UTF-8 bytes percent-encoded, as the web
// writes it, instead of the '?' that would point the control at another location.
//
// Usage: PropertiesDialog dialog(control, parent); if (!dialog.Loaded()) report dialog.Error();
// otherwise show it. The page holds a reference on the control until the dialog is destroyed.
// GUI thread only.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <string>

#include "control/property_page.h"

class QPushButton;

namespace desktop {

class PropertiesDialog : public QDialog {
 public:
  PropertiesDialog(glim::Unknown* control, QWidget* parent = nullptr);
  ~PropertiesDialog() override;

  // False when the page could not be made or had nothing to load from; Error says why.
  bool Loaded() const { return loaded_; }
  const std::string& Error() const { return error_; }

  // Called after the page was applied to the control.
  void SetAppliedHandler(std::function<void()> applied) { applied_ = std::move(applied); }
  // Writes the page into the control when it is dirty, and shows what the control now has.
  void Apply();

  // The widget of a dialog control id (nullptr for unknown ids), and the frame's buttons.
  QWidget* ControlWidget(int32_t id) const;
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  QPushButton* ApplyButton() const { return apply_; }

  void accept() override;

 private:
  bool MakePage(glim::Unknown* control);
  QWidget* BuildPage();
  void ShowPageState();
  void UpdateButtons();

  glim::RefPtr<glim::PropertyPageObject> page_;
  std::map<int32_t, QWidget*> widgets_;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* apply_ = nullptr;
  std::function<void()> applied_;
  bool loaded_ = false;
  std::string error_;
};

}  // namespace desktop
