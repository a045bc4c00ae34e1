#include "common/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace glimcli {
namespace {

// Why a file of this type is not read; empty for a regular file.
std::string_view RefusedType(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "it is a directory";
  if (S_ISFIFO(mode)) return "it is a named pipe, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
  if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
  return "it is not a regular file";
}

std::string Reason(int error) {
  switch (error) {
    case ENOENT: return "it does not exist";
    case ENOTDIR: return "a part of its path is not a directory";
    case EACCES:
    case EPERM: return "permission denied";
    default: return std::strerror(error);
  }
}

std::string CannotRead(const std::string& path, std::string_view reason) {
  return "cannot read " + (path == "-" ? InputName(path) : "'" + path + "'") + ": " +
         std::string(reason);
}

// Opens `path` for reading once it is known to be a regular file. Never blocks: a file that
// turned into a pipe since it was looked at is opened without waiting and then refused.
int OpenRegularFile(const std::string& path, std::string* error) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    *error = CannotRead(path, Reason(errno));
    return -1;
  }
  if (std::string_view refused = RefusedType(info.st_mode); !refused.empty()) {
    *error = CannotRead(path, refused);
    return -1;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = CannotRead(path, Reason(errno));
    return -1;
  }
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    *error = CannotRead(path, RefusedType(info.st_mode));
    return -1;
  }
  return fd;
}

int OpenInput(const std::string& path, std::string* error) {
  if (path != "-") return OpenRegularFile(path, error);
  if (::isatty(STDIN_FILENO)) {
    *error = CannotRead(path, "it is a terminal (give a file, or pipe one in)");
    return -1;
  }
  return STDIN_FILENO;
}

}  // namespace

std::string InputName(const std::string& path) { return path == "-" ? "standard input" : path; }

bool CheckReadableFile(const std::string& path, std::string* error) {
  int fd = OpenInput(path, error);
  if (fd < 0) return false;
  if (fd != STDIN_FILENO) ::close(fd);
  return true;
}

bool ReadInputFile(const std::string& path, const ReadLimit& limit, std::vector<uint8_t>* bytes,
                   std::string* error) {
  int fd = OpenInput(path, error);
  if (fd < 0) return false;
  bytes->clear();
  constexpr size_t kChunk = size_t{1} << 16;
  bool ok = true;
  for (;;) {
    size_t have = bytes->size();
    // One byte beyond the limit tells a file of exactly the limit from a larger one.
    if (have > limit.bytes) {
      *error = CannotRead(path, "it is larger than " + std::string(limit.what));
      ok = false;
      break;
    }
    bytes->resize(have + kChunk);
    ssize_t n = ::read(fd, bytes->data() + have, kChunk);
    if (n < 0 && errno == EINTR) {
      bytes->resize(have);
      continue;
    }
    if (n < 0) {
      *error = CannotRead(path, Reason(errno));
      ok = false;
    }
    bytes->resize(have + static_cast<size_t>(n > 0 ? n : 0));
    if (n <= 0) break;
  }
  if (fd != STDIN_FILENO) ::close(fd);
  if (!ok) bytes->clear();
  return ok;
}

}  // namespace glimcli
