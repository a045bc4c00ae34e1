#include "common/standard_output.h"

#include <stdio_ext.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "common/exit_status.h"

namespace glimcli {

int FinishStandardOutput(const char* tool, int status) {
  // std::cout writes through stdout's buffer (synchronised with stdio), and its flush flushes
  // stdout: a full disk shows here first, with its reason in errno.
  errno = 0;
  std::cout.flush();
  bool failedBefore = !std::cout || std::ferror(stdout) != 0;
  int reason = failedBefore ? errno : 0;
  bool pending = __fpending(stdout) != 0;
  // Closing flushes, and reports what a flush cannot: the errors of a file system that writes
  // on close. A standard output closed from the start (EBADF) is no failure when nothing was
  // written to it.
  bool closeFailed = std::fclose(stdout) != 0;
  if (closeFailed && !failedBefore) reason = errno;
  if (status != kExitOk || (!failedBefore && !(closeFailed && (pending || reason != EBADF))))
    return status;
  std::fprintf(stderr, "%s: cannot write to standard output: %s\n", tool,
               reason ? std::strerror(reason) : "a write failed");
  return kExitFailed;
}

}  // namespace glimcli
