// What the engine dropped at its limits, as the commands tell it: one warning line per kind of
// limit on standard error, and the `limits` array of `info --json`.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "base/limit_report.h"
#include "display/display_list.h"
#include "movie/movie_stream.h"

namespace glimplay {

// Both of a movie's reports together: what reading met (the stream) and what placing and
// drawing met (the display).
glim::LimitReport MovieLimits(const glim::MovieStream& stream, const glim::DisplayList& display);

// "3 placements dropped (placed_objects): the display holds at most 16384 placed objects; ..."
std::string LimitWarning(glim::LimitKind kind, uint32_t count);

// One line per kind hit, "glimplay: PATH: warning: ...", in the order of the kinds.
void PrintLimitWarnings(const std::string& path, const glim::LimitReport& report);

// An array with one object per kind hit, in the order of the kinds (empty when none was):
// {"kind": "placed_objects", "count": 3, "limit": 16384, "description": "..."}. Scripts read
// it: the field names and the kind names stay as they are.
nlohmann::ordered_json LimitsToJson(const glim::LimitReport& report);

}  // namespace glimplay
