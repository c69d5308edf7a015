#!/usr/bin/env bash
# Installs what is missing, builds ChanForge and starts the editor on the
# bundled template (the compiled "script.ini" lies beside the executable).
# Any arguments are passed on: ./run.sh samples/europe.sdx opens that file.
# Only the programs are built here; ./test.sh builds the tests and benchmarks.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh
build=${CHANFORGE_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
targets=(chanforge-cli chanforge-stbsim chanforge_script)
if grep -q '^CHANFORGE_BUILD_UI:BOOL=ON' "$build/CMakeCache.txt"; then
    targets+=(chanforge)
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
if [ -x "$build/bin/chanforge" ]; then
    exec "$build/bin/chanforge" "$@"
fi
echo "The editor is not built yet; showing the bundled template's layouts instead."
exec "$build/bin/chanforge-cli" schema
