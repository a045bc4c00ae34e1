# What the fuzz stage of scripts/test.sh and scripts/fuzz-long.sh share (sourced, not run):
# the targets, their dictionaries, the fuzz build, and the work corpus a run starts from.
#
# A run never writes into the repository: libFuzzer adds what it finds to the first corpus folder
# it is given, which is always a fresh work folder under build-fuzz/ holding the seeds; the kept
# corpus (fuzz/corpus/<target>/) and the regressions (fuzz/regressions/<target>/) follow it as
# folders that are only read. Only fuzz-long.sh's merge step changes the kept corpus.
#
# Needs: $root (the source tree). Sets: $fuzz_build.

fuzz_targets=(fuzz_stream fuzz_render fuzz_info fuzz_player fuzz_svg fuzz_glmc)
fuzz_build="${GLIMPLAY_FUZZ_BUILD_DIR:-$root/build-fuzz}"

# Options of every run: a finding is written under build-fuzz/findings/<target>/, an input that
# runs for 30 s counts as a hang, and the process may hold 2 GB.
fuzz_options() {
  local target="$1" dict
  case "$target" in
    fuzz_svg) dict=svg.dict ;;
    fuzz_glmc) dict=glmc.dict ;;
    *) dict=movie.dict ;;
  esac
  mkdir -p "$fuzz_build/findings/$target"
  echo -timeout=30 -rss_limit_mb=2048 -dict="$root/fuzz/$dict" \
    -artifact_prefix="$fuzz_build/findings/$target/" -print_final_stats=1
}

# Configures build-fuzz/ with clang (sanitizers and coverage on everything) and builds the
# targets named, with the seed writer.
fuzz_build_targets() {
  CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja -DGLIMPLAY_FUZZ=ON \
    -DGLIMPLAY_BUILD_TESTS=OFF -DGLIMPLAY_BUILD_BENCH=OFF -DGLIMPLAY_BUILD_DESKTOP=OFF >/dev/null
  cmake --build "$fuzz_build" --parallel "${GLIMPLAY_BUILD_JOBS:-$(nproc)}" --target "$@" make-fuzz-seeds
}

# The folders a run of the target reads after its work folder: the kept corpus and the
# regressions, those that exist.
fuzz_kept_folders() {
  local target="$1" folder
  for folder in "$root/fuzz/corpus/$target" "$root/fuzz/regressions/$target"; do
    [ -d "$folder" ] && echo "$folder"
  done
  return 0
}

# Fills a fresh work folder with the target's seeds: the written seed movies, the bundled demo
# (when a main build made it: $build/examples/demo.glm) and the crashers the tests keep, or for
# glmc the SVG drawings and sources of the tests and examples.
fuzz_make_work_corpus() {
  local target="$1" work="$2"
  rm -rf "$work"
  mkdir -p "$work"
  case "$target" in
    fuzz_svg)
      cp "$root"/tests/fixtures/svg/*.svg "$root"/examples/art/*.svg "$work/"
      cp "$root"/tests/fixtures/crashers/glmc/*.svg "$work/" 2>/dev/null || true
      ;;
    fuzz_glmc)
      cp "$root"/examples/*.json "$root"/tests/web/fixtures/*.json "$work/"
      cp "$root"/tests/fixtures/crashers/glmc/*.json "$work/" 2>/dev/null || true
      ;;
    *)
      "$fuzz_build/fuzz/make-fuzz-seeds" "$work"
      [ -n "${build:-}" ] && [ -f "$build/examples/demo.glm" ] && cp "$build/examples/demo.glm" "$work/"
      cp "$root"/tests/fixtures/crashers/*.glm "$work/" 2>/dev/null || true
      ;;
  esac
}
