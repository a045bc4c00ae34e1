// Running the project's command-line programs from tests, and scratch folders for their files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace glim::testing {

struct CommandRun {
  int status = -1;  // exit status, -1 when the program did not exit normally
  std::string out;  // standard output (and standard error when asked)
};

// Runs `program arguments` through the shell.
CommandRun RunCommand(const std::string& program, const std::string& arguments, bool withStderr);
// Runs a shell command line as it stands (its own redirections decide what `out` collects).
CommandRun RunShell(const std::string& command);
// Runs a shell command line with standard input, output and error on a new terminal; `out`
// is all the terminal showed.
CommandRun RunOnTerminal(const std::string& command);

// A fresh folder under the temporary directory, removed with the object.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& name);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  std::vector<uint8_t> Read(const std::string& name) const;

 private:
  std::filesystem::path dir_;
};

}  // namespace glim::testing
