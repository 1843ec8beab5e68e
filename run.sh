#!/usr/bin/env bash
# Builds Quellnote2 and starts it. The settings file and the memo folder live beside the
# executable, in build/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQN_BUILD_TESTS=OFF -DQN_BUILD_BENCH=OFF
cmake --build build --target Quellnote2 -j"$(nproc)"
exec build/Quellnote2
