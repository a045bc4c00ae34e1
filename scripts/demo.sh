#!/usr/bin/env bash
# From a fresh machine to the bundled demo movie: set-up, build, then describe it and render its
# frames to PNG images.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${GLIMPLAY_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target glimplay-cli glimplay-desktop demo-movie example-movies
movie="$build/examples/demo.glm"
frames="$build/demo-frames"
"$build/apps/glimplay" info "$movie"
mkdir -p "$frames"
"$build/apps/glimplay" render "$movie" --quality best -o "$frames/still.png"
"$build/apps/glimplay" export "$movie" -o "$frames/frame%03d.png"
echo "The demo's frames are in $frames (frame000.png ...; still.png is frame 0 at best quality)."

# Play it as a person would, without a screen: half a second in, click the pause button, wait a
# second and look again; then click play. Each line printed is an event or a state.
echo "Playing the demo headless: pause, wait a second, play again" >&2
"$build/apps/glimplay" drive "$movie" <<SCRIPT
wait 500
click 470 364
state
snapshot $frames/paused.png
wait 1000
state
snapshot $frames/still-paused.png
click 520 364
wait 250
state
SCRIPT
echo "paused.png and still-paused.png in $frames show the same frame: the pause button held it."

# The desktop player (built with Qt 6): the same demo in a window of its own.
echo "To play the demo in the desktop player: $build/apps/glimplay play $movie"
