// The process's environment, the one place the engine reads it.
#pragma once

#include <optional>
#include <string>

namespace glim {

// The value of the environment variable `name`, or nothing when it is unset (set but empty
// gives an empty text). Read afresh on every call.
[[nodiscard]] std::optional<std::string> EnvironmentVariable(const char* name);

}  // namespace glim
