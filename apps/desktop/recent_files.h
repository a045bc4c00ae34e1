// RecentFiles: the movies a person opened last, newest first, for File > Open Recent. They are
// kept in the user's configuration folder, $XDG_CONFIG_HOME/glimplay/desktop.conf
// (~/.config/glimplay/desktop.conf when unset), shared by every player window, and read afresh
// each time, so a player sees what another one opened meanwhile.
//
// A location is kept as the window gave it to the control: a file: location for a file, an
// http: or https: location as typed, less any password in it (a settings file is no place for
// one). At most kMaxEntries are kept; opening one again moves it to
// the front. A folder that is missing is made; one that cannot be written (read-only, or no
// configuration folder at all) keeps nothing, silently: the list is a convenience, and the
// player plays without it.
//
// Usage: RecentFiles recent; recent.Add(location); recent.Locations(). GUI thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

namespace desktop {

class RecentFiles {
 public:
  static constexpr int kMaxEntries = 10;

  // `file`: where the list is kept; empty: keep nothing.
  explicit RecentFiles(QString file = DefaultFile());

  // The settings file in the user's configuration folder, or "" when there is none.
  static QString DefaultFile();

  QStringList Locations() const;
  void Add(const std::string& location);
  void Clear();

 private:
  void Store(const QStringList& locations);

  QString file_;
};

// The menu text of a recent location: a file's name, or a remote location as messages show it.
QString RecentEntryText(const QString& location);

}  // namespace desktop
