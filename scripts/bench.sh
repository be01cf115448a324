#!/usr/bin/env bash
# Builds the benchmarks (Release, -DKATHRIX_BENCH=ON), runs them all and
# prints one table of the figures against their targets. The raw results are
# kept as JSON in build/bench/results/. Options:
#   --markdown FILE   also write the table, with the machine's description, to FILE
#                     (bench/RESULTS.md is the one the README links to)
#   --no-build        use the benchmarks already built
#   --no-run          only print the table again from the last results
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
markdown=""
build=1
run=1
while [ $# -gt 0 ]; do
  case "$1" in
    --markdown) markdown="$2"; shift 2 ;;
    --no-build) build=0; shift ;;
    --no-run) build=0; run=0; shift ;;
    *) echo "usage: scripts/bench.sh [--markdown FILE] [--no-build] [--no-run]" >&2; exit 2 ;;
  esac
done

dir="$root/build/bench"
out="$dir/results"
if [ "$build" = 1 ]; then
  "$root/scripts/deps.sh"
  # The benchmarks share the machine with nothing else of ours: a few jobs only.
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKATHRIX_BENCH=ON -DKATHRIX_TESTS=OFF >/dev/null
  cmake --build "$dir" -j "${KATHRIX_BENCH_JOBS:-4}" >/dev/null
fi
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen
export KATHRIX_BIN_DIR="$dir"  # where the link benchmark finds kathrix-sim

for b in bench_window bench_link bench_redraw bench_fit bench_model bench_startup bench_library bench_report; do
  if [ "$run" = 0 ]; then
    continue
  elif [ -x "$dir/$b" ]; then
    echo "running $b ..." >&2
    "$dir/$b" --benchmark_format=json --benchmark_out_format=json --benchmark_out="$out/$b.json" >/dev/null
  else
    echo "no $b in $dir: its rows stay empty" >&2
    rm -f "$out/$b.json"
  fi
done

# value FILE PATTERN KEY: the field KEY of the first benchmark result whose
# name matches the regular expression PATTERN (a run, or an aggregate such as
# BM_X/repeats:9_mean) in Google Benchmark's JSON; empty when absent.
value() {
  [ -f "$1" ] || return 0
  awk -v want="$2" -v key="$3" '
    /^ *\{/ { name = ""; found = "" }
    /"name":/ { line = $0; sub(/^[^:]*: *"/, "", line); sub(/",? *$/, "", line); name = line }
    $0 ~ "^ *\"" key "\":" { v = $0; sub(/^[^:]*: */, "", v); sub(/,? *$/, "", v); found = v }
    /^ *\}/ { if (name ~ want && found != "") { print found; exit } }
  ' "$1"
}

# ms FILE PATTERN: the real time of a result in milliseconds, whatever its unit.
ms() {
  local t u
  t="$(value "$1" "$2" real_time)"
  u="$(value "$1" "$2" time_unit | tr -d '"')"
  [ -n "$t" ] || return 0
  case "$u" in
    ns) scale "$t" 1e-6 ;;
    us) scale "$t" 1e-3 ;;
    ms) echo "$t" ;;
    s) scale "$t" 1e3 ;;
    *) echo "" ;;
  esac
}

# A figure converted to the table's unit: scale VALUE FACTOR (empty stays empty).
scale() { [ -n "$1" ] && awk -v v="$1" -v f="$2" 'BEGIN { printf "%.6g", v * f }' || true; }
fmt() { [ -n "$1" ] && awk -v v="$1" -v d="$2" 'BEGIN { printf "%." d "f", v }' || echo "n/a"; }
# meets VALUE OP TARGET -> yes / NO / n/a
meets() {
  [ -n "$1" ] || { echo "n/a"; return; }
  awk -v v="$1" -v op="$2" -v t="$3" 'BEGIN {
    ok = (op == "<=") ? v <= t : v < t; print ok ? "yes" : "NO" }'
}
# The larger of two figures (either may be empty).
larger() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "") print b; else if (b == "" || a + 0 >= b + 0) print a; else print b }'; }

