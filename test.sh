#!/usr/bin/env bash
# Builds everything and runs every test: first the core tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the whole suite.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTRAVIK_SANITIZE=ON \
  -DTRAVIK_WERROR=ON -DTRAVIK_QT=OFF -DTRAVIK_BENCH=OFF >/dev/null
cmake --build build/sanitize -j "$jobs"
# Beside ctest's one process per test, the core tests run once more all in
# one process, as they run by hand: state one test leaves behind for the
# next fails there.
whole_log=build/sanitize/whole-binary.log
build/sanitize/tests/travik_tests >"$whole_log" 2>&1 &
whole=$!
trap 'kill "$whole" 2>/dev/null || true' EXIT
(cd build/sanitize && ctest -L core -j "$jobs" --output-on-failure --timeout 600)
if ! wait "$whole"; then
  grep -E -A 30 'Failure$|^\[  FAILED  \]|ERROR: AddressSanitizer|runtime error' "$whole_log" | head -n 300 || true
  echo "The core tests failed when run in one process; the whole output is in $whole_log" >&2
  exit 1
fi
trap - EXIT

cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRAVIK_WERROR=ON >/dev/null
cmake --build build/ci -j "$jobs"
cd build/ci
QT_QPA_PLATFORM=offscreen ctest -j "$jobs" --output-on-failure --timeout 600
