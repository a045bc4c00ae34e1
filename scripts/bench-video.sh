#!/usr/bin/env bash
# Video export straight to MP4 against the y4m pipe into ffmpeg, with the same x264 settings
# (libx264, preset medium, crf 23, 4:2:0, full range): wall time and file size of each.
#   scripts/bench-video.sh [MOVIE] [extra export options such as --width 1920 --height 1080]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${GLIMPLAY_BUILD_DIR:-$root/build}"
glimplay="$build/apps/glimplay"
movie="${1:-$build/examples/demo.glm}"
shift || true
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

seconds() { local start=$(date +%s.%N); "$@"; echo "$(date +%s.%N) - $start" | bc; }
direct=$(seconds "$glimplay" export "$movie" -q -o "$out/direct.mp4" "$@")
piped=$(seconds bash -c "\"$glimplay\" export \"$movie\" -q --format y4m -o - $* | ffmpeg -v error -f yuv4mpegpipe -i - -c:v libx264 -preset medium -crf 23 -pix_fmt yuvj420p -color_range pc -colorspace smpte170m \"$out/piped.mp4\"")
printf '%-34s %8.2f s %10d bytes\n' "export -o demo.mp4" "$direct" "$(stat -c %s "$out/direct.mp4")"
printf '%-34s %8.2f s %10d bytes\n' "export --format y4m | ffmpeg" "$piped" "$(stat -c %s "$out/piped.mp4")"
