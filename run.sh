#!/usr/bin/env bash
# Installs what is missing, builds ChanForge and starts the editor on the
# bundled template (the compiled "script.ini" lies beside the executable).
# Any arguments are passed on: ./run.sh samples/europe.sdx opens that file.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh
build=${CHANFORGE_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)"
if [ -x "$build/bin/chanforge" ]; then
    exec "$build/bin/chanforge" "$@"
fi
echo "The editor is not built yet; showing the bundled template's layouts instead."
exec "$build/bin/chanforge-cli" schema
