#!/usr/bin/env bash
# Builds the Debian package from a build directory, unpacks it into a
# scratch root (no system install) and runs the installed program from it:
# `kathrix --help`, one batch run on the simulated instrument with an
# installed example set-up file, and a quick test kept in a library and
# listed from it.
# usage: scripts/package-check.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
(cd "$build" && cpack -G DEB -B "$scratch/package" >/dev/null)
deb="$(ls "$scratch"/package/kathrix_*.deb)"
info="$(dpkg-deb --info "$deb")"
grep -q 'Depends:.*libqt6widgets6' <<<"$info" || { echo "package-check: no Qt dependency in $deb"; exit 1; }
grep -q 'Depends:.*libqt6sql6-sqlite' <<<"$info" || { echo "package-check: $deb does not depend on the SQLite driver"; exit 1; }
grep -q 'Recommends:.*libqt6sql6-psql' <<<"$info" || { echo "package-check: $deb does not recommend the PostgreSQL driver"; exit 1; }
dpkg -x "$deb" "$scratch/root"
bin="$scratch/root/usr/bin"
for f in "$bin/kathrix" "$bin/kathrix-sim" "$scratch/root/usr/share/applications/kathrix.desktop" \
         "$scratch/root/usr/share/icons/hicolor/scalable/apps/kathrix.svg" \
         "$scratch/root/usr/share/doc/kathrix/examples/12AX7-anode-family.kxs"; do
  [ -e "$f" ] || { echo "package-check: $f is not in the package"; exit 1; }
done
help="$("$bin/kathrix" --help)"
grep -q 'kathrix measure' <<<"$help" || { echo "package-check: kathrix --help says nothing of batch runs"; exit 1; }
mkdir "$scratch/run"
(cd "$scratch/run" && "$bin/kathrix" measure "$scratch/root/usr/share/doc/kathrix/examples/12AX7-anode-family.kxs" \
   --port sim:12AX7 --csv family.csv --plot family.png 2>/dev/null)
lines="$(wc -l < "$scratch/run/family.csv")"
[ "$lines" -gt 100 ] || { echo "package-check: the installed program's batch run wrote $lines lines"; exit 1; }
[ -s "$scratch/run/family.png" ] || { echo "package-check: no plot from the installed program"; exit 1; }
# A record kept and listed by the unpacked program, in a library of its own
# (never the user's data folder).
lib="$scratch/run/tubes.sqlite"
(cd "$scratch/run" && "$bin/kathrix" quicktest triode "$scratch/root/usr/share/doc/kathrix/examples/12AX7-anode-family.kxs" \
   --port sim:12AX7 --tsv --library "$lib" --tube 12AX7 --label PKG1 >/dev/null 2>&1) \
  || { echo "package-check: the installed program could not keep a quick test"; exit 1; }
listed="$("$bin/kathrix" library list --library "$lib")"
grep -q $'\t12AX7\tPKG1\t.*\ttriode test\t.*\tsimulated 12AX7$' <<<"$listed" \
  || { echo "package-check: the kept record is not listed: $listed"; exit 1; }
echo "package-check: $(basename "$deb") installs, runs, keeps and lists"
