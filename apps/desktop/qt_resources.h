// The player's resources as Qt objects: its cursors from our own images, and its context menus.
//
// GUI thread only.
#pragma once

#include <QCursor>
#include <QMenu>

#include "platform/resources.h"

namespace desktop {

// The cursor of a shape: the open and pointing hands drawn from their 32 x 32 images with their
// hot spots (made once and kept), the system's arrow for the arrow.
QCursor CursorFor(glim::CursorShape shape);

// Fills `menu` with the popup's items in order: separators, texts, checks (an item is checkable
// while it is checked) and grayed items disabled. Each action's data is its command id.
void FillMenu(const glim::PopupMenu& popup, QMenu* menu);
// The command id of an action made by FillMenu (0 for none).
uint16_t CommandOf(const QAction* action);

}  // namespace desktop
