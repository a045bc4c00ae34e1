#!/usr/bin/env bash
# From a fresh machine to a passing test suite: set-up, build, every test; then the whole suite
# again under AddressSanitizer + UndefinedBehaviorSanitizer (build-sanitize/), then every fuzz
# target built with clang (build-fuzz/) and run for a minute over its regenerated seed corpus.
# The desktop player is built and tested in the main build only (its window tests run on Qt's
# offscreen platform, its screenshot test under Xvfb); the web player (build-web/) is built and
# tested in headless Chromium right after the main build, never under the sanitizers or fuzzing.
# Any failing test, sanitizer report or fuzzer finding fails the script.
#   GLIMPLAY_FUZZ_SECONDS   seconds per fuzz target (default 60; 0 skips fuzzing)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${GLIMPLAY_BUILD_DIR:-$root/build}"
fuzz_seconds="${GLIMPLAY_FUZZ_SECONDS:-60}"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
(cd "$build" && ctest --output-on-failure --timeout 600)

echo "test: the web player in Chromium" >&2
GLIMPLAY_BUILD_DIR="$build" "$root/scripts/test-web.sh"

echo "test: the suite under AddressSanitizer and UndefinedBehaviorSanitizer" >&2
GLIMPLAY_BUILD_DIR="$root/build-sanitize" "$root/scripts/build.sh" \
  -DGLIMPLAY_SANITIZE=ON -DGLIMPLAY_BUILD_BENCH=OFF -DGLIMPLAY_BUILD_DESKTOP=OFF
(cd "$root/build-sanitize" &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure --timeout 1800)

[ "$fuzz_seconds" -gt 0 ] || exit 0
echo "test: fuzz targets, ${fuzz_seconds} s each" >&2
fuzz_build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja -DGLIMPLAY_FUZZ=ON \
  -DGLIMPLAY_BUILD_TESTS=OFF -DGLIMPLAY_BUILD_BENCH=OFF -DGLIMPLAY_BUILD_DESKTOP=OFF >/dev/null
# Only the targets and their seed writer: the tools and movies come from the main build.
cmake --build "$fuzz_build" --parallel "$(nproc)" --target fuzz_stream fuzz_render fuzz_info \
  fuzz_player fuzz_svg fuzz_glmc make-fuzz-seeds
for target in fuzz_stream fuzz_render fuzz_info fuzz_player; do
  corpus="$root/fuzz/corpus-${target#fuzz_}"
  mkdir -p "$corpus"
  "$fuzz_build/fuzz/make-fuzz-seeds" "$corpus"
  cp "$build/examples/demo.glm" "$corpus/"
  cp "$root"/tests/fixtures/crashers/*.glm "$corpus/" 2>/dev/null || true
  # The corpus directory is written to; findings land in build-fuzz/ and fail the script.
  # A fixed seed makes the smoke run explore the same inputs on every run of the same code.
  (cd "$fuzz_build" && "./fuzz/$target" -seed=1 -max_total_time="$fuzz_seconds" -timeout=30 \
    -rss_limit_mb=2048 -dict="$root/fuzz/movie.dict" -print_final_stats=1 "$corpus")
done
# glmc: its SVG import from the SVG files of the tests and examples, its whole compile from the
# example sources.
mkdir -p "$root/fuzz/corpus-svg" "$root/fuzz/corpus-glmc"
cp "$root"/tests/fixtures/svg/*.svg "$root"/examples/art/*.svg "$root/fuzz/corpus-svg/"
cp "$root"/examples/*.json "$root"/tests/web/fixtures/*.json "$root/fuzz/corpus-glmc/"
for target in svg glmc; do
  extension=$([ "$target" = svg ] && echo svg || echo json)
  cp "$root"/tests/fixtures/crashers/glmc/*."$extension" "$root/fuzz/corpus-$target/" 2>/dev/null || true
  (cd "$fuzz_build" && "./fuzz/fuzz_$target" -seed=1 -max_total_time="$fuzz_seconds" -timeout=30 \
    -rss_limit_mb=2048 -dict="$root/fuzz/$target.dict" -print_final_stats=1 "$root/fuzz/corpus-$target")
done
