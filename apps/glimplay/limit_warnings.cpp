/*
 * Merges a movie's stream and display limit reports, then prints the result as warning lines or
 * builds it as JSON. Both outputs walk the limit kinds by index, so they list the kinds in the
 * same order and skip any kind with a count of zero.
 */
#include "limit_warnings.h"

#include <iostream>

namespace glimplay {

glim::LimitReport MovieLimits(const glim::MovieStream& stream, const glim::DisplayList& display) {
  glim::LimitReport all = stream.Limits();
  all.Add(display.Limits());
  return all;
}

std::string LimitWarning(glim::LimitKind kind, uint32_t count) {
  const glim::LimitInfo& info = glim::LimitInfoOf(kind);
  // The singular unit is used for a count of exactly 1, and the plural for any other count.
  return std::to_string(count) + " " + (count == 1 ? info.unit : info.units) + " (" + info.name +
         "): " + info.sentence;
}

void PrintLimitWarnings(const std::string& path, const glim::LimitReport& report) {
  for (int i = 0; i < glim::kLimitKindCount; ++i) {
    auto kind = static_cast<glim::LimitKind>(i);
    // Kinds with a count of zero print nothing.
    if (uint32_t count = report.Count(kind))
      std::cerr << "glimplay: " << path << ": warning: " << LimitWarning(kind, count) << "\n";
  }
}

nlohmann::ordered_json LimitsToJson(const glim::LimitReport& report) {
  // This starts as an explicit array, so a movie that hit no limits still gives `[]` rather than
  // null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (int i = 0; i < glim::kLimitKindCount; ++i) {
    auto kind = static_cast<glim::LimitKind>(i);
    uint32_t count = report.Count(kind);
    if (count == 0) continue;
    const glim::LimitInfo& info = glim::LimitInfoOf(kind);
    list.push_back({{"kind", info.name},
                    {"count", count},
                    {"limit", info.limit},
                    {"description", info.sentence}});
  }
  return list;
}

}  // namespace glimplay
