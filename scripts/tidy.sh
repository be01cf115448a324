#!/usr/bin/env bash
# clang-tidy (.clang-tidy) on every layer of src/, from the compile
# commands of a Clang build. Fails on any finding.
#
#   scripts/tidy.sh [BUILD_DIR]   default build/test-sanitize (scripts/test.sh)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build/test-sanitize}"
[ -f "$dir/compile_commands.json" ] || { echo "no $dir/compile_commands.json: build first" >&2; exit 2; }
jobs="${KATHRIX_JOBS:-$(nproc)}"  # KATHRIX_JOBS: fewer on a shared machine
[ "$jobs" -gt 8 ] && jobs=8
# Every folder of src/, the layers built on Qt (platform/, ui/, library/)
# too: their compile commands carry Qt's include paths.
echo "== clang-tidy"
# Only the findings are shown: not each command, nor the count of warnings
# in system headers that were not shown.
set +e
run-clang-tidy-14 -p "$dir" -quiet -j "$jobs" "$root/src/.*\\.cpp\$" 2>&1 |
  grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^clang-tidy-14 '
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 0 ] || { echo "clang-tidy found problems" >&2; exit 1; }
echo "clang-tidy: no findings"
