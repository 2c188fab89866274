#!/usr/bin/env bash
# output.sh under pipefail, against a producer that writes what is looked for first and goes on
# writing after a pause: by then a reader that stops early has gone, and the producer's next
# write dies of SIGPIPE. The early-stopping pipeline must fail here (or this producer proves
# nothing), and output_has and first_line must not, on any run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=output.sh
source "$here/output.sh"

producer() {
  echo "the line looked for"
  sleep 0.2
  for i in $(seq 200); do echo "line $i after it"; done
}
runs=10 failed=0

pipeline_failures=0
for _ in $(seq $runs); do
  producer | grep -q "looked for" || pipeline_failures=$((pipeline_failures + 1))
done
if [ "$pipeline_failures" -eq 0 ]; then
  echo "FAIL: producer | grep -q never failed in $runs runs: the stand-in shows nothing" >&2
  failed=1
fi

for i in $(seq $runs); do
  if ! output_has "looked for" producer; then
    echo "FAIL: output_has missed the line on run $i" >&2
    failed=1
  fi
  if output_has "not written" producer; then
    echo "FAIL: output_has found a line that was never written on run $i" >&2
    failed=1
  fi
  if ! line=$(first_line producer) || [ "$line" != "the line looked for" ]; then
    echo "FAIL: first_line gave '${line:-}' or failed on run $i" >&2
    failed=1
  fi
done

# The command's status is first_line's; output_has looks only at what was written.
status=0
first_line sh -c 'echo one; echo two; exit 3' >/dev/null || status=$?
[ "$status" -eq 3 ] || { echo "FAIL: first_line returned $status for a command that exited 3" >&2; failed=1; }
output_has '^one$' sh -c 'echo one; exit 1' ||
  { echo "FAIL: output_has missed a line of a failing command" >&2; failed=1; }
[ -z "$(first_line true)" ] || { echo "FAIL: first_line wrote a line for a silent command" >&2; failed=1; }

[ "$failed" -eq 0 ] && echo "output.sh: $runs runs each, the early-stopping pipeline failed $pipeline_failures times, the helpers never"
exit "$failed"
