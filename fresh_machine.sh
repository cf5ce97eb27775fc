#!/usr/bin/env bash
# Tries the README on fresh Debian 12 and 13 systems, as a new user would: for each release, a
# new root made with mmdebstrap, the repository's committed state put into it, and there, in a
# clean environment (no LANG, TERM or DISPLAY, as containers and CI runners have it, and the
# account's own PATH: an ordinary user's has no sbin), the README's commands word for word:
# ./run.sh (the picture shows and a key ends it with 0), ./test.sh, and the install line. For
# each release, once as root on a system without sudo, from a clone, and once as a user who has
# sudo, from a source archive (git archive: no .git). Reports what failed, how long each step
# took, what it downloaded and installed, each line naming its system. Each system downloads
# some 600 MB and fills some 4 to 5 GB, so this is no part of the test suite.
# Usage: ./fresh_machine.sh [FOLDER [RELEASE...]]   (as root; FOLDER keeps the systems and their
#        logs, by default a new folder in /var/tmp; RELEASE is bookworm or trixie, by default
#        both). Needs mmdebstrap and systemd-container.
set -euo pipefail

CUBE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ "$(id -u)" -eq 0 ] || {
  echo "fresh_machine.sh makes whole systems and must run as root" >&2
  exit 1
}
if [ -n "${1:-}" ]; then
  mkdir -p "$1"
  FOLDER=$(realpath "$1")
else
  FOLDER=$(mktemp -d /var/tmp/cube-fresh.XXXXXX)
