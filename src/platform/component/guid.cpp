/*
 * Formats a Guid as its registry text: braces and hyphens around upper-case hex groups, written in
 * field order.
 */
#include "platform/component/guid.h"

#include <cstdio>

namespace glim {

std::string FormatGuid(const Guid& id) {
  // 38 characters plus the terminator.
  char text[kGuidTextLength + 1];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.data1,
                id.data2, id.data3, id.data4[0], id.data4[1], id.data4[2], id.data4[3], id.data4[4],
                id.data4[5], id.data4[6], id.data4[7]);
  return text;
}

}  // namespace glim
