# shellcheck shell=bash
# Functions the scripts share. Source it: . "$root/scripts/lib.sh"
# Every function is safe under `set -euo pipefail` and sets nothing global
# but what it says.

# ---------------------------------------------------------------------------
# Wine: a prefix made once, and a session held open for a whole test run
# ---------------------------------------------------------------------------

# rueckgabe_once DIR MARK COMMAND...
# Runs COMMAND once for the folder DIR: the first caller runs it under a lock
# while concurrent callers wait for it, and the file DIR/MARK records that it
# succeeded. A failure leaves no mark, so the next caller tries again. Each
# MARK has a lock of its own, so COMMAND may itself call rueckgabe_once for
# the same DIR with another MARK.
rueckgabe_once() {
  local dir=$1 mark=$2
  shift 2
  [ -f "$dir/$mark" ] && return 0
  mkdir -p "$dir"
  (
    flock 9
    if [ ! -f "$dir/$mark" ]; then
      "$@"
      touch "$dir/$mark"
    fi
  ) 9>"$dir.${mark#.}.lock"
}

# rueckgabe_wine_processes PREFIX
# Prints the number of processes running in the Wine prefix PREFIX.
rueckgabe_wine_processes() {
  local prefix=$1
  # A process may end between the listing and the read: grep ignores it.
  grep -lzxF "WINEPREFIX=$prefix" /proc/[0-9]*/environ 2>/dev/null | wc -l || true
}

# rueckgabe_wine_session_start STATE PREFIX OWNER RUN...
# Starts a Wine session in the existing prefix PREFIX and returns once it has
# settled. RUN... runs a Windows program with PREFIX set; its stdin must be
# left to it. The session lasts while the process OWNER lives, or until
# rueckgabe_wine_session_stop STATE.
#
# Wine's system processes (services, devices, the desktop) start with a
# session and write to the stderr of whichever program started them, for as
# long as they run: here that is STATE/wine-session.log, not a test's output.
# A keeper (cmd waiting for a line on a pipe) holds the session open, so no
# later program starts them again; it ends at end of input, cleanly. Other
# runs may hold the same prefix open with their own keepers: Wine's server
# goes only when the last of them ends.
rueckgabe_wine_session_start() {
  local state=$1 prefix=$2 owner=$3
  shift 3
  local log="$state/wine-session.log" pidfile="$state/wine-session.pid"
  mkdir -p "$state"
  rueckgabe_wine_session_stop "$state"
  echo "== session in $prefix for process $owner, $(date -u '+%F %T') UTC" >>"$log"
  # The writer side of the keeper's pipe watches the owner; its pid is the
  # session's handle. It drops WINEPREFIX so that it is not counted below.
  # shellcheck disable=SC2016 # the keeper's own script, expanded there
  setsid bash -c '
    pidfile=$1 owner=$2
    shift 2
    {
      unset WINEPREFIX
      echo "$BASHPID" >"$pidfile"
      while kill -0 "$owner" 2>/dev/null; do sleep 1; done
    } | "$@" cmd /c "set /p line="
    echo "== keeper ended, status $?" >&2
  ' keeper "$pidfile" "$owner" "$@" >>"$log" 2>&1 </dev/null &
  # The session's first programs: Wine starts its system processes for them,
  # and for the first 32-bit one, where the prefix has that side.
  "$@" cmd /c exit >>"$log" 2>&1 </dev/null
  if [ -f "$prefix/drive_c/windows/syswow64/cmd.exe" ]; then
    "$@" 'C:\windows\syswow64\cmd.exe' /c exit >>"$log" 2>&1 </dev/null
  fi
  rueckgabe_wine_settle "$prefix"
  echo "== settled: $(rueckgabe_wine_processes "$prefix") processes" >>"$log"
}

# rueckgabe_wine_settle PREFIX
# Waits until the number of processes in PREFIX has not changed for two
# seconds (at most a minute).
rueckgabe_wine_settle() {
  local prefix=$1 last=-1 count same=0 tries=0
  while [ "$same" -lt 4 ] && [ "$tries" -lt 120 ]; do
    count=$(rueckgabe_wine_processes "$prefix")
    if [ "$count" -eq "$last" ]; then same=$((same + 1)); else same=0; fi
    last=$count
    tries=$((tries + 1))
    sleep 0.5
  done
}

# rueckgabe_wine_session_held STATE PREFIX
# Succeeds while the session rueckgabe_wine_session_start STATE began holds
# PREFIX open: its keeper runs, and so do processes in the prefix.
rueckgabe_wine_session_held() {
  local pidfile="$1/wine-session.pid" pid
  [ -f "$pidfile" ] || return 1
  pid=$(cat "$pidfile")
  [ -n "$pid" ] && grep -qzx 'keeper' "/proc/$pid/cmdline" 2>/dev/null || return 1
  [ "$(rueckgabe_wine_processes "$2")" -gt 0 ]
}

# rueckgabe_wine_session_stop STATE
# Ends the session rueckgabe_wine_session_start STATE began, if it still
# runs: the keeper reads the end of its input and leaves.
rueckgabe_wine_session_stop() {
  local pidfile="$1/wine-session.pid" pid
  [ -f "$pidfile" ] || return 0
  pid=$(cat "$pidfile")
  rm -f "$pidfile"
  # Only the watcher this file names, and only while it still is one.
  if [ -n "$pid" ] && grep -qzx 'keeper' "/proc/$pid/cmdline" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
  fi
}

# ---------------------------------------------------------------------------
# CTest: a run that leaves the record scripts/skip-reasons reads
# ---------------------------------------------------------------------------

# rueckgabe_ctest ARGS...
# Runs ctest with ARGS, writing its JUnit record, which names each skipped
# test with its output, to Testing/Temporary/junit.xml in the build folder.
rueckgabe_ctest() {
  ctest --output-junit Testing/Temporary/junit.xml "$@"
}
