#include "common/version.h"

namespace glimcli {

// GLIMPLAY_VERSION is defined by apps/CMakeLists.txt from PROJECT_VERSION.
const char* GlimPlayVersion() { return GLIMPLAY_VERSION; }

}  // namespace glimcli
