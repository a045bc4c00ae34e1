// An exclusive lock on a lock file, for writers of one shared file that take turns.
//
// Usage: construct with the lock file's path, check Held(), do the work, let it go out of scope.
// The lock is flock(2) on an open descriptor, so the kernel releases it when its holder dies: a
// process killed half-way through never leaves the lock held. The lock file itself stays.
#pragma once

#include <string>

namespace glim {

class FileLock {
 public:
  // Opens (creating if needed) lockPath and waits for the exclusive lock; on failure Held() is
  // false and *error says which call failed on which path, with the system's reason.
  FileLock(const std::string& lockPath, std::string* error);
  FileLock() = default;  // not held: for a caller that failed before it could lock
  ~FileLock();  // closing the descriptor releases the lock
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  [[nodiscard]] bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace glim
