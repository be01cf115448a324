#!/usr/bin/env bash
# Sets up, builds and starts Kathrix. Without --port or KATHRIX_PORT<N> naming
# a real instrument, the program runs on the built-in simulated instrument.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKATHRIX_TESTS=OFF >/dev/null
cmake --build "$root/build/release" --target kathrix kathrix-sim
args=("$@")
real=0
simulate=0
for a in "${args[@]}"; do
  case "$a" in
    --port | --port=*) real=1 ;;
    --simulate | --simulate=*) simulate=1 ;;
  esac
done
env | grep -q '^KATHRIX_PORT[0-9]*=' && real=1
if [ "$real" -eq 0 ] && [ "$simulate" -eq 0 ]; then args=(--simulate "${args[@]}"); simulate=1; fi
if [ "$simulate" -eq 1 ]; then
  echo "Kathrix runs on the SIMULATED instrument: its curves come from a tube model, not from a tube." >&2
  echo "To measure, name the instrument's port: bash scripts/run.sh --port 1=/dev/ttyUSB0" >&2
fi
exec "$root/build/release/kathrix" "${args[@]}"
