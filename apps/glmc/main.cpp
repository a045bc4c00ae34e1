// glmc: the Glimmora movie compiler. Reads a JSON movie source and writes a .glm movie.
//
// Exit status: 0 on success, 1 when the source has a mistake or a file cannot be read or
// written (the message names the file and the place in the source), 2 on bad usage.
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "common/command_line.h"
#include "common/exit_status.h"
#include "common/input_file.h"
#include "common/output_file.h"
#include "common/output_target.h"
#include "common/standard_output.h"
#include "glmc/compiler.h"
#include "glmc/json_reader.h"
#include "glmc/watch.h"

namespace {

using glimcli::kExitFailed;
using glimcli::kExitOk;
using glimcli::kExitUsage;

struct Options {
  std::string source;  // "-": standard input
  std::string output;  // "-": standard output; empty: beside the source
  bool check = false;
  bool watch = false;
};

// Set by Ctrl-C (or a termination request) while watching.
volatile sig_atomic_t stopWatching = 0;

void StopWatching(int) {
  stopWatching = 1;
}

int Report(int status, const std::string& message) {
  std::cerr << "glmc: " << message << "\n";
  return status;
}

// The movie's path: as given, or the source's with .glm.
std::string OutputPath(const Options& options) {
  if (!options.output.empty()) return options.output;
  return std::filesystem::path(options.source).replace_extension(".glm").string();
}

// The output must not be the source nor a file the source reads.
bool CheckOutput(const std::string& output, const glmc::Source& source,
                 const glimcli::FileIdentity& sourceFile, std::string* error) {
  std::vector<glimcli::FileIdentity> inputs{sourceFile};
  for (const std::filesystem::path& file : glmc::ReferencedFiles(source))
    inputs.push_back(glimcli::IdentifyFile(file.string()));
  return glimcli::CheckOutputTarget(output, glimcli::kMovieOutput, inputs, error);
}

bool WriteMovie(const std::string& path, const std::vector<uint8_t>& movie, std::string* error) {
  glimcli::OutputFile file;
  if (!file.Open(path, error)) return false;
  errno = 0;
  if (std::fwrite(movie.data(), 1, movie.size(), file.Stream()) != movie.size()) {
    file.Abandon(errno, error);  // with the system's reason (a full disk); nothing is left behind
    return false;
  }
  return file.Commit(error);  // a failure of the last flush or the close; no half movie is left
}

// Compiles the source once; `read` receives the files the source uses, as far as it could be
// read (for --watch).
int CompileOnce(const Options& options, std::vector<std::filesystem::path>* read) {
  // The output is checked before anything is read, and against the files the source names
  // once it is read, before compiling.
  std::string output = OutputPath(options);
  glimcli::FileIdentity sourceFile = glimcli::IdentifyFile(options.source);
  std::string error;
  if (!options.check && !glimcli::CheckOutputTarget(output, glimcli::kMovieOutput, {sourceFile}, &error))
    return Report(kExitUsage, error);

  static const glimcli::ReadLimit kSourceLimit{size_t{64} << 20, "any movie source (64 MiB)"};
  std::vector<uint8_t> bytes;
  if (!glimcli::ReadInputFile(options.source, kSourceLimit, &bytes, &error))
    return Report(kExitFailed, error);
  const std::string name = glimcli::InputName(options.source);
  std::vector<uint8_t> movie;
  try {
    glmc::Json root = glmc::ParseSourceJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::filesystem::path directory =
        options.source == "-" ? std::filesystem::path() : std::filesystem::path(options.source).parent_path();
    glmc::Source source = glmc::ReadSource(root, directory);
    for (const glmc::SourceWarning& warning : source.warnings)
      std::cerr << "glmc: " << name << ": " << (warning.pointer.empty() ? "" : warning.pointer + ": ")
                << "warning: " << warning.message << "\n";
    for (const std::filesystem::path& file : glmc::ReferencedFiles(source)) read->push_back(file);
    if (!options.check && !CheckOutput(output, source, sourceFile, &error))
      return Report(kExitUsage, error);
    movie = glmc::CompileSource(source);
  } catch (const glmc::JsonSyntaxError& e) {
    return Report(kExitFailed, name + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) +
                                   ": " + e.what());
  } catch (const glmc::SourceError& e) {
    return Report(kExitFailed, name + ": " + (e.pointer.empty() ? "" : e.pointer + ": ") + e.what());
  }
  if (options.check) return kExitOk;
  if (!WriteMovie(output, movie, &error)) return Report(kExitFailed, error);
  return kExitOk;
}

// Waits a quarter second, in slices that notice Ctrl-C soon; false once it was pressed.
bool WaitForChanges() {
  for (int slice = 0; slice < 5 && !stopWatching; ++slice) {
    timespec pause{0, 50'000'000};
    nanosleep(&pause, nullptr);
  }
  return !stopWatching;
}

// Compiles now and after every change of the source or a file it uses, until Ctrl-C.
int Watch(const Options& options) {
  struct sigaction action {};
  action.sa_handler = StopWatching;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::cerr << "glmc: watching " << options.source
            << " and the files it uses; Ctrl-C ends\n";
  glmc::RunWatchLoop(
      {options.source},
      [&options] {
        std::vector<std::filesystem::path> read{options.source};
        int status = CompileOnce(options, &read);
        if (status == kExitOk)
          std::cerr << "glmc: " << (options.check ? "checked " + options.source
                                                  : "wrote " + OutputPath(options))
                    << "\n";
        return read;
      },
      WaitForChanges);
  return kExitOk;
}

int Run(const Options& options) {
  if (options.source == "-" && options.output.empty() && !options.check)
    return Report(kExitUsage, "a source read from standard input needs -o (a .glm file, or -)");
  if (options.watch) {
    if (options.source == "-" || options.output == "-")
      return Report(kExitUsage, "--watch needs a source file and an output file, not -");
    return Watch(options);
  }
  std::vector<std::filesystem::path> read;
  return CompileOnce(options, &read);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"glmc: compiles a JSON movie source into a Glimmora movie (.glm)", "glmc"};
  glimcli::SetUpCommandLine(&app);
  Options options;
  app.add_option("SOURCE", options.source, "The movie source, JSON (- reads it from standard input)")
      ->required();
  app.add_option("-o,--output", options.output,
                 "The movie to write, a .glm file, or - for standard output (default: SOURCE with "
                 "its extension replaced by .glm)")
      ->type_name("FILE.glm");
  app.add_flag("--check", options.check, "Check the source and write nothing");
  app.add_flag("--watch", options.watch,
               "Compile, then compile again whenever the source or a file it uses changes, "
               "until Ctrl-C; a failed compile is reported and watching goes on");
  app.footer("Exit status: 0 on success, 1 when the source has a mistake or a file cannot be read "
             "or written, 2 on bad usage. The source format is described in docs/glmc.md.");
  int status = kExitUsage;
  if (std::optional<int> parsed = glimcli::ParseCommandLine(app, argc, argv)) status = *parsed;
  else status = Run(options);
  return glimcli::FinishStandardOutput("glmc", status);
}
