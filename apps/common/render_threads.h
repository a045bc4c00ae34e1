// The render thread count of a tool: `--threads N` on the commands that render, else the
// GLIMPLAY_THREADS environment variable, else one thread per core. 1 renders every frame on the
// tool's own thread, as the engine does unless told otherwise.
//
// Usage: AddThreadsOption(command, &threads); after parsing, ApplyRenderThreads("glimplay", threads).
#pragma once

#include <cstdint>
#include <string>

#include <CLI/CLI.hpp>

namespace glimcli {

// The most threads a tool asks for (the engine's own limit).
constexpr int32_t kMaxThreadsOption = 64;

// --threads N (1..kMaxThreadsOption) into *threads; 0 when not given.
void AddThreadsOption(CLI::App* command, int32_t* threads);
// The count a tool uses: `requested` when positive, else GLIMPLAY_THREADS when it is a whole
// number 1..kMaxThreadsOption, else 0 (one per core). A malformed variable is ignored, with a
// warning in *warning when given.
int32_t ChooseRenderThreads(int32_t requested, std::string* warning = nullptr);
// Chooses (above) and sets the engine's render thread count, the warning on standard error
// after the tool's name; returns the count in effect.
int32_t ApplyRenderThreads(const char* tool, int32_t requested);

}  // namespace glimcli
