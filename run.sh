#!/usr/bin/env bash
# Installs what is missing, builds, and starts Parvex on the demo world.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
if [[ ! -x build/app/Parvex ]]; then
  echo "Parvex was not built (build/app/Parvex is missing)." >&2
  exit 1
fi
exec ./scripts/start-parvex.sh build
