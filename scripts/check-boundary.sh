#!/usr/bin/env bash
# Fails when a facade module of libze includes a header of the simulation:
# only the simulation itself (clientapi/sim/) and the one place that chooses
# the sides (clientapi/runtime/sides.cpp) may name it. The build holds the
# same boundary through the include folders of each part (the CTest
# clientapi_boundary_core proves it); this check also finds a name that
# climbs out of its folder ("../sim/simnet.h").
set -euo pipefail
cd "$(dirname "$0")/.."
sim_headers=$(cd clientapi/sim && ls -- *.h | paste -sd'|')
mapfile -t facade < <(git ls-files -- 'clientapi/*.cpp' 'clientapi/*.h' 'clientapi/include/*' |
    grep -v -e '^clientapi/sim/' -e '^clientapi/runtime/sides\.cpp$')
if found=$(grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]([^\">]*/)?($sim_headers)[\">]" \
    "${facade[@]}"); then
    echo "$found" >&2
    echo "A facade module includes a simulation header: talk to portdriver.h and netside.h." >&2
    exit 1
fi
