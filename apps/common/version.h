// The version of the GlimPlay tools: the project's version in CMake (project(VERSION)), the
// one place it is set.
#pragma once

namespace glimcli {

const char* GlimPlayVersion();

}  // namespace glimcli
