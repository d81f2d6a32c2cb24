#!/usr/bin/env bash
# Start-up figures of Corvane: time from launch to the tray icon being added,
# and resident memory once idle. Each run uses a fresh program folder and a
# fresh settings folder, headless (offscreen).
#   bench/startup/run.sh            # 5 runs of build/bin/corvane
#   RUNS=10 CORVANE_BIN=/path/to/corvane bench/startup/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

BIN=${CORVANE_BIN:-build/bin/corvane}
RUNS=${RUNS:-5}
IDLE_SECONDS=${IDLE_SECONDS:-3}
[ -x "$BIN" ] || { echo "no program at $BIN (build it first)" >&2; exit 1; }

icons=()
wall=()
rss=()
for run in $(seq 1 "$RUNS"); do
    work=$(mktemp -d)
    mkdir -p "$work/home" "$work/config" "$work/runtime"
    chmod 700 "$work/runtime"
    t0=$(date +%s%N)
    CORVANE_HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
        QT_QPA_PLATFORM=offscreen CORVANE_TRACE_STARTUP=1 \
        "$BIN" 2>"$work/stderr" &
    pid=$!

    # Wait (up to 10 s) for the program's own trace line.
    seen=""
    for _ in $(seq 1 2000); do
        if grep -q '^icon-added ' "$work/stderr" 2>/dev/null; then
            seen=$(date +%s%N)
            break
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.005
    done
    if [ -z "$seen" ]; then
        echo "run $run: the icon was never added" >&2
        cat "$work/stderr" >&2
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        rm -rf "$work"
        exit 1
    fi
    icon_ms=$(grep -m1 '^icon-added ' "$work/stderr" | awk '{print $2}')
    wall_ms=$(( (seen - t0) / 1000000 ))

    # Resident memory once the start-up (agenda load at 2 s included) is over.
    elapsed=$(( ($(date +%s%N) - t0) / 1000000 ))
    rest=$(( IDLE_SECONDS * 1000 - elapsed ))
    [ "$rest" -gt 0 ] && sleep "$(awk -v ms="$rest" 'BEGIN{printf "%.3f", ms/1000}')"
    rss_kb=$(awk '/^VmRSS:/{print $2}' "/proc/$pid/status")

    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$work"

    icons+=("$icon_ms"); wall+=("$wall_ms"); rss+=("$rss_kb")
    printf 'run %d: icon added %4d ms after process start (%4d ms seen from launch), VmRSS %6.1f MB\n' \
        "$run" "$icon_ms" "$wall_ms" "$(awk -v k="$rss_kb" 'BEGIN{print k/1024}')"
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }
m_icon=$(median "${icons[@]}")
m_wall=$(median "${wall[@]}")
m_rss=$(median "${rss[@]}")
printf 'median: icon added %d ms (seen %d ms), VmRSS %.1f MB  [aims: < 300 ms, < 60 MB]\n' \
    "$m_icon" "$m_wall" "$(awk -v k="$m_rss" 'BEGIN{print k/1024}')"
