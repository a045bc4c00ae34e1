// `glimplay register` and `glimplay unregister`: the module's registration (DllRegisterServer
// and DllUnregisterServer of the libglimplay this program has loaded) and the desktop's side:
// the movie type application/glimmora (shared-mime-info package: *.glm and "GMV" at offset 0),
// a desktop entry that opens movies with `glimplay play %u`, and the icon, then the MIME and
// desktop databases refreshed when their tools are installed.
//
// Where: the registry file is --registry FILE, else the user's (GLIMPLAY_REGISTRY, else under
// XDG_DATA_HOME); the desktop files go under $XDG_DATA_HOME (--user, the default) or under the
// share folder of the prefix this program is installed in (--system).
#pragma once

#include <string>

namespace glimplay {

struct RegisterArguments {
  std::string registry;  // empty: the user's registry file
  bool system = false;   // desktop files for every user of the machine
};

// Exit status: 0 done, 1 failed (the message says what and where).
int RunRegister(const RegisterArguments& arguments);
int RunUnregister(const RegisterArguments& arguments);

}  // namespace glimplay
