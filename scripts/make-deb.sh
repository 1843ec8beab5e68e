#!/usr/bin/env bash
# Builds the Debian package build-deb/quellnote2_<version>_<arch>.deb (installs what building
# needs first).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DQN_BUILD_TESTS=OFF -DQN_BUILD_BENCH=OFF
cmake --build build-deb -j"$(nproc)"
(cd build-deb && cpack -G DEB)
