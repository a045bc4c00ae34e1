// The names a page's parameters may have: the values the control's property-bag load asks its
// bag for. They are learnt by loading a bag that holds nothing and records every name asked, so
// the list follows the load wherever it takes its names from and is never kept by hand.
// Threads: any thread; each call makes (and releases) a control of its own.
#pragma once

#include <string>
#include <vector>

namespace glim {

// The names in the order the load asks for them ("Movie", "SRC", "Loop", ...), without the
// framework's own values (those starting with '_'); empty when no control can be made.
std::vector<std::string> PageParameterNames();

}  // namespace glim
