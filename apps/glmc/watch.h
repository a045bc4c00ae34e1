// Compiling again whenever a file that a compile read changes (glmc --watch).
//
// Files are watched by polling their stamps (modification time, size, inode, whether the file
// exists): that sees files replaced by a rename, as editors save them, and files on any file
// system. A change is acted on once the stamps have stayed the same for one wait, so a file
// written in several steps is compiled once, complete.
//
// Usage:
//   RunWatchLoop({source}, compile, wait);   // compile returns the files it read; wait sleeps
//                                            // one interval and answers false to end (Ctrl-C)
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

namespace glmc {

struct FileStamp {
  bool exists = false;
  int64_t modified = 0;  // nanoseconds of the file clock
  uintmax_t size = 0;
  uintmax_t inode = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp StampOf(const std::filesystem::path& file);

// The stamps of a set of files, taken when told.
class FileWatcher {
 public:
  // Watches exactly `files`: keeps the stamps of files already watched, takes new ones now.
  void Watch(const std::vector<std::filesystem::path>& files);
  // Takes every stamp again.
  void Restamp();
  // Whether any file's stamp differs from the one taken.
  bool Changed() const;
  size_t Count() const { return stamps_.size(); }

 private:
  std::map<std::filesystem::path, FileStamp> stamps_;
};

using CompileStep = std::function<std::vector<std::filesystem::path>()>;
using WaitStep = std::function<bool()>;

// Compiles, then compiles again after each settled change of the files the last compile read,
// until `wait` answers false. A failed compile reports itself and returns what it could read
// (at least the source), so the loop goes on watching. `first` are the files known before the
// first compile (the source): their stamps are taken before it, like those of the files of
// every later compile, so that a change made while a compile runs is seen afterwards.
void RunWatchLoop(const std::vector<std::filesystem::path>& first, const CompileStep& compile,
                  const WaitStep& wait);

}  // namespace glmc
