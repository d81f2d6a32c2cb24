#!/usr/bin/env bash
# Builds every libFuzzer target under fuzz/ with clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer on the whole build (every library the targets link),
# and runs each for the given number of seconds on a copy of its seeds.
#   fuzz/run.sh            # 30 seconds per target
#   fuzz/run.sh 600        # ten minutes per target
#   fuzz/run.sh 60 fuzz_backup_settings    # one target
# A target is a fuzz/<folder>/fuzz_<name>.cpp whose seeds are in fuzz/<folder>/corpus
# or fuzz/<folder>/seeds; a crash leaves its input in <build>/fuzz-artifacts/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-${FUZZ_SECONDS:-30}}
only=${2:-}
case "$seconds" in ''|*[!0-9]*) echo "usage: $0 [SECONDS] [TARGET]" >&2; exit 2 ;; esac

command -v clang++ >/dev/null || { echo "clang++ not found (apt-get install -y clang)" >&2; exit 1; }

targets=()
declare -A seeds
for src in "$here"/*/fuzz_*.cpp; do
    name=$(basename "$src" .cpp)
    [ -n "$only" ] && [ "$name" != "$only" ] && continue
    dir=$(dirname "$src")
    if [ -d "$dir/corpus" ]; then seeds[$name]="$dir/corpus"; else seeds[$name]="$dir/seeds"; fi
    targets+=("$name")
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz target${only:+ named $only}" >&2; exit 1; }

sanitizers="-fsanitize=address,undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
      -DCMAKE_CXX_COMPILER=clang++ -DCORVANE_FUZZ=ON \
      -DCMAKE_C_FLAGS="$sanitizers -fsanitize=fuzzer-no-link" \
      -DCMAKE_CXX_FLAGS="$sanitizers -fsanitize=fuzzer-no-link" \
      -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

mkdir -p "$build/fuzz-artifacts"
failed=()
for name in "${targets[@]}"; do
    work=$(mktemp -d)
    cp -r "${seeds[$name]}"/. "$work"/ 2>/dev/null || true
    echo "== $name: $seconds s"
    if ! ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
         QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 "$build/bin/$name" \
         -max_total_time="$seconds" -max_len=8192 -artifact_prefix="$build/fuzz-artifacts/$name-" "$work"; then
        failed+=("$name")
    fi
    rm -rf "$work"
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]} (inputs in $build/fuzz-artifacts/)" >&2
    exit 1
fi
echo "every target ran $seconds s without a fault: ${targets[*]}"
