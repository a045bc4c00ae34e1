#!/usr/bin/env bash
# Long runs of the player's hosts, by hand; CI runs each for seconds only (ctest soak-*).
#
#   scripts/soak.sh download [--duration N]   N deliveries of the demo with random faults from a
#                                             loopback server to one `glimplay drive` (default
#                                             1000), and N/10 to one desktop window over D-Bus
#   scripts/soak.sh playback [--duration S]   S seconds of played time (default 1800) in drive
#                                             (its own clock: faster than wall time) and in the
#                                             desktop window (offscreen, wall time)
#   scripts/soak.sh registry [ARGS...]        the registry's soak (scripts/soak-registry.sh)
#   scripts/soak.sh resources                 full disks, a read-only folder and a shrinking
#                                             movie for every output (ctest resources)
#
# Builds what it needs into build/ (or $GLIMPLAY_BUILD_DIR) first. GLIMPLAY_SOAK_SEED chooses the
# random faults and input (default 1); GLIMPLAY_SOAK_JSON=FILE keeps the figures as JSON. Exit
# status 0 when every check held and memory and descriptors stayed flat.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${GLIMPLAY_BUILD_DIR:-$root/build}"
name="${1:-}"
[ $# -gt 0 ] && shift
duration=""
if [ "${1:-}" = "--duration" ]; then
  duration="${2:?--duration takes a number}"
  shift 2
fi
seed="${GLIMPLAY_SOAK_SEED:-1}"
json=()
[ -n "${GLIMPLAY_SOAK_JSON:-}" ] && json=(--json "$GLIMPLAY_SOAK_JSON")

built() { cmake --build "$build" --target "$@" >/dev/null; }

case "$name" in
  download)
    count="${duration:-1000}"
    built glimplay-cli glimplay-desktop demo-movie
    exec dbus-run-session -- python3 "$root/tests/soak/soak.py" download --glimplay "$build/apps/glimplay" \
      --desktop "$build/apps/glimplay-desktop" --demo "$build/examples/demo.glm" --deliveries "$count" \
      --desktop-deliveries "$(( (count + 9) / 10 ))" --seed "$seed" "${json[@]}"
    ;;
  playback)
    seconds="${duration:-1800}"
    built glimplay-cli test_desktop demo-movie soak-movies
    status=0
    python3 "$root/tests/soak/soak.py" playback --glimplay "$build/apps/glimplay" \
      --movies "$build/examples/demo.glm" "$build/tests/soak/features.glm" --played-seconds "$seconds" \
      --seed "$seed" "${json[@]}" || status=1
    QT_QPA_PLATFORM=offscreen GLIMPLAY_SOAK_SECONDS="$seconds" GLIMPLAY_SOAK_SEED="$seed" \
      "$build/tests/test_desktop" --gtest_filter='DesktopSoak.*' || status=1
    exit $status
    ;;
  registry)
    if [ -x "$root/scripts/soak-registry.sh" ]; then
      # The duration is that of the phase where four processes register at once.
      exec "$root/scripts/soak-registry.sh" ${duration:+--concurrent-seconds "$duration"} "$@"
    fi
    echo "soak: the registry's soak (scripts/soak-registry.sh) is not in this checkout" >&2
    exit 2
    ;;
  resources)
    built glimplay-cli glimplay-desktop demo-movie
    cd "$build" && exec ctest --output-on-failure -R '^resources$'
    ;;
  *)
    echo "usage: scripts/soak.sh download|playback|registry|resources [--duration N]" >&2
    exit 2
    ;;
esac
