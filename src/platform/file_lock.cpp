/*
 * Takes an exclusive flock on a lock file in the constructor and releases it by closing the
 * descriptor in the destructor.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace glim {

FileLock::FileLock(const std::string& lockPath, std::string* error) {
  fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    *error = lockPath + ": cannot open the lock file: " + std::strerror(errno);
    return;
  }
  int rc;
  // A signal that interrupts the wait only restarts it; any other error gives up and leaves the
  // lock not held.
  do {
    rc = ::flock(fd_, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    *error = lockPath + ": cannot lock: " + std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace glim
