// The exit statuses every GlimPlay tool uses.
#pragma once

namespace glimcli {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // the job failed: an input cannot be read, an output not written
constexpr int kExitUsage = 2;   // the command line asks for something the tool refuses

}  // namespace glimcli
