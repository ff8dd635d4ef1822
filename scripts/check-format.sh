#!/usr/bin/env bash
# Fails when a C or C++ source file is off the house style in .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.c' clientapi/include/ze foundation/vrn devicemodel/dkn)
if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "Off the house style: run clang-format -i on the files named above." >&2
    exit 1
fi
