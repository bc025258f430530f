#!/usr/bin/env bash
# Checks a program's bash completion against the program: after an option, the completion
# offers exactly the options of the usage screen (which a run without arguments prints on
# standard error); as the first word it offers those and the help requests, and the program
# answers each help request with status 0.
#   bash tests/completion/check_completion_options.sh path/to/cutpart completion/cutpart.bash
set -uo pipefail
set -f  # "-?" is an option here, not a pattern
program=$1
completion=$2
name=$(basename "$completion" .bash)

# compopt works only inside a completion that bash itself started: here it is a no-op.
compopt() { :; }
# shellcheck source=/dev/null
source "$completion"

# The words offered for "-" at position `position` of the command line `words`, one a line.
offered() {
  local position=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$position
  COMPREPLY=()
  "_$name"
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

usage=$("$program" 2>&1 >/dev/null)
status=$?
if [ "$status" -ne 1 ]; then
  echo "$program without arguments ended with status $status, not 1"
  exit 1
fi
usage_options=$(printf '%s\n' "$usage" | sed -n 's/^    \(-[a-z][a-z]*\).*/\1/p' | sort)
if [ -z "$usage_options" ]; then
  echo "no option found in the usage screen of $program:"
  printf '%s\n' "$usage"
  exit 1
fi
help_requests=$(printf '%s\n' --help -h '-?' --version | sort)

failed=0
later=$(offered 2 "$name" -interactive -)
if [ "$later" != "$usage_options" ]; then
  echo "after an option, $completion offers [$(echo $later)];" \
    "the usage screen of $program lists [$(echo $usage_options)]"
  failed=1
fi
first=$(offered 1 "$name" -)
expected_first=$(printf '%s\n%s\n' "$usage_options" "$help_requests" | sort)
if [ "$first" != "$expected_first" ]; then
  echo "as the first word, $completion offers [$(echo $first)];" \
    "expected [$(echo $expected_first)]"
  failed=1
fi
for request in $help_requests; do
  if ! "$program" "$request" >/dev/null 2>&1; then
    echo "$completion offers $request, which $program does not answer with status 0"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "$completion offers the options of the usage screen: $(echo $usage_options)"
exit "$failed"
