/*
 * Detects file changes by polling stat results. FileWatcher holds a map from path to FileStamp.
 * Watch replaces the set of files while keeping the stamps of files it still holds, Restamp
 * refreshes all stamps, and Changed compares fresh stamps to the stored ones. RunWatchLoop
 * combines these with the caller's compile and wait steps.
 */
#include "glmc/watch.h"

#include <sys/stat.h>

namespace glmc {

FileStamp StampOf(const std::filesystem::path& file) {
  struct stat info;
  // A file that cannot be stat'ed gets the default stamp, with exists false. A deleted or newly
  // created file therefore compares as changed.
  if (stat(file.c_str(), &info) != 0) return {};
  FileStamp stamp;
  stamp.exists = true;
  // st_mtim gives seconds and nanoseconds, which are combined into a single nanosecond count.
  stamp.modified = int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
  stamp.size = static_cast<uintmax_t>(info.st_size);
  stamp.inode = static_cast<uintmax_t>(info.st_ino);
  return stamp;
}

void FileWatcher::Watch(const std::vector<std::filesystem::path>& files) {
  std::map<std::filesystem::path, FileStamp> stamps;
  for (const std::filesystem::path& file : files) {
    auto known = stamps_.find(file);
    // Files that were already watched keep their earlier stamp, so a change since then is still
    // seen.
    stamps[file] = known != stamps_.end() ? known->second : StampOf(file);
  }
  stamps_ = std::move(stamps);
}

void FileWatcher::Restamp() {
  for (auto& [file, stamp] : stamps_) stamp = StampOf(file);
}

bool FileWatcher::Changed() const {
  for (const auto& [file, stamp] : stamps_)
    if (StampOf(file) != stamp) return true;
  return false;
}

void RunWatchLoop(const std::vector<std::filesystem::path>& first, const CompileStep& compile,
                  const WaitStep& wait) {
  FileWatcher watcher;
  watcher.Watch(first);
  for (;;) {
    // Stamps are taken before compiling, so an edit made during the compile differs afterwards.
    // Files first read by this compile are stamped only when Watch adds them.
    watcher.Restamp();
    watcher.Watch(compile());
    do {
      if (!wait()) return;
    } while (!watcher.Changed());
    // The loop waits until one full wait passes with no change, then compiles again.
    do {  // until the writer is done
      watcher.Restamp();
      if (!wait()) return;
    } while (watcher.Changed());
  }
}

}  // namespace glmc
