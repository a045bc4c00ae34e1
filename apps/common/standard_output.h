// The last thing a tool does: make sure what it wrote to standard output arrived.
//
// Output to standard output is buffered, so a full disk or a closed pipe often shows only when
// the buffer is flushed at exit, where nobody looks. Each tool ends with
//   return FinishStandardOutput("glimplay", status);
// which flushes and closes standard output and turns a failure into exit status 1 with a message
// (a run that failed already has said why, and keeps its status).
#pragma once

namespace glimcli {

// `status` unchanged when standard output was written (or not used), else kExitFailed.
int FinishStandardOutput(const char* tool, int status);

}  // namespace glimcli
