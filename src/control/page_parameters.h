// The names a page's parameters may have: the values the control's property-bag load asks its
// bag for. They are learnt by loading a bag that holds nothing and records every name asked, so
// the list follows the load wherever it takes its names from and is never kept by hand.
// The warnings say how the load reads values it does not take as given, from the member table's
// value forms (member_table.h), which the load itself uses.
// Threads: any thread; PageParameterNames makes (and releases) a control of its own.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace glim {

// The names in the order the load asks for them ("Movie", "SRC", "Loop", ...), without the
// framework's own values (those starting with '_'); empty when no control can be made.
std::vector<std::string> PageParameterNames();

// One sentence for each parameter that the control's load reads other than as given, in the
// order given: "Quality=ultra is not one of low, high, autolow, autohigh, best; the player
// ignores it and keeps its default", "SAlign=left ... the player reads it as LT ...", and for a
// name given more than once (in any case) that only the last value counts, as a bag holds one
// value a name. Names the load does not read get none (the caller rejects them).
std::vector<std::string> PageParameterWarnings(const std::vector<std::pair<std::string, std::string>>& params);

}  // namespace glim
