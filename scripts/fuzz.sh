#!/bin/bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each for SECONDS
# (default 60) on a copy of the seed corpus. A crash leaves its input in build/fuzz/ and fails.
# A longer campaign: bash scripts/fuzz.sh 1800
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVIDORAMA_FUZZ=ON -DVIDORAMA_BUILD_TESTS=OFF -DVIDORAMA_BUILD_BENCH=OFF >/dev/null
cmake --build build/fuzz --target fuzz_dat fuzz_asc fuzz_frame fuzz_import fuzz_gltf
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export LSAN_OPTIONS=suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0
status=0
for target in dat asc frame import gltf; do
    work=build/fuzz/corpus-$target
    mkdir -p "$work"
    cp -n fuzz/corpus/$target/* "$work"/ 2>/dev/null || true
    echo "== fuzz_$target for ${seconds}s"
    if ! (cd build/fuzz && ./fuzz/fuzz_$target -max_total_time="$seconds" -max_len=65536 \
            -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "corpus-$target" >fuzz_$target.log 2>&1); then
        echo "fuzz_$target found a problem (input and log in build/fuzz/):"
        grep -E "ERROR|SUMMARY|Test unit written" build/fuzz/fuzz_$target.log || tail -30 build/fuzz/fuzz_$target.log
        status=1
    fi
    grep -E "stat::number_of_executed_units|Done [0-9]+ runs" build/fuzz/fuzz_$target.log || true
done
[ $status -eq 0 ] && echo "fuzzing passed"
exit $status
