#!/usr/bin/env bash
# Builds the libFuzzer targets with Clang under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs each for a bounded time. Fails on any
# finding: a crash, a sanitizer report, a broken invariant, a leak, a hang.
#
#   KATHRIX_FUZZ_SECONDS  seconds per target (default 60; 0 runs the saved
#                         inputs only)
#   KATHRIX_FUZZ_TARGETS  blank-separated subset of targets (default: all)
#
# First every saved input of fuzz/regressions/<target>/ and the seed corpus
# fuzz/corpus/<target>/ is run once; then the target is fuzzed, growing a
# working corpus in build/fuzz/corpus/<target>/ (the seeds are never
# modified). Crashing inputs land in build/fuzz/artifacts/<target>/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$root/build/fuzz"
seconds="${KATHRIX_FUZZ_SECONDS:-60}"
case "$seconds" in '' | *[!0-9]*) echo "KATHRIX_FUZZ_SECONDS must be a whole number" >&2; exit 2 ;; esac
jobs="$(nproc)"
[ "$jobs" -gt 4 ] && jobs=4

targets=()
if [ -n "${KATHRIX_FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$KATHRIX_FUZZ_TARGETS"
else
  for src in "$root"/fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets" >&2; exit 1; }

echo "== fuzz build"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKATHRIX_FUZZ=ON -DKATHRIX_SANITIZE=ON -DKATHRIX_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=()
for t in "${targets[@]}"; do
  bin="$dir/$t"
  work="$dir/corpus/$t"
  artifacts="$dir/artifacts/$t"
  mkdir -p "$work" "$artifacts" "$dir/run/$t"
  flags=(-timeout=20 -rss_limit_mb=2048 -artifact_prefix="$artifacts/" -print_final_stats=1)
  if [ -f "$root/fuzz/$t.options" ]; then
    # One libFuzzer flag per line; lines starting with # are comments.
    while IFS= read -r line || [ -n "$line" ]; do
      case "$line" in '#'* | '') ;; *) flags+=("$line") ;; esac
    done <"$root/fuzz/$t.options"
  fi
  if [ -f "$root/fuzz/$t.dict" ]; then flags+=(-dict="$root/fuzz/$t.dict"); fi

  saved=()
  for d in "$root/fuzz/regressions/$t" "$root/fuzz/corpus/$t"; do
    if [ -d "$d" ]; then
      while IFS= read -r -d '' f; do saved+=("$f"); done < <(find "$d" -type f -print0 | sort -z)
    fi
  done
  # Each target keeps its files in a temporary folder of its own; the run
  # folder only keeps anything a target might drop out of the source tree.
  if [ ${#saved[@]} -gt 0 ]; then
    echo "== $t: ${#saved[@]} saved inputs"
    if ! (cd "$dir/run/$t" && "$bin" "${flags[@]}" "${saved[@]}" >"$dir/$t.saved.log" 2>&1); then
      tail -n 60 "$dir/$t.saved.log"
      echo "== $t: a saved input fails (log: $dir/$t.saved.log)"
      failed+=("$t")
      continue
    fi
  fi
  [ "$seconds" -gt 0 ] || continue
  echo "== $t: fuzzing for $seconds s"
  seeds=()
  [ -d "$root/fuzz/corpus/$t" ] && seeds+=("$root/fuzz/corpus/$t")
  if (cd "$dir/run/$t" && "$bin" "${flags[@]}" -max_total_time="$seconds" "$work" "${seeds[@]}" \
        >"$dir/$t.log" 2>&1); then
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+[[:space:]]+DONE)' "$dir/$t.log" || true
  else
    tail -n 80 "$dir/$t.log"
    echo "== $t: FINDING (log: $dir/$t.log, input in $artifacts/)"
    failed+=("$t")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing failed: ${failed[*]}"
  exit 1
fi
echo "Fuzzing clean: ${targets[*]} (${seconds} s each)"
