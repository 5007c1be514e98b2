#!/usr/bin/env bash
# Installs the Debian packages Vantiro needs (build, tests, benchmarks, fuzzing) when any is
# missing, then configures and builds the project in build/ (Ninja, RelWithDebInfo).
#   scripts/setup.sh            install what is missing, configure, build
#   scripts/setup.sh --no-build install what is missing only
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${VANTIRO_BUILD_DIR:-$ROOT/build}"
JOBS="${VANTIRO_JOBS:-2}"

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools
  libsqlite3-dev
  libzint-dev
  libxlsxwriter-dev python3-openpyxl
  unixodbc unixodbc-dev tdsodbc libsqliteodbc
  libbenchmark-dev
  clang libclang-rt-dev
  xvfb xauth
  zbar-tools poppler-utils tzdata
  qt6-translations-l10n fonts-wine
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  status="$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)"
  [[ "$status" == "installed" ]] || missing+=("$pkg")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=()
  if [[ "$(id -u)" != 0 ]]; then SUDO=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -q
  "${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
fi

[[ "${1:-}" == "--no-build" ]] && exit 0

# VANTIRO_WERROR=ON (CI sets it) makes every compiler warning an error.
if [[ ! -f "$BUILD_DIR/build.ninja" ]]; then
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTIRO_WERROR="${VANTIRO_WERROR:-OFF}"
fi
cmake --build "$BUILD_DIR" -j "$JOBS"
