#!/bin/bash
# Sets up, builds and runs every test: checks the formatting of the C++ files and the size of
# their functions, runs the tests in random order once in a normal build and once under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of each fuzz target
# (VIDORAMA_FUZZ_SECONDS, 60 by default; 0 skips it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

# Formatting: every C++ source the build uses (the .inc step files too) as the repository's
# .clang-format lays it out.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1 &&
    ! git ls-files -z '*.cpp' '*.h' '*.inc' | xargs -0 clang-format --dry-run -Werror; then
    echo "formatting differs from .clang-format (clang-format -i FILE fixes it)"
    exit 1
fi
# The folders follow the architecture: no include cycle between them, the core alone.
python3 scripts/check-layout.py
# The architecture page names only files, functions and tests that exist.
python3 scripts/check-docs.py

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIDORAMA_STRICT=ON >/dev/null
cmake --build build/test -j "$jobs"
# Function size and complexity (.clang-tidy) over the program's own sources.
git ls-files -z '*.cpp' ':!:tests/' ':!:fuzz/' ':!:bench/' |
    xargs -0 -P "$jobs" -n 4 clang-tidy -p build/test --quiet 2>/dev/null
(cd build/test && ctest --output-on-failure --schedule-random -j "$jobs")

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVIDORAMA_SANITIZE=ON \
      -DVIDORAMA_STRICT=ON -DVIDORAMA_BUILD_BENCH=OFF >/dev/null
cmake --build build/sanitize -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build/sanitize && ctest --output-on-failure --schedule-random -j "$jobs")

seconds=${VIDORAMA_FUZZ_SECONDS:-60}
if [ "$seconds" -gt 0 ]; then
    bash scripts/fuzz.sh "$seconds"
fi
