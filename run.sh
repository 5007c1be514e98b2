#!/usr/bin/env bash
# Sets up, builds and starts Vantiro. While the desktop application is not part of the build,
# this starts vantiro-sql interactively on the demo instance in $HOME/Quenor instead.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$ROOT/scripts/setup.sh"

for app in "$ROOT/build/app/vantiro" "$ROOT/build/app/Vantiro" "$ROOT/build/vantiro"; do
  if [[ -x "$app" ]]; then
    exec "$app" "$@"
  fi
done

INSTANCE="$HOME/Quenor"
echo "The main window is not built yet: starting vantiro-sql on $INSTANCE."
echo "Type T-SQL, end each batch with a line GO; 'exit' or Ctrl-D leaves."
exec "$ROOT/build/tools/vantiro-sql" --instance "$INSTANCE" "$@"
