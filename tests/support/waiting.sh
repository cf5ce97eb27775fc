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

# Sends SIGNAL (TERM when not given) to PID, or with GROUP to the process group PID leads, if
# PID is still a child of this shell: a child that has ended and been waited for may have left
# its number to a process of someone else's.
stop_child() {
  local pid=$1 signal=${2:-TERM} group=${3:-} stat
  stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 0
  read -ra stat <<<"${stat##*) }" # from the third field on: state, then the parent
  [ "${stat[1]}" = "$$" ] || return 0
  kill "-$signal" -- "${group:+-}$pid" 2>/dev/null || true
}
