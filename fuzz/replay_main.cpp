// Replays a fuzz target without libFuzzer: links the target's LLVMFuzzerTestOneInput with this
// main, built by the regular compiler in the test build, and feeds it every file named on the
// command line (a folder: every regular file in it, in name order). The kept corpus and the
// inputs that once crashed a target run this way on every test run, in seconds.
//
// Usage: replay-TARGET FILE|FOLDER...
// Exit status: 0 when every input ran to its end; a crash ends the program with its signal (or
// the sanitizer's report), after the line naming the input. 2 for an unreadable argument.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

// The files an argument names, or nothing (with a message) when it names none.
bool CollectInputs(const fs::path& argument, std::vector<fs::path>* inputs) {
  std::error_code ec;
  if (fs::is_regular_file(argument, ec)) {
    inputs->push_back(argument);
    return true;
  }
  if (!fs::is_directory(argument, ec)) {
    std::fprintf(stderr, "replay: %s: no such file or folder\n", argument.c_str());
    return false;
  }
  std::vector<fs::path> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(argument, ec))
    if (entry.is_regular_file(ec)) found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  inputs->insert(inputs->end(), found.begin(), found.end());
  return !ec;
}

bool ReadAll(const fs::path& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i)
    if (!CollectInputs(argv[i], &inputs)) return 2;
  size_t bytes = 0;
  for (const fs::path& input : inputs) {
    std::vector<uint8_t> data;
    if (!ReadAll(input, &data)) {
      std::fprintf(stderr, "replay: %s: cannot read\n", input.c_str());
      return 2;
    }
    // Named before it runs, so that a crash's report follows the input that caused it.
    std::fprintf(stderr, "replay: %s\n", input.c_str());
    // libFuzzer never passes a null pointer, even for an empty input.
    static const uint8_t kNothing = 0;
    LLVMFuzzerTestOneInput(data.empty() ? &kNothing : data.data(), data.size());
    bytes += data.size();
  }
  std::printf("replay: %zu inputs, %zu bytes, all ran to their end\n", inputs.size(), bytes);
  return 0;
}
