#!/usr/bin/env bash
# Fails when a source file differs from what clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' ':!third_party' | xargs -0 clang-format --dry-run -Werror
echo "every source file is formatted"
