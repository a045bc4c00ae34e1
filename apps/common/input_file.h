// Reading the files a tool is given: regular files, or standard input for "-".
//
// A tool reads regular files only. A directory, a device, a named pipe or a socket is refused
// before anything is read from it: a pipe may never end, a device may never end or change
// state by being read. Standard input ("-") may be a pipe but not a terminal. Every refusal is
// one message that names the file and says why: "cannot read 'x.glm': it is a directory".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glimcli {

// How much a tool reads of one input at the most, and how the message names that amount
// ("any movie (256 MiB of body)").
struct ReadLimit {
  size_t bytes = 0;
  std::string_view what;
};

// The name messages use for an input: "standard input" for "-", else the path.
std::string InputName(const std::string& path);

// True when `path` names a regular file this process may open for reading ("-": standard
// input that is not a terminal); false with a message naming it otherwise.
bool CheckReadableFile(const std::string& path, std::string* error);

// Reads the whole input. False with a message naming it when it cannot be read or holds more
// than the limit.
bool ReadInputFile(const std::string& path, const ReadLimit& limit, std::vector<uint8_t>* bytes,
                   std::string* error);

}  // namespace glimcli
