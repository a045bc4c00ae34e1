#include "recent_files.h"

#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include "platform/location.h"

namespace desktop {
namespace {

constexpr char kRecentKey[] = "recent/locations";

}  // namespace

RecentFiles::RecentFiles(QString file) : file_(std::move(file)) {}

QString RecentFiles::DefaultFile() {
  // QStandardPaths reads XDG_CONFIG_HOME at every call (QSettings' own folder is fixed once per
  // process), so the folder a test or a person sets is the one used.
  QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return folder.isEmpty() ? QString() : folder + QStringLiteral("/glimplay/desktop.conf");
}

QStringList RecentFiles::Locations() const {
  if (file_.isEmpty()) return {};
  QStringList locations = QSettings(file_, QSettings::IniFormat).value(QLatin1String(kRecentKey)).toStringList();
  locations.removeAll(QString());
  locations.removeDuplicates();
  if (locations.size() > kMaxEntries) locations.resize(kMaxEntries);  // a list edited by hand
  return locations;
}

void RecentFiles::Add(const std::string& location) {
  if (location.empty()) return;
  // A password in a location is never written down: the entry keeps the rest of it.
  QString entry = QString::fromStdString(glim::LocationForMessages(location));
  QStringList locations = Locations();
  locations.removeAll(entry);
  locations.prepend(entry);
  if (locations.size() > kMaxEntries) locations.resize(kMaxEntries);
  Store(locations);
}

void RecentFiles::Clear() { Store({}); }

// QSettings makes a missing folder; a failed write only sets its status, which is left unread.
void RecentFiles::Store(const QStringList& locations) {
  if (file_.isEmpty()) return;
  QSettings settings(file_, QSettings::IniFormat);
  settings.setValue(QLatin1String(kRecentKey), locations);
  settings.sync();
}

QString RecentEntryText(const QString& location) {
  std::string text = location.toStdString(), path, error;
  if (glim::LocationScheme(text) == "file" && glim::FileLocationToPath(text, &path, &error)) {
    QString name = QString::fromStdString(path).section(QLatin1Char('/'), -1);
    if (!name.isEmpty()) return name;
  }
  return QString::fromStdString(glim::LocationForMessages(text));
}

}  // namespace desktop
