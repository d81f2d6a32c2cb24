#!/usr/bin/env bash
# Builds the libFuzzer target of the RTF reader with clang and runs it for
# FUZZ_SECONDS (30 by default) on a copy of its seed corpus.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$(dirname "$here")")
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-30}

command -v clang++ >/dev/null || { echo "clang++ not found (apt-get install -y clang)" >&2; exit 1; }
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
      -DCMAKE_CXX_COMPILER=clang++ -DCORVANE_FUZZ=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_rtf_reader

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here"/corpus/* "$work"/
mkdir -p "$build/fuzz-artifacts"
ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen "$build/bin/fuzz_rtf_reader" \
    -max_total_time="$seconds" -max_len=65536 -artifact_prefix="$build/fuzz-artifacts/" "$work"
