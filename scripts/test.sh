#!/usr/bin/env bash
# From a fresh machine to a passing test suite: set-up, build, every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${GLIMPLAY_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure --timeout 600
