/*
 * Implements OutputFile's write-then-rename output. Open sorts the path into standard output, an
 * existing non-regular file written in place, or a regular target written through a temporary
 * created beside it. Commit flushes and closes the stream, then renames the temporary over the
 * target. Discard is reached from Abandon, from failures and from the destructor; it closes the
 * stream and unlinks any temporary. Open must come before Stream and Commit.
 */
#include "common/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace glimcli {
namespace {

// The permissions a newly created file gets: rw for all, less the process's umask.
mode_t NewFileMode() {
  // The umask can only be read by setting it, so it is set to 0 and restored at once; with a mask
  // of 022, a new file gets 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string CannotWrite(const std::string& path, const std::string& reason) {
  return "cannot write " + (path == "-" ? std::string("standard output") : "'" + path + "'") +
         ": " + reason;
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  // Standard output is never closed here, only a stream this object opened.
  if (stream_ && stream_ != stdout) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool OutputFile::Open(const std::string& path, std::string* error) {
  Discard();
  path_ = path;
  if (path == "-") {
    stream_ = stdout;
    return true;
  }
  std::error_code code;
  // Resolving symbolic links lets the rename replace the file a link points to; if resolving
  // fails, the path is used as given.
  std::filesystem::path target = std::filesystem::weakly_canonical(path, code);
  if (code) target = path;
  struct stat info;
  bool exists = ::stat(target.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) {
    *error = CannotWrite(path, "it is a directory");
    return false;
  }
  // A device or pipe is opened directly with no temporary, so temporary_ stays empty and Commit
  // skips the rename.
  if (exists && !S_ISREG(info.st_mode)) {
    stream_ = std::fopen(target.c_str(), "wb");
    if (!stream_) *error = CannotWrite(path, std::strerror(errno));
    return stream_ != nullptr;
  }
  target_ = target.string();
  // A hidden name beside the target, so that the rename stays within one file system.
  std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  // mkstemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    *error = CannotWrite(path, std::strerror(errno));
    return false;
  }
  temporary_ = name.data();
  ::fchmod(fd, exists ? (info.st_mode & 07777) : NewFileMode());
  stream_ = ::fdopen(fd, "wb");
  if (!stream_) {
    ::close(fd);
    *error = CannotWrite(path, std::strerror(errno));
    Discard();
    return false;
  }
  return true;
}

void OutputFile::Abandon(int reason, std::string* error) {
  *error = CannotWrite(path_, reason ? std::strerror(reason) : "a write failed");
  Discard();
}

bool OutputFile::Commit(std::string* error) {
  if (!stream_) {
    *error = CannotWrite(path_, "it was not opened");
    return false;
  }
  // The reason of the first failure that reports one; a write that failed earlier may not.
  int reason = std::fflush(stream_) != 0 ? errno : 0;
  // ferror catches an earlier write failure that fflush did not report; reason then stays 0 and
  // Abandon says "a write failed".
  bool failed = reason != 0 || std::ferror(stream_) != 0;
  // A close failure is recorded only when nothing failed before, so the first reason is kept.
  if (stream_ != stdout && std::fclose(stream_) != 0 && !failed) {
    reason = errno;
    failed = true;
  }
  stream_ = nullptr;
  if (failed) {
    Abandon(reason, error);
    return false;
  }
  // temporary_ is empty for standard output and in-place writes, which need no rename.
  if (!temporary_.empty() && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    *error = CannotWrite(path_, std::strerror(errno));
    Discard();
    return false;
  }
  // Cleared so that the destructor's Discard has no name left to unlink.
  temporary_.clear();
  return true;
}

}  // namespace glimcli
