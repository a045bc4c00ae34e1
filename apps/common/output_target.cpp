/*
 * Identifies files by device and inode and runs the output checks that come before any work.
 * CheckOutputTarget applies them in order. Standard output must not be a terminal. A named file
 * must not be any input. It must also end in the kind's extension, unless it is an existing
 * special file. The caller takes input identities beforehand, and IsOneOf compares them with the
 * output's.
 */
#include "common/output_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace glimcli {

FileIdentity IdentifyFile(const std::string& path) {
  struct stat info;
  // For "-", the identity is that of whatever standard input is open on, so a file redirected into
  // it is recognised too.
  int result = path == "-" ? ::fstat(STDIN_FILENO, &info) : ::stat(path.c_str(), &info);
  if (result != 0) return {};
  return {true, info.st_dev, info.st_ino};
}

bool HasExtension(std::string_view path, std::string_view extension) {
  // The path must be longer than the extension, so ".png" alone is refused.
  if (path.size() <= extension.size()) return false;
  std::string_view tail = path.substr(path.size() - extension.size());
  // Only the path's character is lowered, so the extension must be lower case: "A.PNG" matches
  // ".png".
  return std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

// A device or a named pipe (/dev/null, a FIFO a reader waits on): its name says nothing of
// what it takes.
bool IsSpecialFile(const std::string& path) {
  struct stat info;
  // Anything that exists and is neither regular nor a directory counts, sockets included; a
  // missing path is not special.
  return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

bool IsOneOf(const std::string& output, const std::vector<FileIdentity>& inputs) {
  FileIdentity target = IdentifyFile(output);
  // An output that does not exist yet never matches, and neither does an input that did not exist.
  return target.exists && std::any_of(inputs.begin(), inputs.end(), [&](const FileIdentity& in) {
           return in.exists && in.device == target.device && in.inode == target.inode;
         });
}

std::string OverwritesInput(const std::string& output) {
  return "refusing to write '" + output + "': it is an input of this command";
}

bool CheckBinaryStandardOutput(const OutputKind& kind, std::string* error) {
  // Only a terminal is refused; a pipe or a redirected file passes.
  if (!::isatty(STDOUT_FILENO)) return true;
  *error = "refusing to write " + std::string(kind.what) +
           " to a terminal; give -o with a file name, or redirect standard output";
  return false;
}

bool CheckOutputTarget(const std::string& name, const OutputKind& kind,
                       const std::vector<FileIdentity>& inputs, std::string* error) {
  if (name == "-") return CheckBinaryStandardOutput(kind, error);
  if (IsOneOf(name, inputs)) {
    *error = OverwritesInput(name);
    return false;
  }
  if (!HasExtension(name, kind.extension) && !IsSpecialFile(name)) {
    *error = "-o " + name + ": this writes " + std::string(kind.what) +
             "; give a name ending in " + std::string(kind.extension) + " (or - for standard output)";
    return false;
  }
  return true;
}

}  // namespace glimcli
