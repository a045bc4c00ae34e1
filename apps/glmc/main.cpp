// glmc: the Glimmora movie compiler. Reads a JSON movie source and writes a .glm movie.
//
// Exit status: 0 on success, 1 when the source has a mistake or a file cannot be read or
// written (the message names the file and the place in the source), 2 on bad usage.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include <CLI/CLI.hpp>

#include "glmc/compiler.h"
#include "glmc/json_reader.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct Options {
  std::string source;
  std::string output;
  bool check = false;
};

bool ReadText(const std::string& path, std::string* text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  text->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

// Writes beside the target and renames, so a failed run never leaves half a movie behind.
bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
               std::string* error) {
  std::filesystem::path temporary = path;
  temporary += ".part";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) {
      *error = std::strerror(errno);
      return false;
    }
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
      *error = "write failed";
      std::filesystem::remove(temporary);
      return false;
    }
  }
  std::error_code code;
  std::filesystem::rename(temporary, path, code);
  if (code) {
    *error = code.message();
    std::filesystem::remove(temporary, code);
    return false;
  }
  return true;
}

int Run(const Options& options) {
  const std::string& name = options.source;
  std::string text;
  if (!ReadText(name, &text)) {
    std::cerr << name << ": cannot read: " << std::strerror(errno) << "\n";
    return kExitFailed;
  }
  std::vector<uint8_t> movie;
  try {
    glmc::Json root = glmc::ParseSourceJson(text);
    std::filesystem::path directory = std::filesystem::path(name).parent_path();
    glmc::Source source = glmc::ReadSource(root, directory);
    movie = glmc::CompileSource(source);
  } catch (const glmc::JsonSyntaxError& e) {
    std::cerr << name << ":" << e.line << ":" << e.column << ": " << e.what() << "\n";
    return kExitFailed;
  } catch (const glmc::SourceError& e) {
    std::cerr << name << ": " << (e.pointer.empty() ? "" : e.pointer + ": ") << e.what() << "\n";
    return kExitFailed;
  }
  if (options.check) return kExitOk;
  std::filesystem::path output = options.output;
  if (output.empty()) output = std::filesystem::path(name).replace_extension(".glm");
  std::string error;
  if (!WriteFile(output, movie, &error)) {
    std::cerr << output.string() << ": cannot write: " << error << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"glmc: compiles a JSON movie source into a Glimmora movie (.glm)", "glmc"};
  Options options;
  app.add_option("SOURCE", options.source, "The movie source (JSON)")->required();
  app.add_option("-o,--output", options.output, "The movie to write (default: SOURCE with .glm)");
  app.add_flag("--check", options.check, "Check the source and write nothing");
  app.footer("The source format is described in docs/glmc.md.");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? kExitOk : kExitUsage;
  }
  return Run(options);
}
