// The Properties dialog of the desktop window: the control's "General" page as Qt widgets. It
// shows the running control's settings, sends what the user does to the page, and applies the
// page to the control (which repaints), or leaves the control alone when cancelled.
#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "control/member_table.h"
#include "desktop/desktop_fixture.h"
#include "support/player_fixture.h"

namespace glim::testing {
namespace {

using desktop::PropertiesDialog;

// What the dialog's widgets show, in the page's order.
struct DialogView {
  QString movie;
  bool play, loop;
  QString quality, scale, vertical, horizontal;
  bool background;
  QString red, green, blue;
  friend bool operator==(const DialogView&, const DialogView&) = default;
};
void PrintTo(const DialogView& s, std::ostream* os) {
  *os << s.movie.toStdString() << " play " << s.play << " loop " << s.loop << " " << s.quality.toStdString() << " "
      << s.scale.toStdString() << " " << s.vertical.toStdString() << "/" << s.horizontal.toStdString() << " bg "
      << s.background << " " << s.red.toStdString() << "," << s.green.toStdString() << "," << s.blue.toStdString();
}

QLineEdit* Edit(PropertiesDialog* d, int32_t id) { return qobject_cast<QLineEdit*>(d->ControlWidget(id)); }
QCheckBox* Box(PropertiesDialog* d, int32_t id) { return qobject_cast<QCheckBox*>(d->ControlWidget(id)); }
QComboBox* Combo(PropertiesDialog* d, int32_t id) { return qobject_cast<QComboBox*>(d->ControlWidget(id)); }

DialogView Read(PropertiesDialog* d) {
  return {Edit(d, kPageMovie)->text(),          Box(d, kPagePlay)->isChecked(),
          Box(d, kPageLoop)->isChecked(),       Combo(d, kPageQuality)->currentText(),
          Combo(d, kPageScale)->currentText(),  Combo(d, kPageVerticalAlign)->currentText(),
          Combo(d, kPageHorizontalAlign)->currentText(), Box(d, kPageBackground)->isChecked(),
          Edit(d, kPageRed)->text(),            Edit(d, kPageGreen)->text(),
          Edit(d, kPageBlue)->text()};
}

// What a user does: types over an edit's whole text (characters beyond ASCII come from an
// input method), chooses a list item with the arrow keys, toggles a check box with the space bar.
void Type(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  for (QChar c : text) {
    if (c.unicode() < 128) {
      QTest::keyClick(edit, static_cast<char>(c.unicode()));
      continue;
    }
    QInputMethodEvent composed;
    composed.setCommitString(QString(c));
    QApplication::sendEvent(edit, &composed);
  }
}
void ChooseItem(QComboBox* combo, const QString& item) {
  int target = combo->findText(item);
  ASSERT_GE(target, 0) << item.toStdString();
  for (int step = 0; step <= combo->count() && combo->currentIndex() != target; ++step)
    QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
  ASSERT_EQ(combo->currentIndex(), target);
}
void Toggle(QCheckBox* box) { QTest::keyClick(box, Qt::Key_Space); }

// The control's settings that the page writes.
struct Settings {
  int32_t quality, scale, align, colour;
  bool loop;
  friend bool operator==(const Settings&, const Settings&) = default;
};
void PrintTo(const Settings& s, std::ostream* os) {
  *os << "quality " << s.quality << " scale " << s.scale << " align " << s.align << " colour 0x" << std::hex
      << s.colour << std::dec << " loop " << s.loop;
}
Settings Read(IGlimmora* control) {
  Settings s{};
  EXPECT_EQ(GetLong(control, kDispIdQuality, &s.quality), S_OK);
  EXPECT_EQ(GetLong(control, kDispIdScaleMode, &s.scale), S_OK);
  EXPECT_EQ(GetLong(control, kDispIdAlignMode, &s.align), S_OK);
  EXPECT_EQ(GetLong(control, kDispIdBackgroundColor, &s.colour), S_OK);
  EXPECT_EQ(GetBool(control, kDispIdLoop, &s.loop), S_OK);
  return s;
}

class PropertiesWindow : public DesktopTest {
 public:
  PropertiesDialog* Dialog() const { return window->findChild<PropertiesDialog*>(); }
};

TEST_F(PropertiesWindow, ShowsTheControlsSettingsAndAppliesWhatTheUserChanged) {
  // 100 pixels wider than the movie: what the movie does not cover shows the background.
  desktop::DesktopOptions options = Demo({{"Quality", "low"}, {"Loop", "false"}, {"Scale", "noborder"},
                                          {"SAlign", "T"}, {"BGColor", "#102030"}});
  options.width = 650;
  Open(options);
  ASSERT_TRUE(WaitForFirstFrame());

  window->activateWindow();  // shortcuts reach the active window
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTest::keyClick(window.get(), Qt::Key_Return, Qt::AltModifier);
  PropertiesDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  EXPECT_EQ(dialog->windowTitle(), "Glimmora Player Properties");
  EXPECT_EQ(dialog->findChild<QTabWidget*>()->tabText(0), "General");
  QString movie = QString::fromStdString(Host().Movie());
  EXPECT_EQ(Read(dialog), (DialogView{movie, true, false, "Low", "NoBorder", "Top", "Center", true, "16", "32", "48"}));
  EXPECT_FALSE(dialog->ApplyButton()->isEnabled());

  // A list's text typed over is no change to apply.
  Type(Combo(dialog, kPageScale)->lineEdit(), "Huge");
  EXPECT_FALSE(dialog->ApplyButton()->isEnabled());

  ChooseItem(Combo(dialog, kPageQuality), "High");
  EXPECT_TRUE(dialog->ApplyButton()->isEnabled());
  Toggle(Box(dialog, kPageLoop));
  ChooseItem(Combo(dialog, kPageScale), "ShowAll");
  ChooseItem(Combo(dialog, kPageHorizontalAlign), "Left");
  Type(Edit(dialog, kPageRed), "300");   // 300 modulo 256
  Type(Edit(dialog, kPageGreen), "abc");  // not a number: 0
  Type(Edit(dialog, kPageBlue), "255");
  QImage before = Shown(Player());
  QTest::mouseClick(dialog->ApplyButton(), Qt::LeftButton);

  EXPECT_EQ(Read(Host().Control()), (Settings{1, 0, 1 | 4, 0x2C00FF, true}));
  EXPECT_TRUE(Host().Playing());
  // The dialog shows what the control now has.
  EXPECT_EQ(Read(dialog), (DialogView{movie, true, true, "High", "ShowAll", "Top", "Left", true, "44", "0", "255"}));
  EXPECT_FALSE(dialog->ApplyButton()->isEnabled());
  // The movie shown whole at the left, the new background to its right.
  EXPECT_NE(Rgb(before, 640, 200), 0x2C00FFu);
  EXPECT_TRUE(WaitFor([&] { return Rgb(Shown(Player()), 640, 200) == 0x2C00FFu; }, 2000)) << "not repainted";
  EXPECT_TRUE(dialog->isVisible()) << "Apply keeps the dialog open";
}

TEST_F(PropertiesWindow, CancelLeavesTheControlAsItWas) {
  Open(Demo());
  ASSERT_TRUE(WaitForFirstFrame());
  Settings before = Read(Host().Control());
  QPointer<PropertiesDialog> dialog = window->ShowProperties();
  ASSERT_NE(dialog, nullptr);
  Toggle(Box(dialog, kPageLoop));
  ChooseItem(Combo(dialog, kPageScale), "ExactFit");
  Toggle(Box(dialog, kPageBackground));
  ASSERT_TRUE(dialog->ApplyButton()->isEnabled());
  QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
  EXPECT_TRUE(WaitFor([&] { return dialog.isNull(); })) << "the dialog stays";
  EXPECT_EQ(Read(Host().Control()), before);

  // Opened again, it shows the control, not what was cancelled.
  dialog = window->ShowProperties();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Box(dialog, kPageLoop)->isChecked(), before.loop);
  EXPECT_EQ(Combo(dialog, kPageScale)->currentIndex(), before.scale);
}

// Placed by the dialog's units, the page's widgets stay inside it, apart from each other (a
// label by its text: the dialog's label box reaches into the edit below it), and wide enough
// for their texts.
TEST_F(PropertiesWindow, WidgetsStandApartAndShowTheirWholeTexts) {
  Open(Demo());
  PropertiesDialog* dialog = window->ShowProperties();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  QWidget* page = dialog->findChild<QTabWidget*>()->widget(0);
  QList<QWidget*> widgets = page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(widgets.size(), static_cast<qsizetype>(kGeneralPageDialog.controls.size()));
  auto occupied = [](QWidget* w) {
    return qobject_cast<QLabel*>(w) ? QRect(w->pos(), w->sizeHint()) : w->geometry();
  };
  for (QWidget* widget : widgets) {
    SCOPED_TRACE(widget->metaObject()->className());
    EXPECT_TRUE(widget->isVisible());
    EXPECT_TRUE(page->rect().contains(widget->geometry()));
    for (QWidget* other : widgets) {
      EXPECT_TRUE(other == widget || !occupied(other).intersects(occupied(widget)))
          << other->metaObject()->className();
    }
    if (qobject_cast<QLabel*>(widget) || qobject_cast<QCheckBox*>(widget)) {
      EXPECT_GE(widget->width(), widget->sizeHint().width());
      EXPECT_GE(widget->height(), widget->sizeHint().height());
    }
  }
}

// A location typed into the page and accepted with OK opens that movie in the window, in place
// of the error of the one before; a character the code page lacks reaches the control encoded.
TEST_F(PropertiesWindow, OkOpensTheTypedLocation) {
  desktop::DesktopOptions options;
  options.location = scratch.Path("missing.glm");
  Open(options);
  ASSERT_TRUE(WaitFor([&] { return !window->ErrorText().isEmpty(); }));
  std::string still = scratch.Write("still-日本.glm", ColourFramesMovie(1));

  PropertiesDialog* dialog = window->ShowProperties();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(Edit(dialog, kPageMovie)->text().endsWith("/missing.glm"));
  QString location = QUrl::fromLocalFile(QString::fromStdString(still)).toString();
  ASSERT_TRUE(location.endsWith(QString::fromUtf8("still-日本.glm")));
  Type(Edit(dialog, kPageMovie), location);
  QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);

  EXPECT_TRUE(WaitFor([&] { return Dialog() == nullptr; })) << "OK leaves the dialog open";
  EXPECT_EQ(Host().Movie(), location.chopped(6).toStdString() + "%E6%97%A5%E6%9C%AC.glm");
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("still-日本.glm"));
  ASSERT_TRUE(WaitForFirstFrame()) << err.str();
  EXPECT_EQ(window->ErrorText(), "");
}

}  // namespace
}  // namespace glim::testing
