// The keys `glimplay play --help` lists are the window's: every shortcut of the window's menus,
// with the menu item it chooses, is a row of the shared table, and every row is an item of the
// window with that shortcut (a standard key, such as Quit's, may be missing where the platform
// has none, as under the offscreen platform).
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QUrl>
#include <map>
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
  std::map<std::string, std::string> window;  // menu item: its keys ("" without)
  for (const QAction* action : this->window->actions())
    window[MenuPath(action)] = action->shortcut().toString(QKeySequence::PortableText).toStdString();
  std::set<std::string> listed;
  for (const glimcli::DesktopBinding& binding : glimcli::DesktopShortcuts()) {
    ASSERT_NE(binding.menuItem, nullptr) << binding.keys;
    listed.insert(binding.menuItem);
    auto found = window.find(binding.menuItem);
    ASSERT_NE(found, window.end()) << "the window has no item " << binding.menuItem;
    // A standard key is the platform's: the usual one, or none where the platform has none.
    if (binding.standard && found->second.empty()) continue;
    EXPECT_EQ(found->second, binding.keys) << binding.menuItem;
  }
  for (const auto& [item, keys] : window) {
    if (!keys.empty()) EXPECT_TRUE(listed.contains(item)) << "the help does not list " << keys << " (" << item << ")";
  }
}

}  // namespace
}  // namespace glim::testing
