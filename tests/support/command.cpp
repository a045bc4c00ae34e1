/*
 * Runs shell command lines for tests and collects their output and exit status, and manages a
 * per-process scratch folder. RunCommand builds a command line and passes it to RunShell, which
 * reads the output through a pipe. RunOnTerminal starts the shell on a new pseudo-terminal
 * instead, so the program sees a terminal on all three streams. ScratchDir removes any leftover
 * folder with its name, creates it fresh and removes it again when destroyed; Write and Read
 * resolve file names inside it through Path.
 */
#include "support/command.h"

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace glim::testing {

CommandRun RunCommand(const std::string& program, const std::string& arguments, bool withStderr) {
  // Standard error is either merged into the collected output or discarded, so it never reaches
  // the test's own console. The arguments are pasted in unquoted, so the shell splits and expands
  // them.
  return RunShell(program + " " + arguments + (withStderr ? " 2>&1" : " 2>/dev/null"));
}

CommandRun RunOnTerminal(const std::string& command) {
  CommandRun run;
  int terminal = -1;
  // forkpty hands the parent the controlling side of the new terminal in `terminal`; if it fails,
  // the run keeps status -1 and empty output.
  pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) return run;
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit keeps the child from running the test process's exit
    // handlers and flushing stdio buffers copied by fork.
    _exit(127);
  }
  char buffer[4096];
  ssize_t n;
  // Reading ends with an error (EIO) once the child and everything it started have exited.
  while ((n = read(terminal, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) run.out.append(buffer, static_cast<size_t>(n));
  close(terminal);
  int status = 0;
  // Reaps the child; a child killed by a signal yields status -1 below.
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

CommandRun RunShell(const std::string& command) {
  CommandRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  // pclose waits for the shell and returns its wait status, which is decoded the same way as in
  // RunOnTerminal.
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

ScratchDir::ScratchDir(const std::string& name) {
  // The process id in the name keeps test binaries running at the same time from sharing a folder.
  dir_ = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  // Clears anything an earlier process with the same id left behind.
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
}

ScratchDir::~ScratchDir() {
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string ScratchDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::string path = Path(name);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::vector<uint8_t> ScratchDir::Read(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace glim::testing