W="$out/bench_window.json"
L="$out/bench_link.json"
R="$out/bench_redraw.json"
F="$out/bench_fit.json"
S="$out/bench_startup.json"
M="$out/bench_model.json"

# Whole runs of 101 points over the fastest host of the same benchmark run,
# and the program's CPU share of the run's wall time.
runRatio() { value "$W" "^BM_Run$1/" ratio; }
runCpu() { value "$W" "^BM_Run$1/" cpu_pct; }
runPoint() { value "$W" "^BM_Run$1/" point_ms; }
ownWork() { value "$W" "^BM_OwnWork$1/" own_cpu_point_ms; }
hostPoint="$(value "$W" '^BM_RunWindowsComShown/' host_point_ms)"
hostCpu="$(value "$W" '^BM_RunWindowsComShown/' host_cpu_pct)"

# Link over the pseudo-terminal: the real serial code alone, and inside the
# program's windows (the larger of the two is what the program achieves).
ratioPty="$(value "$L" '^BM_MeasurePointPty/' ratio)"
ratioWin="$(value "$L" '^BM_MeasurePointPtyWindows/' ratio)"
pointPty="$(value "$L" '^BM_MeasurePointPty/' point_ms)"
pointWin="$(value "$L" '^BM_MeasurePointPtyWindows/' point_ms)"
wireMs="$(value "$L" '^BM_MeasurePointPty/' wire_ms)"
cpuMsPty="$(value "$L" '^BM_MeasurePointPty/' cpu_ms)"
cpuMsWin="$(value "$L" '^BM_MeasurePointPtyWindows/' cpu_ms)"
cpuPctPty="$(value "$L" '^BM_MeasurePointPty/' cpu_pct)"
cpuPctWin="$(value "$L" '^BM_MeasurePointPtyWindows/' cpu_pct)"
# Full redraw on the real canvas (QImage), the slower of its two scenes.
redraw0="$(ms "$R" '^BM_RedrawQImage/scene:0/.*_mean$')"
redraw1="$(ms "$R" '^BM_RedrawQImage/scene:1/.*_mean$')"
redraw="$(larger "$redraw0" "$redraw1")"
redrawLogic="$(larger "$(ms "$R" '^BM_RedrawRecording/scene:0/.*_mean$')" \
  "$(ms "$R" '^BM_RedrawRecording/scene:1/.*_mean$')")"
