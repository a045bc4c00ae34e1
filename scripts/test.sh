#!/usr/bin/env bash
# From a fresh machine to a passing test suite: set-up, build, every test; then the whole suite
# again under AddressSanitizer + UndefinedBehaviorSanitizer (build-sanitize/), then every fuzz
# target built with clang (build-fuzz/) and run for a minute from its kept corpus (fuzz/corpus/),
# its regressions (fuzz/regressions/) and its seeds made afresh; the repository is only read.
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
source "$root/scripts/fuzz-lib.sh"
# Only the targets and their seed writer: the tools and movies come from the main build.
fuzz_build_targets "${fuzz_targets[@]}"
for target in "${fuzz_targets[@]}"; do
  # Each run starts from everything found before (the kept corpus and the regressions, read
  # only) and the seeds made afresh in a work folder, which takes what the run finds; findings
  # land in build-fuzz/findings/ and fail the script. A fixed seed makes the smoke run explore
  # the same inputs on every run of the same code.
  work="$fuzz_build/corpus/$target"
  fuzz_make_work_corpus "$target" "$work"
  mapfile -t kept < <(fuzz_kept_folders "$target")
  (cd "$fuzz_build" && "./fuzz/$target" -seed=1 -max_total_time="$fuzz_seconds" \
    $(fuzz_options "$target") "$work" "${kept[@]}")
done
