#!/usr/bin/env bash
# The registry soak: `glimplay register` and `unregister` killed (SIGKILL) at random points, then
# several processes registering and unregistering at once beside another program that keeps its
# own keys in the same file; the file must stay a whole REGEDIT4 file holding the old or the new
# text of every change, no key may be lost and no lock may outlive its process
# (tests/soak/registry_soak.py says exactly what is checked). The test build runs a short one as
# the ctest `registry-soak`.
#
# Usage: scripts/soak-registry.sh [--kills N] [--concurrent-seconds S] [--workers W]
#                                 [--foreign-keys K] [--seed SEED]
#   defaults: 200 kills, 60 s of 4 processes at once, 5000 keys of the other program
# Uses build/apps/glimplay (or $GLIMPLAY_BUILD_DIR's), building it when missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${GLIMPLAY_BUILD_DIR:-$root/build}"
if [ ! -x "$build/apps/glimplay" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --parallel "$(nproc)" --target glimplay-cli
fi
exec python3 "$root/tests/soak/registry_soak.py" --glimplay "$build/apps/glimplay" "$@"
