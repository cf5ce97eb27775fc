# shellcheck shell=bash
# Failing a test with a reason, and waiting a bounded time for something to hold.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

now_ns() { date +%s%N; }

# Checks COMMAND every 20 ms for up to SECONDS; fails saying what was awaited if it never holds.
within() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$(($(now_ns) + seconds * 1000000000))
  until "$@"; do
    [ "$(now_ns)" -lt "$deadline" ] || fail "not within ${seconds} s: $what"
    sleep 0.02
  done
}
