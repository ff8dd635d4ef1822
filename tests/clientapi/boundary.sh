#!/usr/bin/env bash
# A boundary inside libze that the build holds: a source in any of the FROM
# folders, compiled with that part's include folders, finds ALLOWED but none
# of the headers in the FORBIDDEN folders, neither by its bare name nor by
# its folder's name ("sim/simnet.h"). The probe lies elsewhere; -iquote gives
# it the quoted-include search of a source in the FROM folder.
#
# boundary.sh CXX INCLUDES FROM ALLOWED FORBIDDEN
# (INCLUDES: folders separated by '|'; FROM, FORBIDDEN: folders separated by
# blanks)
set -euo pipefail
export LC_ALL=C
cxx=$1
IFS='|' read -ra includes <<<"$2"
IFS=' ' read -ra from <<<"$3"
allowed=$4
IFS=' ' read -ra forbidden <<<"$5"

flags=(-std=c++17 -fsyntax-only -x c++)
for dir in "${includes[@]}"; do
  flags+=(-I "$dir")
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Compiles a source that includes $2 as if it lay in folder $1.
probe() {
  printf '#include "%s"\n' "$2" >"$work/probe.cpp"
  "$cxx" "${flags[@]}" -iquote "$1" "$work/probe.cpp" >"$work/out" 2>&1
}

status=0
checked=0
for at in "${from[@]}"; do
  if ! probe "$at" "$allowed"; then
    echo "A source in $at cannot include \"$allowed\":" >&2
    cat "$work/out" >&2
    status=1
  fi
  for dir in "${forbidden[@]}"; do
    for header in "$dir"/*.h; do
      name=$(basename "$header")
      for spelling in "$name" "$(basename "$dir")/$name"; do
        checked=$((checked + 1))
        if probe "$at" "$spelling"; then
          echo "A source in $at includes \"$spelling\"." >&2
          status=1
        elif ! grep -q "$spelling: No such file or directory" "$work/out"; then
          echo "Including \"$spelling\" from $at failed otherwise:" >&2
          cat "$work/out" >&2
          status=1
        fi
      done
    done
  done
done
if [ "$checked" -eq 0 ]; then
  echo "No header to keep out." >&2
  exit 1
fi
exit "$status"