# Fitting: ten curves of 101 points at the highest degree (25), in ms.
fit="$(ms "$F" '^BM_FitTenCurvesDegree25/.*_mean$')"
fitMax="$(ms "$F" '^BM_FitTenCurvesDegree25/.*_max$')"
# Tube-model fits of ten curves of 31 points (ms): triode, pentode, the slowest of either.
modelTriode="$(ms "$M" '^BM_ModelFit/pentode:0/.*_mean$')"
modelPentode="$(ms "$M" '^BM_ModelFit/pentode:1/.*_mean$')"
modelMax="$(larger "$(ms "$M" '^BM_ModelFit/pentode:0/.*_max$')" "$(ms "$M" '^BM_ModelFit/pentode:1/.*_max$')")"
# The tube library: listing 10,000 records of an SQLite library; quads among
# 200 tubes by their quick tests and by their curves (ms, each with its
# differences).
B="$out/bench_library.json"
libList="$(ms "$B" '^BM_ListTenThousandRecords/.*_mean$')"
quadsQt="$(ms "$B" '^BM_QuadsAmongTwoHundred/curves:0/.*_mean$')"
quadsCurves="$(ms "$B" '^BM_QuadsAmongTwoHundred/curves:1/.*_mean$')"
quadsMax="$(larger "$quadsQt" "$quadsCurves")"
quadsSpread="$(ms "$B" '^BM_QuadsAmongTwoHundredSpread/.*_mean$')"
# A filtered listing of 100,000 records (by type: 10,000 of them; by text:
# 1,000); exact pairs among 1,000 tubes (quick tests, curves) and 2,000, with
# the time against their table of differences alone.
listType="$(ms "$B" '^BM_ListHundredThousandFiltered/text:0/.*_mean$')"
listText="$(ms "$B" '^BM_ListHundredThousandFiltered/text:1/.*_mean$')"
listMax="$(larger "$listType" "$listText")"
pairsQt="$(ms "$B" '^BM_ExactPairs/tubes:1000/curves:0/.*_mean$')"
pairsCurves="$(ms "$B" '^BM_ExactPairs/tubes:1000/curves:1/.*_mean$')"
pairsMax="$(larger "$pairsQt" "$pairsCurves")"
pairsRatio="$(value "$B" '^BM_ExactPairs/tubes:1000/curves:0/.*_mean$' ratio)"
pairs2000="$(ms "$B" '^BM_ExactPairs/tubes:2000/curves:0/.*_mean$')"
# Reports: a one-tube data sheet in the process and as a fresh `kathrix
# report` (ms, and the sheet's kB), the certificates of a 50-set match (ms).
P="$out/bench_report.json"
sheet="$(ms "$P" '^BM_OneTubeReport/.*_mean$')"
sheetMax="$(ms "$P" '^BM_OneTubeReport/.*_max$')"
sheetKb="$(value "$P" '^BM_OneTubeReport/.*_max$' kB)"
sheetCmd="$(ms "$P" '^BM_OneTubeReportCommand/.*_mean$')"
sheetCmdMax="$(ms "$P" '^BM_OneTubeReportCommand/.*_max$')"
sets="$(ms "$P" '^BM_FiftySetMatchReport/.*_mean$')"
setsMax="$(ms "$P" '^BM_FiftySetMatchReport/.*_max$')"
# Start-up to the first picture (s), peak memory (MB).
startup="$(scale "$(ms "$S" '^BM_StartupToFirstPicture/.*_mean$')" 0.001)"
startupMax="$(scale "$(ms "$S" '^BM_StartupToFirstPicture/.*_max$')" 0.001)"
peak="$(value "$S" '^BM_StartupToFirstPicture/.*_max$' peak_mb)"

