#!/usr/bin/env bash
# The Windows build of the core: the Qt-free layers, the simulator and their
# tests cross-compiled with mingw-w64 and run under Wine, each test program
# once. Installs the compiler and Wine when missing (apt-get, through sudo
# when not run as root). No display is needed: the Wine prefix lives in the
# build folder and is made without a window.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${KATHRIX_JOBS:-$(nproc)}"
packages=(g++-mingw-w64-x86-64-posix wine wine64 libgtest-dev googletest libeigen3-dev cmake ninja-build)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
dir="$root/build/test-windows"
export WINEPREFIX="$dir/wineprefix" WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko to offer (they would ask in a window); no display wanted.
export WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
echo "== windows build (mingw-w64)"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DKATHRIX_QT=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" -j "$jobs"
# No Qt for Windows can be installed here: the layers built on Qt (src/ui,
# src/platform, src/report, src/library) are compiled
# by the Windows compiler against this machine's Qt headers, as far as
# -fsyntax-only goes (no moc, no linking). Every layer's include root is made
# of forwarding headers, as the build makes them.
qt=/usr/include/x86_64-linux-gnu/qt6
if [ -d "$qt/QtWidgets" ] && [ -d "$qt/QtSerialPort" ]; then
  echo "== the Qt layers against the Qt headers (mingw-w64, syntax only)"
  roots="$dir/ui-check"
  rm -rf "$roots"
  flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Wconversion -Wshadow -Wno-restrict -Werror
    -DKATHRIX_HAVE_SVG=1 -isystem "$qt" -isystem /usr/include/eigen3)
  for m in QtCore QtGui QtWidgets QtSerialPort QtSvg QtSql QtPrintSupport; do flags+=(-isystem "$qt/$m"); done
  for d in "$root"/src/*/; do
    name="$(basename "$d")"
    mkdir -p "$roots/$name/$name"
    for h in "$d"*.h; do
      if [ -e "$h" ]; then printf '#include "%s"\n' "$h" >"$roots/$name/$name/$(basename "$h")"; fi
    done
    flags+=(-I "$roots/$name")
  done
  printf '%s\0' "$root"/src/{ui,platform,report,library}/*.cpp |
    xargs -0 -P "$jobs" -n 1 x86_64-w64-mingw32-g++-posix "${flags[@]}"
fi
echo "== windows tests (Wine)"
if [ ! -f "$WINEPREFIX/system.reg" ]; then wineboot --init >/dev/null 2>&1; fi
status=0
ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 || status=$?
wineserver -k 2>/dev/null || true
[ "$status" -eq 0 ] || exit "$status"
# The Windows halves of the program (src/*/...Windows.cpp) are empty to the
# Linux clang-tidy run: checked here for the Windows target, with mingw-w64's
# C++ library and headers.
if command -v run-clang-tidy-14 >/dev/null; then
  echo "== clang-tidy (Windows sources)"
  cxx=/usr/lib/gcc/x86_64-w64-mingw32/12-posix/include/c++
  extra=(--target=x86_64-w64-mingw32 -Wno-unknown-warning-option -nostdinc++ "-isystem$cxx"
    "-isystem$cxx/x86_64-w64-mingw32" "-isystem$cxx/backward" -isystem/usr/x86_64-w64-mingw32/include)
  tidy_args=()
  for a in "${extra[@]}"; do tidy_args+=("-extra-arg=$a"); done
  set +e
  run-clang-tidy-14 -p "$dir" -quiet -j "$jobs" "${tidy_args[@]}" "$root/src/.*Windows\\.cpp\$" 2>&1 |
    grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^clang-tidy-14 '
  tidy_status=${PIPESTATUS[0]}
  set -e
  [ "$tidy_status" -eq 0 ] || { echo "clang-tidy found problems" >&2; exit 1; }
fi
echo "== windows package (ZIP)"
(cd "$dir" && cpack -G ZIP >/dev/null && ls kathrix-*-win64.zip)
