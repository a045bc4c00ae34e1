/*
 * Turns the player's resources into Qt objects: each cursor shape becomes a QCursor built pixel by
 * pixel from the image the platform loads and kept in a process-wide map, and popup menus become
 * QActions whose data carries the command id that CommandOf reads back once an action is chosen.
 */
#include "qt_resources.h"

#include <QImage>
#include <QPixmap>
#include <map>

namespace desktop {
namespace {

QCursor MakeCursor(const glim::CursorImage& image) {
  QImage pixels(image.width, image.height, QImage::Format_ARGB32);
  pixels.fill(Qt::transparent);
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      // Pixels are row-major: on a 32-wide image, (3, 2) is index 67. Value 1 is black, 2 is
      // white, and any other value stays transparent.
      uint8_t value = image.pixels[static_cast<size_t>(y * image.width + x)];
      if (value == 1) pixels.setPixel(x, y, qRgb(0, 0, 0));
      if (value == 2) pixels.setPixel(x, y, qRgb(255, 255, 255));
    }
  }
  return QCursor(QPixmap::fromImage(pixels), image.hotX, image.hotY);
}

}  // namespace

QCursor CursorFor(glim::CursorShape shape) {
  if (shape == glim::CursorShape::Arrow) return QCursor(Qt::ArrowCursor);
  static std::map<glim::CursorShape, QCursor> made;
  auto found = made.find(shape);
  if (found == made.end()) {
    glim::CursorImage image = glim::LoadCursorImage(shape);
    if (image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) ||
        image.width <= 0) {
      // A shape whose image fails this check is not stored, so each later call loads it again.
      return QCursor(Qt::ArrowCursor);
    }
    found = made.emplace(shape, MakeCursor(image)).first;
  }
  return found->second;
}

void FillMenu(const glim::PopupMenu& popup, QMenu* menu) {
  for (const glim::MenuItem& item : popup.items) {
    if (item.IsSeparator()) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString::fromStdString(item.text));
    action->setData(item.id);
    action->setCheckable(item.checked);
    action->setChecked(item.checked);
    action->setEnabled(!item.grayed);
  }
}

uint16_t CommandOf(const QAction* action) {
  // A null action gives 0; the id is cut to 16 bits.
  return action ? static_cast<uint16_t>(action->data().toUInt()) : 0;
}

}  // namespace desktop
