#!/usr/bin/env bash
# The library exports exactly what its public headers declare with ZE_API
# (the functions and astdTable): nothing else, no template instance of the
# standard library, and nothing declared goes missing.
set -euo pipefail
lib=${1:?usage: exports.sh LIBRARY INCLUDE_DIR}; include=${2:?}
declared=$(sed -n '/^ *#/d; s/.*ZE_API[^(;]*[ *]\([A-Za-z_][A-Za-z0-9_]*\) *[([].*/\1/p' "$include"/ze_*.h | sort -u)
exported=$(nm -D --defined-only "$lib" | awk '{print $NF}' | sort -u)
[[ -n $declared ]] || { echo "no declarations found in $include" >&2; exit 1; }
if [[ $declared != "$exported" ]]; then
  echo "exports of $lib differ from the declarations (<: declared only, >: exported only):" >&2
  diff <(echo "$declared") <(echo "$exported") >&2 || true
  exit 1
fi
echo "$(wc -l <<<"$exported") symbols exported, as declared"
