#!/usr/bin/env bash
# Configures and builds with every core; the programs land in build/bin/.
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=()
# Rebuilds of the same sources (other work trees, CI reruns) come from the compiler cache.
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
cmake --build build -j"$(nproc)"
