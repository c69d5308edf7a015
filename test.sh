#!/usr/bin/env bash
# Installs what is missing, builds ChanForge with its tests, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh
build=${CHANFORGE_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
