#!/usr/bin/env bash
# Sets up, builds, then runs the whole test suite (Qt on the offscreen platform).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$ROOT/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen
exec ctest --test-dir "$ROOT/build" --output-on-failure -j2 "$@"