fi
RELEASES=("${@:2}")
[ ${#RELEASES[@]} -gt 0 ] || RELEASES=(bookworm trixie)
FAILED=()

say() { echo "$*" | tee -a "$FOLDER/report"; }

# Runs a command inside the system ROOT as USER, in a clean environment in the sources, with
# the PATH Debian gives that account.
inside() {
  local root=$1 user=$2 home=/root path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
  shift 2
  [ "$user" = root ] || home=/home/$user path=/usr/local/bin:/usr/bin:/bin:/usr/games
  # No machine registration, so that it runs without systemd on the host too.
  systemd-nspawn --quiet --register=no --keep-unit --pipe --directory="$root" --user="$user" \
    --chdir="$home/cube" env -i PATH="$path" HOME="$home" USER="$user" LOGNAME="$user" "$@" \
    2> >(grep -v 'propagate' >&2)
}

megabytes() { du -sxm "$@" | awk '{ n += $1 } END { print n }'; }
installed() { megabytes "$1/usr" "$1/var/lib"; }
downloaded() { megabytes "$1/var/cache/apt/archives"; }

# Times STEP (a name) in system ROOT as USER: the command's output goes to the step's log.
step() {
  local name=$1 root=$2 user=$3 start status=0 before fetched
  shift 3
  before=$(installed "$root") fetched=$(downloaded "$root")
  start=$(date +%s)
  inside "$root" "$user" "$@" >"$FOLDER/$name.log" 2>&1 || status=$?
  local took=$(($(date +%s) - start))
  say "$name: exit $status after ${took} s; downloaded $(($(downloaded "$root") - fetched)) MB," \
    "installed $(($(installed "$root") - before)) MB"
  [ "$status" -eq 0 ] || FAILED+=("$name")
  return 0
}

# ./run.sh in a terminal of its own, 80 x 24 and named by TERM as every terminal names itself:
# the picture must come, then a key ends the run with 0. Run inside the system.
# shellcheck disable=SC2016
RUN_IN_TERMINAL='
rm -f run.typescript run.status keys
mkfifo keys
(TERM=xterm-256color script -qefc "stty cols 80 rows 24; ./run.sh" run.typescript <keys >/dev/null
  echo $? >run.status) &
exec 3>keys
start=$(date +%s)
pictured() { grep -aq "?1049h.*[-/|\\\\_]" run.typescript 2>/dev/null; }
until pictured; do
  [ ! -s run.status ] || { echo "run.sh ended with $(cat run.status) before a picture"; exit 1; }
  [ $(($(date +%s) - start)) -lt 1800 ] || { echo "no picture in 30 minutes"; exit 1; }
  sleep 0.2
done
echo "picture after $(($(date +%s) - start)) s"
printf q >&3
for ((i = 0; i < 300; i++)); do [ -s run.status ] && break; sleep 0.1; done
[ -s run.status ] || { echo "still running 30 s after the key"; exit 1; }
echo "exit code $(cat run.status) after the key"
exit "$(cat run.status)"'

# The program and its manual page where the README says the install line puts them.
# shellcheck disable=SC2016
INSTALLED='[ "$(command -v cube)" = /usr/local/bin/cube ] &&
  [ "$(realpath "$(man -w cube)")" = /usr/local/share/man/man6/cube.6 ]'

# One fresh system NAME of RELEASE, whose user is USER: root on a system without sudo, with a
# clone of the repository, or a user with sudo, with a source archive; then the README's
# commands there.
try_system() {
  local name=$1 release=$2 user=$3 root="$FOLDER/$1"
  local packages=git,ca-certificates
  [ "$user" = root ] || packages=$packages,sudo
  local home=/root sources=clone
  [ "$user" = root ] || home=/home/$user sources="source archive"
  say "== $name: a fresh $release system, the README's commands as $user, from a $sources"
  # With no mirror named, mmdebstrap takes Debian's own, with the release's updates and
  # security mirrors, as a new system has them.
  mmdebstrap --variant=standard --include="$packages" "$release" "$root" \
    >"$FOLDER/$name.mmdebstrap.log" 2>&1 ||
    { say "$name: mmdebstrap failed: see $FOLDER/$name.mmdebstrap.log"; FAILED+=("$name.mmdebstrap"); return; }
  echo "127.0.1.1 $name" >>"$root/etc/hosts" # systemd-nspawn names the system after its folder
  [ "$user" = root ] || {
    chroot "$root" useradd --create-home --shell /bin/bash "$user"
    echo "$user ALL=(ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$user"
    chmod 440 "$root/etc/sudoers.d/$user"
  }
  if [ "$user" = root ]; then
    git clone --quiet --no-hardlinks "$CUBE_ROOT" "$root$home/cube"
  else
    mkdir "$root$home/cube"
    git -C "$CUBE_ROOT" archive HEAD | tar -x -C "$root$home/cube"
  fi
  chroot "$root" chown -R "$user:" "$home/cube"
  # As the README has it; for the user, nothing of root's is left in the tree.
  local install='sudo cmake --install build && sudo chown "$(id -u):$(id -g)" build/install_manifest.txt &&
    [ -z "$(find . -user root)" ]'
  [ "$user" != root ] || install='cmake --install build'

  step "$name.run" "$root" "$user" bash -c "$RUN_IN_TERMINAL"
  tail -3 "$FOLDER/$name.run.log" | sed "s/^/$name: /" | tee -a "$FOLDER/report"
  step "$name.test" "$root" "$user" ./test.sh
  grep -E 'tests passed|Total Test time|^\s+[0-9]+ - ' "$FOLDER/$name.test.log" |
    sed "s/^/$name: /" | tee -a "$FOLDER/report" || true
  step "$name.install" "$root" "$user" sh -c "$install && $INSTALLED"
  say "$name: the system takes $(megabytes "$root") MB in all"
}

say "Trying $(git -C "$CUBE_ROOT" log -1 --format='%h %s') in $FOLDER"
for release in "${RELEASES[@]}"; do
  try_system "$release-root" "$release" root
  try_system "$release-user" "$release" builder
done
if [ ${#FAILED[@]} -eq 0 ]; then
  say "All passed."
else
  say "Failed: ${FAILED[*]} (logs in $FOLDER)"
  exit 1
fi
