#!/usr/bin/env bash
# Fails when a C++ file of the project is not formatted as .clang-format says
# (clang-format 14). Prints the files and what clang-format would change.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
echo "== clang-format check"
# The include-check fixture is not the program's code.
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' | grep -v '^tests/layers/broken/')
bad=0
for f in "${files[@]}"; do
  if ! clang-format-14 --style=file "$f" | cmp -s - "$f"; then
    echo "not formatted: $f"
    clang-format-14 --style=file "$f" | diff -u "$f" - | head -20 || true
    bad=1
  fi
done
[ "$bad" -eq 0 ] || { echo "run: clang-format -i on the files above" >&2; exit 1; }
echo "${#files[@]} files formatted"
