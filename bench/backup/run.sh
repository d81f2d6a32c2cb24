#!/usr/bin/env bash
# Backup of a generated tree (20,000 files in 2,000 folders, about 500 MB by
# default), first run and unchanged second run, beside cp -a and rsync -a on the
# same tree. The page cache is warm for every contender (the tree is read once
# before timing); each copy then goes to disk with sync, as the backup itself
# flushes its destination before it reports a task done.
#   bench/backup/run.sh
#   FOLDERS=200 FILES=2000 SIZE_KB=25 bench/backup/run.sh    # a smaller tree
#   BUILD=build-mine bench/backup/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

BUILD=${BUILD:-build-backup-bench}
FOLDERS=${FOLDERS:-2000}
FILES=${FILES:-20000}
SIZE_KB=${SIZE_KB:-25}     # average file size
WORK=${WORK:-$(mktemp -d /tmp/corvane-bench-backup.XXXXXX)}

if [ ! -x "$BUILD/bin/bench_backup" ]; then
    cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DCORVANE_BENCH=ON -DCORVANE_TESTS=OFF >/dev/null
    cmake --build "$BUILD" -j"$(nproc)" --target bench_backup >/dev/null
fi
command -v rsync >/dev/null || { echo "rsync is missing (apt-get install rsync)" >&2; exit 1; }

SRC="$WORK/src"
if [ ! -d "$SRC" ]; then
    echo "generating $FILES files in $FOLDERS folders under $SRC"
    python3 - "$SRC" "$FOLDERS" "$FILES" "$SIZE_KB" <<'PY'
import os, random, sys
root, folders, files, size_kb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
rnd = random.Random(42)
tops = max(1, folders // 100)
dirs = []
for t in range(tops):
    dirs.append(os.path.join(root, f"dossier{t:02d}"))
for i in range(folders - tops):
    dirs.append(os.path.join(dirs[i % tops], f"sous{i:04d}"))
for d in dirs:
    os.makedirs(d, exist_ok=True)
for i in range(files):
    d = dirs[i % len(dirs)]
    name = f".cache{i}" if i % 50 == 0 else f"fichier{i:05d}.dat"
    n = rnd.randint(1, 2 * size_kb * 1024 - 1)
    with open(os.path.join(d, name), "wb") as f:
        f.write(rnd.randbytes(n))
PY
fi
du -sh "$SRC" | sed 's/^/tree: /'
find "$SRC" -type f | wc -l | sed 's/^/files: /'
find "$SRC" -mindepth 1 -type d | wc -l | sed 's/^/folders: /'
cat $(find "$SRC" -type f) >/dev/null 2>&1 || true   # warm cache for everyone
sync

RUNS=${RUNS:-3}
RESULTS="$WORK/results"
: >"$RESULTS"
timed() {  # label, command...   (every copy ends on disk: sync after each)
    local t0 t1
    t0=$(date +%s%N)
    "${@:2}" >"$WORK/last.log" 2>&1 || { echo "$1 failed:"; cat "$WORK/last.log"; }
    sync
    t1=$(date +%s%N)
    awk -v l="$1" -v a="$t0" -v b="$t1" 'BEGIN { printf "%s\t%.3f\n", l, (b - a) / 1e9 }' >>"$RESULTS"
}
export CORVANE_HOME="$WORK/home"
mkdir -p "$CORVANE_HOME"

for round in $(seq 1 "$RUNS"); do
    rm -rf "$WORK"/dst-*
    mkdir -p "$WORK/dst-engine" "$WORK/dst-window"
    t0=$(date +%s%N); cp -a "$SRC" "$WORK/dst-cp0"; t1=$(date +%s%N); sync
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%s\t%.3f\n", "1 cp -a (no sync)", (b - a) / 1e9 }' >>"$RESULTS"
    timed "2 cp -a (+ sync)"                 cp -a "$SRC" "$WORK/dst-cp"
    timed "3 rsync -a, first run"            rsync -a "$SRC/" "$WORK/dst-rsync/"
    timed "4 rsync -a, unchanged run"        rsync -a "$SRC/" "$WORK/dst-rsync/"
    timed "5 backup engine, first run"       "$BUILD/bin/bench_backup" engine "$SRC" "$WORK/dst-engine"
    timed "6 backup engine, unchanged run"   "$BUILD/bin/bench_backup" engine "$SRC" "$WORK/dst-engine"
    timed "7 backup window, first run"       "$BUILD/bin/bench_backup" window "$SRC" "$WORK/dst-window"
    timed "8 backup window, unchanged run"   "$BUILD/bin/bench_backup" window "$SRC" "$WORK/dst-window"
    echo "round $round done"
done

echo "best and median of $RUNS rounds (seconds):"
sort -t$'\t' -k1,1 -k2,2n "$RESULTS" | awk -F'\t' '
    { v[$1] = v[$1] " " $2; n[$1]++ }
    END { for (k in v) { split(substr(v[k], 2), a, " "); printf "%s\tbest %7.2f   median %7.2f\n", k, a[1], a[int((n[k] + 1) / 2)] } }' |
    sort | awk -F'\t' '{ printf "%-32s %s\n", substr($1, 3), $2 }'

if diff -r "$SRC" "$WORK/dst-engine" >/dev/null && diff -r "$SRC" "$WORK/dst-window" >/dev/null; then
    echo "destinations identical to the source"
else
    echo "DESTINATIONS DIFFER FROM THE SOURCE"
fi
[ -n "${KEEP:-}" ] || rm -rf "$WORK"
