// AboutDialog: Help > About GlimPlay, shown in the window: the player's version and the
// libraries it plays with, each with the version it runs with (the one it was built against
// where a library cannot tell). The movie's own context-menu item "About Glimmora..." is another
// thing: it opens the player's page in the desktop's browser, as the control does everywhere.
//
// Usage: auto* dialog = new AboutDialog(parent); dialog->open(). GUI thread only.
#pragma once

#include <QDialog>
#include <QString>
#include <utility>
#include <vector>

class QLabel;

namespace desktop {

// The libraries the desktop player runs on, as (name, version), in the order the dialog lists
// them: the toolkit first, then the movie's decoders, the fonts and the downloads.
std::vector<std::pair<QString, QString>> PlayerLibraries();
// The dialog's text: "GlimPlay VERSION", a line about the player, then one line per library.
QString AboutText();

class AboutDialog : public QDialog {
 public:
  explicit AboutDialog(QWidget* parent = nullptr);
  QString Text() const;

 private:
  QLabel* text_ = nullptr;
};

}  // namespace desktop