rows=(
  "Run of 101 points / fastest host, communications window shown|$(fmt "$(runRatio WindowsComShown)" 3) ($(fmt "$(runPoint WindowsComShown)" 1) ms / $(fmt "$hostPoint" 1) ms a point)|<= 1.02|$(meets "$(runRatio WindowsComShown)" "<=" 1.02)"
  "CPU share of the run, communications window shown|$(fmt "$(runCpu WindowsComShown)" 2) % (fastest host $(fmt "$hostCpu" 2) %)|<= 2 %|$(meets "$(runCpu WindowsComShown)" "<=" 2)"
  "Run of 101 points / fastest host, communications window hidden|$(fmt "$(runRatio WindowsComHidden)" 3) ($(fmt "$(runPoint WindowsComHidden)" 1) ms a point)|<= 1.01|$(meets "$(runRatio WindowsComHidden)" "<=" 1.01)"
  "CPU share of the run, communications window hidden|$(fmt "$(runCpu WindowsComHidden)" 2) %|<= 1 %|$(meets "$(runCpu WindowsComHidden)" "<=" 1)"
  "Run of 101 points / fastest host, batch (no windows)|$(fmt "$(runRatio Batch)" 3) ($(fmt "$(runPoint Batch)" 1) ms a point; CPU $(fmt "$(runCpu Batch)" 2) %)|<= 1.01|$(meets "$(runRatio Batch)" "<=" 1.01)"
  "Own CPU per point without the line (shown / hidden / batch)|$(fmt "$(ownWork WindowsComShown)" 3) / $(fmt "$(ownWork WindowsComHidden)" 3) / $(fmt "$(ownWork Batch)" 3) ms|-|-"
  "Time per measure point / 9600-baud wire time (windows)|$(fmt "$ratioWin" 3) ($(fmt "$pointWin" 1) ms / $(fmt "$wireMs" 2) ms)|<= 1.02|$(meets "$ratioWin" "<=" 1.02)"
  "Time per measure point / 9600-baud wire time (link alone)|$(fmt "$ratioPty" 3) ($(fmt "$pointPty" 1) ms)|<= 1.02|$(meets "$ratioPty" "<=" 1.02)"
  "CPU per point, share of wall time (windows)|$(fmt "$cpuPctWin" 2) % ($(fmt "$cpuMsWin" 3) ms)|< 2 %|$(meets "$cpuPctWin" "<" 2)"
  "CPU per point, share of wall time (link alone)|$(fmt "$cpuPctPty" 2) % ($(fmt "$cpuMsPty" 3) ms)|< 2 %|$(meets "$cpuPctPty" "<" 2)"
  "Full redraw, 1000 measured + 1000 stored + 10 fitted (QImage)|$(fmt "$redraw" 2) ms (drawing logic alone $(fmt "$redrawLogic" 2) ms)|< 5 ms|$(meets "$redraw" "<" 5)"
  "Fitting, 10 curves x 101 points, degree 25|$(fmt "$fit" 3) ms (slowest $(fmt "$fitMax" 3) ms)|< 1 ms|$(meets "$fit" "<" 1)"
  "Tube-model fit, 10 curves x 31 points|triode $(fmt "$modelTriode" 2) ms, pentode $(fmt "$modelPentode" 2) ms (slowest $(fmt "$modelMax" 2) ms)|<= 100 ms|$(meets "$modelMax" "<=" 100)"
  "Tube library: listing 10,000 records (SQLite file)|$(fmt "$libList" 1) ms|<= 100 ms|$(meets "$libList" "<=" 100)"
  "Tube library: quads among 200 tubes|by quick test $(fmt "$quadsQt" 0) ms, by curves $(fmt "$quadsCurves" 0) ms, spread $(fmt "$quadsSpread" 0) ms|<= 1000 ms|$(meets "$(larger "$quadsMax" "$quadsSpread")" "<=" 1000)"
  "Tube library: listing 100,000 records through a filter|by type $(fmt "$listType" 1) ms, by text $(fmt "$listText" 1) ms|<= 100 ms|$(meets "$listMax" "<=" 100)"
  "Tube library: exact pairs among 1,000 tubes|by quick test $(fmt "$pairsQt" 0) ms ($(fmt "$pairsRatio" 1) x its differences), by curves $(fmt "$pairsCurves" 0) ms; 2,000 tubes $(fmt "$pairs2000" 0) ms|<= 1000 ms|$(meets "$pairsMax" "<=" 1000)"
  "Report: one tube's data sheet (PDF in memory)|$(fmt "$sheet" 1) ms (slowest $(fmt "$sheetMax" 1) ms)|<= 300 ms|$(meets "$sheetMax" "<=" 300)"
  "Report: kathrix report ID, a fresh process|$(fmt "$sheetCmd" 1) ms (slowest $(fmt "$sheetCmdMax" 1) ms)|<= 300 ms|$(meets "$sheetCmdMax" "<=" 300)"
  "Report: one tube's data sheet, size|$(fmt "$sheetKb" 1) kB|< 200 kB|$(meets "$sheetKb" "<" 200)"
  "Report: certificates of a 50-set match (quads, curves)|$(fmt "$sets" 0) ms (slowest $(fmt "$setsMax" 0) ms)|<= 3000 ms|$(meets "$setsMax" "<=" 3000)"
  "Start-up to the first drawn picture|$(fmt "$startup" 3) s (slowest $(fmt "$startupMax" 3) s)|< 0.5 s|$(meets "$startup" "<" 0.5)"
  "Peak memory of the program (to its first picture)|$(fmt "$peak" 1) MB|< 120 MB|$(meets "$peak" "<" 120)"
)

printf '%-62s %-44s %-9s %s\n' "Figure" "Measured" "Target" "Met"
printf '%-62s %-44s %-9s %s\n' "------" "--------" "------" "---"
for r in "${rows[@]}"; do
  IFS='|' read -r a b c d <<<"$r"
  printf '%-62s %-44s %-9s %s\n' "$a" "$b" "$c" "$d"
