#!/usr/bin/env bash
# Backup of two generated trees, first run and unchanged re-run, through the copy
# engine and through the backup window, each figure printed beside its floor:
# rsync -a doing the same work on the same tree (and cp -a for a first copy).
#   tree "bench":  20,000 files in 2,000 folders (about 500 MB by default)
#   tree "wide":   one folder holding 5,000 files and 500 subfolders
# The aim for an unchanged re-run is within 2 times rsync -a.
# The page cache is warm for every contender (each tree is read once before
# timing); each copy then goes to disk with sync, as the backup itself flushes
# its destination before it reports a task done.
#   bench/backup/run.sh
#   FOLDERS=200 FILES=2000 SIZE_KB=25 WIDE_FILES=1000 WIDE_FOLDERS=100 bench/backup/run.sh
#   BUILD=build-mine RUNS=5 bench/backup/run.sh
# A figure that could not be measured (a copy that failed, a destination that
# differs from its source) is said on its own line and fails the run.
set -euo pipefail
cd "$(dirname "$0")/../.."

BUILD=${BUILD:-build-backup-bench}
FOLDERS=${FOLDERS:-2000}
FILES=${FILES:-20000}
SIZE_KB=${SIZE_KB:-25}          # average file size of the "bench" tree
WIDE_FILES=${WIDE_FILES:-5000}
WIDE_FOLDERS=${WIDE_FOLDERS:-500}
RUNS=${RUNS:-3}
WORK=${WORK:-$(mktemp -d /tmp/corvane-bench-backup.XXXXXX)}

if [ ! -x "$BUILD/bin/bench_backup" ]; then
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DCORVANE_BENCH=ON -DCORVANE_TESTS=OFF "${launcher[@]}" >/dev/null
    cmake --build "$BUILD" -j"$(nproc)" --target bench_backup >/dev/null
fi
command -v rsync >/dev/null || { echo "rsync is missing (scripts/deps.sh installs it)" >&2; exit 1; }

