// Writing a tool's result so that a failed run leaves nothing half-written behind.
//
// A regular file (new or existing) is written under a temporary name beside it and renamed
// over it only once everything is written and closed; a symbolic link is followed, so the file
// it points to is replaced and the link stays. "-" writes to standard output. Anything else
// that exists and is not a regular file (a device such as /dev/null, a named pipe) is written
// in place: renaming over it would replace the device itself.
//
// Usage: OutputFile out;  if (!out.Open(path, &error)) fail;
//        write to out.Stream() ...;  if a write fails: out.Abandon(errno, &error), fail;
//        if (!out.Commit(&error)) fail;
// Destroying an OutputFile that was not committed removes its temporary file.
#pragma once

#include <cstdio>
#include <string>

namespace glimcli {

// The message for an output that cannot be written: "cannot write 'PATH': REASON" (for "-":
// "cannot write standard output: REASON").
std::string CannotWrite(const std::string& path, const std::string& reason);

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // False with a message naming the file when it cannot be created.
  bool Open(const std::string& path, std::string* error);
  std::FILE* Stream() const { return stream_; }
  // Flushes and closes the output and puts the file in place. False with a message naming the
  // file when any write failed; nothing is left at the path then (a written device aside).
  bool Commit(std::string* error);
  // Gives up after a write failed with errno `reason` (0: not known): removes what was written
  // and says why in *error.
  void Abandon(int reason, std::string* error);

 private:
  void Discard();

  std::string path_;       // as given, for messages
  std::string target_;     // the file the rename replaces (links followed)
  std::string temporary_;  // empty when writing in place
  std::FILE* stream_ = nullptr;
};

}  // namespace glimcli
