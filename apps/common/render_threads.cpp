/*
 * Resolves how many threads render each frame. An explicit --threads value wins; otherwise
 * GLIMPLAY_THREADS is used, and failing both the result is 0. ApplyRenderThreads hands that number
 * to the render pool and returns the count the pool then reports.
 */
#include "common/render_threads.h"

#include <cstdlib>
#include <iostream>

#include "common/option_values.h"
#include "render/worker_pool.h"

namespace glimcli {

void AddThreadsOption(CLI::App* command, int32_t* threads) {
  command
      ->add_option("--threads", *threads,
                   "Threads that render each frame (default: $GLIMPLAY_THREADS, else one per core)")
      ->type_name("N")
      ->check(WholeNumber(1, kMaxThreadsOption));
}

int32_t ChooseRenderThreads(int32_t requested, std::string* warning) {
  // Any positive request is taken as is; 0 or less falls through to the environment.
  if (requested > 0) return requested;
  const char* text = std::getenv("GLIMPLAY_THREADS");
  // An unset or empty variable gives 0 with no warning.
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  // strtol must consume the whole text and land in range: "8" gives 8, while "8x" or "0" gives 0
  // and a warning.
  if (*end == '\0' && value >= 1 && value <= kMaxThreadsOption) return static_cast<int32_t>(value);
  if (warning) {
    *warning = "GLIMPLAY_THREADS must be a whole number from 1 to " +
               std::to_string(kMaxThreadsOption) + ", not '" + text + "'; using one thread per core";
  }
  return 0;
}

int32_t ApplyRenderThreads(const char* tool, int32_t requested) {
  std::string warning;
  glim::SetRenderThreadCount(ChooseRenderThreads(requested, &warning));
  if (!warning.empty()) std::cerr << tool << ": warning: " << warning << "\n";
  // The returned value is what the pool reports after the set, not the number that was requested.
  return glim::RenderThreadCount();
}

}  // namespace glimcli