generate() {  # root, kind
    python3 - "$1" "$2" "$FOLDERS" "$FILES" "$SIZE_KB" "$WIDE_FILES" "$WIDE_FOLDERS" <<'PY'
import os, random, sys
root, kind = sys.argv[1], sys.argv[2]
folders, files, size_kb, wide_files, wide_folders = map(int, sys.argv[3:])
rnd = random.Random(42)
def write(path, n):
    with open(path, "wb") as f:
        f.write(rnd.randbytes(n))
if kind == "bench":
    tops = max(1, folders // 100)
    dirs = [os.path.join(root, f"dossier{t:02d}") for t in range(tops)]
    for i in range(folders - tops):
        dirs.append(os.path.join(dirs[i % tops], f"sous{i:04d}"))
    for d in dirs:
        os.makedirs(d, exist_ok=True)
    for i in range(files):
        name = f".cache{i}" if i % 50 == 0 else f"fichier{i:05d}.dat"
        write(os.path.join(dirs[i % len(dirs)], name), rnd.randint(1, 2 * size_kb * 1024 - 1))
else:
    os.makedirs(root, exist_ok=True)
    for i in range(wide_folders):
        d = os.path.join(root, f"sous{i:04d}")
        os.makedirs(d)
        write(os.path.join(d, "note.txt"), 100)
    for i in range(wide_files):
        write(os.path.join(root, f"fichier{i:05d}.txt"), rnd.randint(1, 4096))
PY
}

RESULTS="$WORK/results"
: >"$RESULTS"
missing=()
not_measured() {  # figure, why
    echo "  NOT MEASURED: $1: $2"
    missing+=("$1")
}
timed() {  # label, command...   (every copy ends on disk: sync after each)
    local t0 t1
    t0=$(date +%s%N)
    if ! "${@:2}" >"$WORK/last.log" 2>&1; then
        not_measured "$1" "the command failed:"
        sed 's/^/    /' "$WORK/last.log"
    fi
    sync
    t1=$(date +%s%N)
    awk -v l="$1" -v a="$t0" -v b="$t1" 'BEGIN { printf "%s\t%.3f\n", l, (b - a) / 1e9 }' >>"$RESULTS"
}
export CORVANE_HOME="$WORK/home"
mkdir -p "$CORVANE_HOME"

for tree in bench wide; do
    SRC="$WORK/src-$tree"
    [ -d "$SRC" ] || generate "$SRC" "$tree"
    echo "tree $tree: $(find "$SRC" -type f | wc -l) files, $(find "$SRC" -mindepth 1 -type d | wc -l) folders, $(du -sh "$SRC" | cut -f1)"
    find "$SRC" -type f -exec cat {} + >/dev/null 2>&1 || true   # warm cache for everyone
    sync
    for round in $(seq 1 "$RUNS"); do
        rm -rf "$WORK"/dst-*
        mkdir -p "$WORK/dst-engine" "$WORK/dst-window"
        timed "$tree a cp -a, first copy"              cp -a "$SRC" "$WORK/dst-cp"
        timed "$tree b rsync -a, first run"            rsync -a "$SRC/" "$WORK/dst-rsync/"
        timed "$tree c rsync -a, unchanged run"        rsync -a "$SRC/" "$WORK/dst-rsync/"
        timed "$tree d backup engine, first run"       "$BUILD/bin/bench_backup" engine "$SRC" "$WORK/dst-engine"
        timed "$tree e backup engine, unchanged run"   "$BUILD/bin/bench_backup" engine "$SRC" "$WORK/dst-engine"
        timed "$tree f backup window, first run"       "$BUILD/bin/bench_backup" window "$SRC" "$WORK/dst-window"
        timed "$tree g backup window, unchanged run"   "$BUILD/bin/bench_backup" window "$SRC" "$WORK/dst-window"
    done
    if diff -r "$SRC" "$WORK/dst-engine" >/dev/null && diff -r "$SRC" "$WORK/dst-window" >/dev/null; then
        echo "tree $tree: destinations identical to the source"
    else
        not_measured "tree $tree, backups" "their destinations differ from the source"
    fi
done

echo
echo "median of $RUNS rounds, seconds, each beside its floor (aim for an unchanged run: within 2x rsync -a)"
sort -t$'\t' -k1,1 -k2,2n "$RESULTS" | awk -F'\t' '
    { v[$1] = v[$1] " " $2; n[$1]++ }
    END { for (k in v) { split(substr(v[k], 2), a, " "); printf "%s\t%s\n", k, a[int((n[k] + 1) / 2)] } }' |
    sort | awk -F'\t' '
    { split($1, p, " "); tree = p[1]; key = p[2]; label = substr($1, length(tree) + length(key) + 3); t[tree, key] = $2; l[tree, key] = label; trees[tree] = 1 }
    END {
        for (tree in trees) {
            printf "tree %s\n", tree
            printf "  %-28s %8.3f\n", l[tree, "a"], t[tree, "a"]
            printf "  %-28s %8.3f\n", l[tree, "b"], t[tree, "b"]
            printf "  %-28s %8.3f\n", l[tree, "c"], t[tree, "c"]
            printf "  %-28s %8.3f   floor rsync first run %7.3f   ratio %5.2f\n", l[tree, "d"], t[tree, "d"], t[tree, "b"], t[tree, "d"] / t[tree, "b"]
            printf "  %-28s %8.3f   floor rsync unchanged %7.3f   ratio %5.2f %s\n", l[tree, "e"], t[tree, "e"], t[tree, "c"], t[tree, "e"] / t[tree, "c"], (t[tree, "e"] <= 2 * t[tree, "c"] ? "(aim met)" : "(AIM MISSED)")
            printf "  %-28s %8.3f   floor rsync first run %7.3f   ratio %5.2f\n", l[tree, "f"], t[tree, "f"], t[tree, "b"], t[tree, "f"] / t[tree, "b"]
            printf "  %-28s %8.3f   floor rsync unchanged %7.3f   ratio %5.2f %s\n", l[tree, "g"], t[tree, "g"], t[tree, "c"], t[tree, "g"] / t[tree, "c"], (t[tree, "g"] <= 2 * t[tree, "c"] ? "(aim met)" : "(AIM MISSED)")
        }
    }'
[ -n "${KEEP:-}" ] || rm -rf "$WORK"
if [ "${#missing[@]}" -gt 0 ]; then
    printf 'FAILED: %d figure(s) not measured:' "${#missing[@]}"
    printf ' %s;' "${missing[@]}"
    echo
    exit 1
fi
