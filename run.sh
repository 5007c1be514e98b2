#!/usr/bin/env bash
# Sets up, builds and starts Vantiro: the main window (build/app/vantiro). Arguments are passed on
# to the program.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$ROOT/scripts/setup.sh"
exec "$ROOT/build/app/vantiro" "$@"
