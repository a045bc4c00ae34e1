#!/usr/bin/env bash
# From a fresh machine to the bundled demo movie: set-up, build, then show it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${GLIMPLAY_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target glimplay-cli demo-movie
"$build/apps/glimplay" info "$build/examples/demo.glm"
