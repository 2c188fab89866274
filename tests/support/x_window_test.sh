#!/usr/bin/env bash
# x_window.sh's form1_window against a stand-in xdotool that answers as told: it must take a
# search that failed (BadWindow: another window went away while xdotool looked) for "not yet",
# print the first window once one is found, and give up when the game has ended or the time is up.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=x_window.sh
source "$here/x_window.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# The stand-in: its Nth call does what line N of $work/answers says (the last line thereafter):
# "fail" (BadWindow, nothing written), "none" (nothing found), "end" (the game ends, nothing
# found), or window ids to write, one a line.
mkdir "$work/bin"
cat >"$work/bin/xdotool" <<'STANDIN'
#!/usr/bin/env bash
calls=$(( $(cat "$WORK/calls" 2>/dev/null || echo 0) + 1 ))
echo "$calls" >"$WORK/calls"
answer=$(sed -n "${calls}p" "$WORK/answers")
[ -n "$answer" ] || answer=$(tail -n 1 "$WORK/answers")
case $answer in
  fail) echo "X Error of failed request:  BadWindow (invalid Window parameter)" >&2; exit 1 ;;
  none) exit 1 ;;
  end) kill "$GAME"; exit 1 ;;
  *) tr ' ' '\n' <<<"$answer" ;;
esac
STANDIN
chmod +x "$work/bin/xdotool"
export PATH="$work/bin:$PATH" WORK=$work

# case: answers (one per call, |-separated), the time allowed, the window wanted ("" for none),
# the status wanted, the most calls the stand-in may see
cases=(
  "fail|fail|4242 4343;60;4242;0;3"
  "none|none|none|4242;60;4242;0;4"
  "none|end|none;600;;1;6"
  "none;0;;1;1"
)
for entry in "${cases[@]}"; do
  IFS=';' read -r answers seconds want_window want_status most <<<"$entry"
  tr '|' '\n' <<<"$answers" >"$work/answers"
  rm -f "$work/calls"
  sleep 600 &
  export GAME=$!
  window=$(form1_window "$GAME" "$seconds")
  status=$?
  kill "$GAME" 2>/dev/null
  wait "$GAME" 2>/dev/null
  calls=$(cat "$work/calls")
  if [ "$window" != "$want_window" ] || [ "$status" -ne "$want_status" ] || [ "$calls" -gt "$most" ]; then
    echo "FAIL answers $answers: window '$window', status $status after $calls searches" \
      "(wanted '$want_window', status $want_status, at most $most searches)" >&2
    failed=1
  else
    echo "ok   answers $answers: window '$window', status $status after $calls searches"
  fi
done
exit "$failed"