done

if [ -n "$markdown" ]; then
  {
    echo "# Benchmark results"
    echo
    echo "Written by \`scripts/bench.sh --markdown bench/RESULTS.md\` on $(date -u +%Y-%m-%d)."
    echo "Machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)," \
      "$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo); commit $(git -C "$root" rev-parse --short HEAD)."
    echo
    echo "| Figure | Measured | Target | Met |"
    echo "| --- | --- | --- | --- |"
    for r in "${rows[@]}"; do
      IFS='|' read -r a b c d <<<"$r"
      echo "| $a | $b | $c | $d |"
    done
    cat <<'EOF_NOTES'

Where each figure comes from (Google Benchmark programs in `bench/`, JSON in `build/bench/results/`):

- Reports: `bench_report`. One data sheet of a 12AX7 family (three curves of 31 points measured on the
  simulated instrument, its Koren model fitted), made whole in memory as A4 PDF (header, vector plot,
  model, set-up, calibration and notes); the same record as `kathrix report ID --library DB --pdf FILE` in
  a new process each time (start-up, the library, the fonts, the file written); and the certificates of
  50 quads of such curve records, a page and an overlaid plot of four tubes each.
- Tube library: `bench_library`. Listing: one listing (every record's type, label, date, kind and key
  figures) of an SQLite library of 10,000 quick-test records kept in one transaction. Quads: the
  differences of 200 tubes of one type (nine groups of emission 5 % apart, each tube within 1 % of its
  group) and the quads heuristic at a 5 % tolerance, by the quick tests' Ia and gm and by the RMS
  difference of five curves of 21 points.
- Run of 101 points: `bench_window`, one curve of 101 points started with the main window's start button
  (heater already on) against `kathrix-sim --baud 9600` on a pseudo-terminal, through the real windows
  (offscreen) with the communications window shown or hidden, and without windows as a batch run measures.
  Each run is followed by the fastest possible host, written into the benchmark: it sends the same commands
  (taken from the simulator's log) with a blocking write and read per character and reads each reply, nothing
  else. The ratio is the median run over the fastest host run of the benchmark (three runs each,
  `KATHRIX_BENCH_RUNS` to change). CPU share: the program's process CPU time over the run's wall time; the
  fastest host's own share (the terminal's system calls) is shown beside it as the floor on this machine.
- The program's own CPU per point: the same three set-ups against the simulated instrument inside the
  process, unpaced (no terminal, no waiting), the median of 21 runs: what the program's code costs,
  apart from the system calls of the line, and far steadier from one sitting to the next than the shares.

- Measure point: `bench_link`, the measure command (18 characters, each echoed) and its 38-character
  reply against `kathrix-sim --baud 9600` on a pseudo-terminal, through the program's real serial port; the
  median point over the wire-time limit of 74 character times (77.08 ms). "Link alone" is the serial code
  without windows; "windows" is the same inside the program's windows (offscreen), with the communications
  window shown, as the program runs it.
- CPU per point: the program's process CPU time over the wall time of the same points (the simulator is
  another process and not counted).
- Full redraw: `bench_redraw`, one `DrawPicture` of ten curves of 100 points measured, their stored copy and
  the fitted curves, on the real QImage canvas (the slower of its two scenes); the drawing logic alone is the
  same on a recording canvas.
- Fitting: `bench_fit`, ten curves of 101 points fitted at degree 25, as one redraw with a fitted quantity does.
- Tube-model fit: `bench_model`, Koren's triode and pentode fitted (bounded Levenberg-Marquardt) to ten
  curves of 31 points that follow the model with a fixed reading error of up to 0.5 %; the slowest of 15
  fits of either against the target.
- Start-up and peak memory: `bench_startup`, a fresh process that does what `kathrix` does at start (Qt, the
  windows, start-up with its calibration file, show) and stops after the graph's first paint, offscreen;
  the time from the fork to that paint, and the child's peak resident memory (getrusage), largest of ten.
EOF_NOTES
  } >"$markdown"
  echo "table written to $markdown" >&2
fi
