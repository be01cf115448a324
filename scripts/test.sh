#!/usr/bin/env bash
# Sets up, builds and runs every test twice: built with GCC 12 as is, and
# built with Clang 14 under AddressSanitizer and UndefinedBehaviorSanitizer;
# so both compilers of the project build it with their warnings as errors.
# Fails on any failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
jobs="${KATHRIX_JOBS:-$(nproc)}"  # KATHRIX_JOBS: fewer on a shared machine
export QT_QPA_PLATFORM=offscreen
# One PostgreSQL server for the library tests of both runs, stopped however
# this script ends.
pgstate="$root/build/pg-test-server.state"
mkdir -p "$root/build"
stop_pg() { bash "$root/scripts/pg-test-server.sh" stop "$pgstate"; }
trap stop_pg EXIT
trap 'exit 130' INT TERM HUP
bash "$root/scripts/pg-test-server.sh" start "$pgstate" >/dev/null
KATHRIX_TEST_PG_URL="$(head -n 1 "$pgstate")"
export KATHRIX_TEST_PG_URL
for variant in plain sanitize; do
  dir="$root/build/test-$variant"
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  if [ "$variant" = sanitize ]; then
    flags+=(-DKATHRIX_SANITIZE=ON -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14)
  else
    flags+=(-DCMAKE_C_COMPILER=gcc-12 -DCMAKE_CXX_COMPILER=g++-12)
  fi
  echo "== $variant build"
  cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== $variant tests"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
done
# The Debian package of the plain build, unpacked into a scratch root and run
# from there.
echo "== package"
bash "$root/scripts/package-check.sh" "$root/build/test-plain"
if [ -x "$root/scripts/fuzz.sh" ]; then "$root/scripts/fuzz.sh"; fi
echo "All tests passed."
