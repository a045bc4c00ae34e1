/*
 * Wraps getenv so that an unset variable is told apart from an empty one.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace glim {

std::optional<std::string> EnvironmentVariable(const char* name) {
  if (const char* value = std::getenv(name)) return std::string(value);
  return std::nullopt;
}

}  // namespace glim
