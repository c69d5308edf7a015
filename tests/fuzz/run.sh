#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) and runs
# each of them, JOBS at a time (default 2), at the lowest CPU priority. Corpora
# grow in the build folder from seeds that the fixture builders write at each run;
# a crash, leak or failed invariant leaves its input under BUILD/artifacts/TARGET/
# and makes the script fail.
#   tests/fuzz/run.sh SECONDS [TARGET...]   explores for SECONDS seconds per target
#                                           with a random seed
#   tests/fuzz/run.sh --fixed [TARGET...]   replays a fixed sequence per target
#                                           (seed 1, the number of inputs below)
# The fixed form is what CI runs: the same seed, start and count each time, so
# that CI repeats much the same inputs rather than new ones on every run
# (sanitizer addresses and timing still let two runs drift apart a little);
# exploring finds new faults, and each one found becomes a test. Exploring goes
# on from the corpus the last run left in the build folder. A failure prints its
# input in base64, so that a finding can be reproduced from the log alone.
# Environment: CHANFORGE_FUZZ_BUILD_DIR (default build-fuzz in the source tree), JOBS.
set -uo pipefail

usage="usage: run.sh SECONDS|--fixed [TARGET...]"
mode=${1:?$usage}
shift
if [ "$mode" = --fixed ]; then
    seconds=
elif [[ "$mode" =~ ^[0-9]+$ ]]; then
    seconds=$mode
else
    echo "$usage" >&2
    exit 2
fi
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=${CHANFORGE_FUZZ_BUILD_DIR:-$source_dir/build-fuzz}
jobs=${JOBS:-2}

all_targets=(template_text load_schema default_database flash_image chunk_walk text_import
             satcodex_import lamedb4 lamedb5 bouquet satellites_xml
             receive_packet chunk_table legacy_version name_decode name_encode csv)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")

# Longest input each target takes: whole files for the readers, a pseudo-terminal's
# worth for the serial ones, a name field's worth for the codec.
declare -A max_len=(
    [template_text]=65536 [load_schema]=65536 [default_database]=70000
    [flash_image]=262145 [chunk_walk]=300000 [text_import]=16384 [satcodex_import]=16385
    [lamedb4]=16385 [lamedb5]=16385 [bouquet]=8193 [satellites_xml]=16384
    [receive_packet]=4000 [chunk_table]=4096 [legacy_version]=4000
    [name_decode]=64 [name_encode]=256 [csv]=16384)

# Inputs each target runs in the fixed form: about half a minute each on a
# two-core machine.
declare -A fixed_runs=(
    [template_text]=60000 [load_schema]=900000 [default_database]=35000
    [flash_image]=20000 [chunk_walk]=250000 [text_import]=7000 [satcodex_import]=5000
    [lamedb4]=9000 [lamedb5]=7500 [bouquet]=4500 [satellites_xml]=12000
    [receive_packet]=6000 [chunk_table]=3500000 [legacy_version]=17000
    [name_decode]=900000 [name_encode]=400000 [csv]=8000)

if ! command -v clang++-14 >/dev/null || ! ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    bash "$source_dir/scripts/deps.sh" clang-14 libclang-rt-14-dev || exit 1
fi

cmake -S "$source_dir" -B "$build" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHANFORGE_FUZZ=ON -DCHANFORGE_BUILD_UI=OFF \
    -DCHANFORGE_BUILD_TESTS=OFF -DCHANFORGE_BUILD_BENCH=OFF >/dev/null || exit 1
nice -n 19 cmake --build "$build" -j"${jobs}" --target chanforge_fuzz || exit 1

rm -rf "$build/seeds"
"$build/bin/chanforge_fuzz_seeds" "$build/seeds" || exit 1

# Runs one target; its log is kept beside the corpus. The fixed form starts from
# the seeds alone, in a corpus of its own, so that what the last exploration left
# does not change the sequence.
run_target() {
    local name=$1
    local corpus="$build/corpus/$name" artifacts="$build/artifacts/$name/" limits
    if [ -z "$seconds" ]; then
        corpus="$build/corpus-fixed/$name"
        rm -rf "$corpus"
        limits=(-seed=1 -runs="${fixed_runs[$name]}")
    else
        limits=(-max_total_time="$seconds")
    fi
    mkdir -p "$corpus" "$artifacts"
    nice -n 19 "$build/bin/fuzz_$name" "$corpus" "$build/seeds/$name" "${limits[@]}" \
        -max_len="${max_len[$name]}" -timeout=20 \
        -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$artifacts" \
        >"$build/logs/$name.log" 2>&1
}

mkdir -p "$build/logs"
stamp="$build/logs/.started"
touch "$stamp"
declare -A pids=()
for name in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    run_target "$name" &
    pids[$name]=$!
done

failed=0
for name in "${targets[@]}"; do
    if wait "${pids[$name]}"; then status=ok; else status=FAILED; failed=1; fi
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$name.log" | grep -o '[0-9]*$')
    echo "fuzz_$name: $status, ${runs:-?} executions${seconds:+ in ${seconds}s} (log $build/logs/$name.log)"
    [ "$status" = ok ] && continue
    grep -m3 -E 'ERROR|invariant failed|runtime error' "$build/logs/$name.log"
    find "$build/artifacts/$name" -type f -newer "$stamp" | while read -r input; do
        echo "input $input ($(stat -c %s "$input") bytes), base64:"
        head -c 65536 "$input" | base64 -w 100
    done
done
exit $failed
