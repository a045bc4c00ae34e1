#!/usr/bin/env bash
# A long fuzz run of one target that keeps what it learned: builds the target with clang
# (build-fuzz/), runs it for MINUTES from the kept corpus (fuzz/corpus/TARGET/), the regressions
# and the seeds, then minimises the kept corpus together with what the run found (-merge=1) and
# puts the result back into fuzz/corpus/TARGET/, to be committed. Prints the run's figures:
# inputs executed, coverage (cov: edges, ft: features) at the start and the end, peak memory,
# and the kept corpus before and after.
#
# Usage: scripts/fuzz-long.sh TARGET MINUTES
#   TARGET   fuzz_stream, fuzz_render, fuzz_info, fuzz_player, fuzz_svg or fuzz_glmc
#   GLIMPLAY_BUILD_JOBS   parallel compile jobs (default: every core)
#   GLIMPLAY_FUZZ_OPTIONS more libFuzzer options for the run, such as -max_len=4096
#   GLIMPLAY_FUZZ_NO_BUILD=1  use the targets already built (to run several targets at once)
# A finding (crash, hang, leak, memory limit) stops the run with status 1 and is left in
# build-fuzz/findings/TARGET/; the kept corpus is then unchanged. Fix its cause, copy the file
# to fuzz/regressions/TARGET/ and run again. The run is niced: it is meant for a shared machine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/fuzz-lib.sh"

usage() {
  echo "usage: scripts/fuzz-long.sh TARGET MINUTES  (TARGET: ${fuzz_targets[*]})" >&2
  exit 2
}
[ $# -eq 2 ] || usage
target="$1"
minutes="$2"
[[ " ${fuzz_targets[*]} " == *" $target "* ]] || usage
[[ "$minutes" =~ ^[0-9]+$ ]] && [ "$minutes" -gt 0 ] || usage

[ -n "${GLIMPLAY_FUZZ_NO_BUILD:-}" ] || fuzz_build_targets "$target"
build="${GLIMPLAY_BUILD_DIR:-$root/build}"  # the demo movie, when the main build made it
kept="$root/fuzz/corpus/$target"
mkdir -p "$kept"
work="$fuzz_build/long/$target"
fuzz_make_work_corpus "$target" "$work"
mapfile -t read_only < <(fuzz_kept_folders "$target")
log="$fuzz_build/long/$target.log"

corpus_bytes() { find "$1" -type f -printf '%s\n' | awk '{ n += $1 } END { print n + 0 }'; }
corpus_figures() { echo "$(find "$1" -type f | wc -l) files, $(( $(corpus_bytes "$1") / 1024 )) KiB"; }
before="$(corpus_figures "$kept")"
echo "fuzz-long: $target for $minutes min from $before kept; log $log" >&2
status=0
(cd "$fuzz_build" && nice "./fuzz/$target" -max_total_time=$((minutes * 60)) $(fuzz_options "$target") \
  ${GLIMPLAY_FUZZ_OPTIONS:-} \
  "$work" "${read_only[@]}") >"$log" 2>&1 || status=$?

# libFuzzer's status lines: "#N<tab>INITED cov: C ft: F corp: ... rss: RMb" when the corpus has
# been read, "#N<tab>DONE ..." at the end; the final stats name the executed inputs and the peak
# memory ("stat::peak_rss_mb:" and spaces).
figure() { grep -oE "$1 [0-9]+" <<<"$2" | grep -oE '[0-9]+$' || echo "?"; }
stat() { grep -oE "stat::$1: +[0-9]+" "$log" | grep -oE '[0-9]+$' || echo "?"; }
inited="$(grep -m1 -E '^#[0-9]+[[:space:]]+INITED' "$log" || true)"
last="$(grep -E '^#[0-9]+[[:space:]]' "$log" | tail -n 1 || true)"
executed="$(stat number_of_executed_units)"
peak="$(stat peak_rss_mb)"
echo "fuzz-long: $target: $executed inputs in $minutes min;" \
  "cov $(figure cov: "$inited") -> $(figure cov: "$last"), ft $(figure ft: "$inited") -> $(figure ft: "$last");" \
  "peak rss $peak MB"

if [ "$status" -ne 0 ]; then
  echo "fuzz-long: $target found a problem (status $status); see $log and" \
    "$fuzz_build/findings/$target/. The kept corpus is unchanged." >&2
  grep -E '^(==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)' "$log" >&2 || true
  exit 1
fi

# Minimise the kept corpus with everything the run found into a fresh folder, then put it back.
merged="$fuzz_build/long/$target.merged"
rm -rf "$merged"
mkdir -p "$merged"
(cd "$fuzz_build" && nice "./fuzz/$target" -merge=1 $(fuzz_options "$target") "$merged" "$kept" "$work") \
  >"$log.merge" 2>&1
find "$kept" -type f -delete
cp "$merged"/* "$kept"/ 2>/dev/null || true
echo "fuzz-long: $target: kept corpus $before -> $(corpus_figures "$kept") (fuzz/corpus/$target)"
# The kept corpora are part of the repository: 1 MiB per target (DESIGN.md).
if [ "$(corpus_bytes "$kept")" -gt $((1024 * 1024)) ]; then
  echo "fuzz-long: note: fuzz/corpus/$target is over its budget of 1 MiB; run with a smaller" \
    "-max_len, or leave the largest inputs out before committing" >&2
fi
