// The keys `glimplay play --help` lists are the window's: every shortcut of the window's menus,
// with the menu item it chooses, is a row of the shared table, and every row is a shortcut.
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QUrl>
#include <set>
#include <string>

#include "common/desktop_keys.h"
#include "desktop/desktop_fixture.h"

namespace glim::testing {
namespace {

using ShortcutTable = DesktopTest;

// "File > Open File..." for an item of the window's File menu.
std::string MenuPath(const QAction* action) {
  const QMenu* menu = qobject_cast<const QMenu*>(action->parent());
  QString path = (menu ? menu->title() + " > " : QString()) + action->text();
  return path.remove(QLatin1Char('&')).toStdString();
}

TEST_F(ShortcutTable, ListsExactlyTheWindowsShortcuts) {
  Open(Demo());
  std::set<std::pair<std::string, std::string>> window, table;
  for (const QAction* action : this->window->actions()) {
    for (const QKeySequence& keys : action->shortcuts())
      window.insert({keys.toString(QKeySequence::PortableText).toStdString(), MenuPath(action)});
  }
  for (const glimcli::DesktopBinding& binding : glimcli::DesktopShortcuts())
    table.insert({binding.keys, binding.menuItem ? binding.menuItem : ""});
  EXPECT_FALSE(window.empty());
  EXPECT_EQ(window, table);
}

}  // namespace
}  // namespace glim::testing
