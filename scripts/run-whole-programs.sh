#!/usr/bin/env bash
# Runs every GoogleTest program that ctest knows in a build folder whole: all
# its cases in one process, shuffled and twice over, under the program's own
# launcher (the private IPC namespace), environment and working folder.
# ctest itself gives each case a process of its own, which hides cases that
# leave the process changed for the next.
#   scripts/run-whole-programs.sh [build-folder] [extra gtest flags...]
set -euo pipefail
build=${1:-build}
shift || true
jobs=${JOBS:-$(nproc)}
per_program=${WHOLE_PROGRAM_TIMEOUT:-120}
logs=$(mktemp -d "${TMPDIR:-/tmp}/whole-programs.XXXXXX")
trap 'rm -rf "$logs"' EXIT

# One line per program: working folder, environment, then the command with
# its launcher, separated by \x1f; taken from ctest's own listing, so that a
# new program is found without edits here.
(cd "$build" && ctest --show-only=json-v1) | python3 -c '
import json, sys
seen = set()
for t in json.load(sys.stdin)["tests"]:
    cmd = t.get("command") or []
    at = next((i for i, a in enumerate(cmd) if a.startswith("--gtest_filter=")), None)
    if at is None or tuple(cmd[:at]) in seen:
        continue
    seen.add(tuple(cmd[:at]))
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    fields = [props.get("WORKING_DIRECTORY", "."), " ".join(props.get("ENVIRONMENT", []))]
    print("\x1f".join(fields + cmd[:at]))
' > "$logs/programs"

count=$(wc -l < "$logs/programs")
if [[ $count -eq 0 ]]; then
  echo "run-whole-programs: no test programs found in $build" >&2
  exit 1
fi

run_one() { # line, extra flags...
  local line=$1; shift
  local -a f
  IFS=$'\x1f' read -r -a f <<< "$line"
  local dir=${f[0]} envs=${f[1]} name
  name=$(basename "${f[-1]}")
  local -a env_args=()
  [[ -n $envs ]] && read -r -a env_args <<< "$envs"
  if (cd "$dir" && env "${env_args[@]}" timeout "$per_program" "${f[@]:2}" \
        --gtest_shuffle --gtest_repeat=2 "$@") > "$logs/$name.log" 2>&1; then
    echo "ok      $name"
  else
    echo "FAILED  $name (exit $?)"
    cat "$logs/$name.log"
    return 1
  fi
}
export -f run_one
export logs per_program

status=0
tr '\n' '\0' < "$logs/programs" |
  xargs -0 -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$@" > "$logs/summary" || status=1
grep -v '^ok ' "$logs/summary" || true
echo "run-whole-programs: $(grep -c '^ok ' "$logs/summary") of $count programs pass whole"
exit $status
