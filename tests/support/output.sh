# Reading a command's output in scripts that run under `set -o pipefail`. Source it.
#
# `producer | grep -q pattern` and `producer | head -1` are wrong there: the reader leaves as soon
# as it has what it wants, the producer's next write then dies of SIGPIPE, and the pipeline fails
# although the pattern was found. These read the whole output first, then look at it.

# output_has ERE COMMAND [ARGS...]: whether a line of COMMAND's standard output matches the
# extended regular expression. The command's own exit status does not count, only what it wrote.
output_has() {
  local pattern=$1 out
  shift
  out=$("$@") || true
  grep -qE -- "$pattern" <<<"$out"
}

# first_line COMMAND [ARGS...]: writes the first line of COMMAND's standard output (nothing when
# it wrote none) and returns the command's exit status.
first_line() {
  local out status=0
  out=$("$@") || status=$?
  [ -z "$out" ] || printf '%s\n' "${out%%$'\n'*}"
  return "$status"
}
