#!/usr/bin/env bash
# Builds Quellnote2 with its tests and benchmarks and runs every test, including the
# whole-program tests under Xvfb and the mail tests against real servers on loopback.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
# QN_WERROR=ON (set by CI) turns every compiler warning into an error.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQN_BUILD_TESTS=ON -DQN_BUILD_BENCH=ON \
  -DQN_WERROR="${QN_WERROR:-OFF}"
cmake --build build-test -j"$(nproc)"
cd build-test
ctest --output-on-failure -j"$(nproc)" --timeout 300
