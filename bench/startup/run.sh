#!/usr/bin/env bash
# Start-up figures of Corvane, measured from outside on a real X display: the
# time from launch to the tray icon shown in a notification area, beside a bare
# Qt program that shows one tray icon (the floor), and resident memory once idle.
# The script starts its own Xvfb and notification area (trayer), with no window
# manager; each run of Corvane uses fresh program and settings folders.
#   bench/startup/run.sh                  # 7 runs of each, on display :28
#   RUNS=11 BENCH_DISPLAY=:41 CORVANE_BIN=/path/to/corvane bench/startup/run.sh
# Needs: xvfb, trayer, and the build with -DCORVANE_BENCH=ON (tray_watch, bare_tray).
# A figure that could not be measured is said on its own line and fails the run.
set -euo pipefail
cd "$(dirname "$0")/../.."

BIN=${CORVANE_BIN:-build/bin/corvane}
WATCH=${TRAY_WATCH:-build/bin/tray_watch}
BARE=${BARE_TRAY:-build/bin/bare_tray}
RUNS=${RUNS:-7}
IDLE_SECONDS=${IDLE_SECONDS:-3}
DISPLAY_NUM=${BENCH_DISPLAY:-:28}
for f in "$BIN" "$WATCH" "$BARE"; do
    [ -x "$f" ] || { echo "no program at $f (build with -DCORVANE_BENCH=ON first)" >&2; exit 1; }
done
for tool in Xvfb trayer; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install xvfb trayer)" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$DISPLAY_NUM" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$DISPLAY_NUM
for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
trayer --edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 24 >"$work/trayer.log" 2>&1 &
pids+=($!)
# The notification area is ready once it owns its selection: a bare icon docks.
ready=""
for _ in $(seq 1 40); do
    if "$WATCH" "$BARE" >"$work/out" 2>"$work/w.err"; then
        kill "$(awk '/^pid/{print $2}' "$work/w.err")" 2>/dev/null || true
        ready=1
        break
    fi
    sleep 0.25
done
[ -n "$ready" ] || { echo "the notification area did not start" >&2; exit 1; }
unset QT_QPA_PLATFORM

# One run: the program launched by tray_watch; the ms to the icon are left in
# $work/out, the program's pid in $work/pid. (No command substitution: its
# subshell would run the cleanup trap.)
watch_once() {
    "$WATCH" "$@" >"$work/out" 2>"$work/w.err" || { cat "$work/w.err" >&2; return 1; }
    awk '/^pid/{print $2}' "$work/w.err" >"$work/pid"
}
not_measured() {  # figure, why: the run stops there
    echo "  NOT MEASURED: $1: $2"
    echo "FAILED: $1 not measured"
    exit 1
}

bare=()
icons=()
rss=()
for run in $(seq 1 "$RUNS"); do
    # The floor and the program alternate, so that both meet the same machine.
    watch_once "$BARE" || not_measured "run $run, the bare Qt tray's icon (the floor)" "$(cat "$work/w.err")"
    b=$(cat "$work/out")
    kill "$(cat "$work/pid")" 2>/dev/null || true
    sleep 0.3

    home="$work/run$run"
    mkdir -p "$home/home" "$home/config" "$home/runtime"
    chmod 700 "$home/runtime"
    # Today's update check counted as done: offline, the updater it starts would
    # wait on its box beside the program being measured.
    printf '%s\r\n' "$(date +%m-%d-%Y)" >"$home/home/LastDateCheckUpdate.txt"
    CORVANE_HOME="$home/home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
        HOME="$home" watch_once "$BIN" || not_measured "run $run, Corvane's icon" "$(cat "$work/w.err")"
    c=$(cat "$work/out")
    pid=$(cat "$work/pid")
    # Resident memory once the start-up (agenda load at 2 s included) is over.
    sleep "$IDLE_SECONDS"
    rss_kb=$(awk '/^VmRSS:/{print $2}' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$rss_kb" ] || not_measured "run $run, Corvane's memory once idle" "the program had ended"
    kill "$pid" 2>/dev/null || true
    sleep 0.3

    bare+=("$b"); icons+=("$c"); rss+=("$rss_kb")
    printf 'run %d: bare Qt tray %6.1f ms, Corvane %6.1f ms to the icon shown, VmRSS %6.1f MB\n' \
        "$run" "$b" "$c" "$(awk -v k="$rss_kb" 'BEGIN{print k/1024}')"
done

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }
m_bare=$(median "${bare[@]}")
m_icon=$(median "${icons[@]}")
m_rss=$(median "${rss[@]}")
printf 'median: Corvane %.1f ms to the icon, bare Qt tray (floor) %.1f ms, x%.2f  [aim: < x1.3]\n' \
    "$m_icon" "$m_bare" "$(awk -v a="$m_icon" -v b="$m_bare" 'BEGIN{print a/b}')"
printf 'median: VmRSS %.1f MB once idle  [aim: < 60 MB]\n' "$(awk -v k="$m_rss" 'BEGIN{print k/1024}')"
