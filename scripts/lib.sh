# shellcheck shell=bash
# Shell functions the scripts share; sourced, never run (. "$root/scripts/lib.sh").
# Each function says what it prints and what its status means; none exits the
# caller, and each is safe under `set -euo pipefail`.

# ---------------------------------------------------------------------------
# The host's apt sources
# ---------------------------------------------------------------------------

# Prints every component of every enabled binary ("deb") entry of the apt
# sources under ETC_APT (default /etc/apt), one "URI SUITE COMPONENT" a line,
# in the order apt reads them, as apt's own parser reads them (disabled
# stanzas, deb-src entries, comments and files apt does not read left out).
# --no-release-info lists the entries whether or not their indexes were ever
# downloaded; apt ends a URI with "/", left off here as sources write it.
rueckgabe_apt_sources() {
  local etc=${1:-/etc/apt}
  # shellcheck disable=SC2016 # apt's own placeholders
  apt-get indextargets --no-release-info -o "Dir::Etc=$etc" \
    --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT)' |
    awk '$1 == "deb" && !seen[$2, $3, $4]++ { sub(/\/$/, "", $2); print $2, $3, $4 }'
}

# Prints the URI of the first entry for SUITE with the component main (the
# Debian archive this host's apt uses); status 1 when there is none.
rueckgabe_debian_mirror() {
  local suite=$1 etc=${2:-/etc/apt}
  rueckgabe_apt_sources "$etc" | awk -v suite="$suite" '
    !found && $2 == suite && $3 == "main" { print $1; found = 1 }
    END { exit !found }'
}

# ---------------------------------------------------------------------------
# Debian roots (debootstrap, chroot and the mounts a root needs)
# ---------------------------------------------------------------------------

# Makes a minimal Debian root at ROOT with debootstrap from MIRROR; ARCH
# (default the host's) through qemu-user and binfmt_misc when foreign. The
# output goes to LOG; status is debootstrap's.
rueckgabe_debian_root_make() {
  local root=$1 suite=$2 mirror=$3 arch=${4:-} log=${5:-/dev/null}
  local options=(--variant=minbase)
  [ -n "$arch" ] && options+=("--arch=$arch")
  debootstrap "${options[@]}" "$suite" "$root" "$mirror" >"$log" 2>&1
}

# Mounts what programs in ROOT expect: ROOT itself as a mount of its own (as
# a machine's / is, which unshare and mount --make-private ask for), /proc,
# /sys, /dev, /dev/pts and a /dev/shm of its own. The machine's mounts come
# in as slaves, so that unmounting them in the root cannot reach the
# machine's own. Status 1 when one fails; what was mounted stays for
# rueckgabe_debian_root_unmount.
rueckgabe_debian_root_mount() {
  local root=$1
  mount --bind "$root" "$root" &&
    mount --make-private "$root" &&
    mount -t proc proc "$root/proc" &&
    mount -t sysfs sysfs "$root/sys" &&
    mount --bind /dev "$root/dev" && mount --make-slave "$root/dev" &&
    mount --bind /dev/pts "$root/dev/pts" && mount --make-slave "$root/dev/pts" &&
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
}

# The mount points at ROOT and under it, innermost last.
_rueckgabe_mounts_in() {
  awk -v root="$1" '$2 == root || index($2, root "/") == 1 { print $2 }' /proc/self/mounts
}

# Unmounts everything at ROOT and under it (also what programs in the root
# mounted, such as binfmt_misc under its /proc), innermost first. Status 1
# when something stays mounted.
rueckgabe_debian_root_unmount() {
  local root=$1 at mounts
  mapfile -t mounts < <(_rueckgabe_mounts_in "$root")
  for ((at = ${#mounts[@]} - 1; at >= 0; at--)); do
    umount "${mounts[at]}" 2>/dev/null || umount -l "${mounts[at]}" 2>/dev/null || true
  done
  [ -z "$(_rueckgabe_mounts_in "$root")" ]
}

# Removes ROOT, but never while anything is mounted in it: the machine's
# /dev would go with it. Status 1 when it is left, with the reason on stderr.
rueckgabe_debian_root_remove() {
  local root=$1
  [ -e "$root" ] || return 0
  if [ -n "$(_rueckgabe_mounts_in "$root")" ]; then
    echo "$root still has mounts in it; not removed" >&2
    return 1
  fi
  rm -rf --one-file-system "$root"
}

# Prints the Debian archive this machine's apt uses: the URI of its entry for
# the host's own suite (its /etc/os-release codename) with main. The same
# archive carries the other suites. Status 1 when there is none.
rueckgabe_debian_archive() {
  local codename
  # shellcheck source=/dev/null
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] && rueckgabe_debian_mirror "$codename"
}

# rueckgabe_debian_root_build ROOT SUITE MIRROR ARCH LOG SCRIPT
# Makes a Debian root at ROOT (debootstrap of SUITE for ARCH from MIRROR),
# runs the shell script SCRIPT in it (what it installs, with its own apt),
# and marks it ready. It is built beside the final place and moved there
# whole, so that a run cut short leaves nothing that looks ready. Output
# goes to LOG; status 1 with the reason on stderr when a step fails.
rueckgabe_debian_root_build() {
  local root=$1 suite=$2 mirror=$3 arch=$4 log=$5 script=$6
  local work="$root.new" status=0
  # What a run cut short left mounted there goes first; a tree that still
  # has mounts inside is never removed.
  rueckgabe_debian_root_unmount "$work" || true
  if ! rueckgabe_debian_root_remove "$work"; then
    echo "unmount what is mounted in $work first" >&2
    return 1
  fi
  mkdir -p "$(dirname "$root")"
  if ! rueckgabe_debian_root_make "$work" "$suite" "$mirror" "$arch" "$log"; then
    echo "debootstrap of $suite for $arch from $mirror failed" >&2
    return 1
  fi
  {
    rueckgabe_debian_root_mount "$work" &&
      chroot "$work" env DEBIAN_FRONTEND=noninteractive sh -ec "$script"
  } >"$log" 2>&1 || status=$?
  if ! rueckgabe_debian_root_unmount "$work"; then
    echo "$work still has mounts in it" >&2
    return 1
  fi
  if [ "$status" -ne 0 ]; then
    echo "making the $suite root failed in: $script" >&2
    return 1
  fi
  touch "$work/.rueckgabe-ready"
  rueckgabe_debian_root_remove "$root" || return 1
  mv "$work" "$root"
}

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

# rueckgabe_pe_machine FILE
# Prints the machine of the PE image FILE in hex (8664, 014c, aa64), or
# nothing when FILE is no PE image.
rueckgabe_pe_machine() {
  local offset signature low high
  [ -f "$1" ] || return 0
  offset=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ') || return 0
  [ -n "$offset" ] || return 0
  signature=$(od -An -tx1 -j"$offset" -N4 "$1" 2>/dev/null | tr -d ' ')
  [ "$signature" = 50450000 ] || return 0
  read -r low high < <(od -An -tx1 -j$((offset + 4)) -N2 "$1")
  echo "$high$low"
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

# rueckgabe_wine_session_keeper STATE
# Prints the pid of the keeper rueckgabe_wine_session_start STATE recorded,
# and succeeds, only while that process still is the keeper.
rueckgabe_wine_session_keeper() {
  local pidfile="$1/wine-session.pid" pid
  [ -f "$pidfile" ] || return 1
  pid=$(cat "$pidfile")
  [ -n "$pid" ] && grep -qzx 'keeper' "/proc/$pid/cmdline" 2>/dev/null || return 1
  echo "$pid"
}

# rueckgabe_wine_session_held STATE PREFIX
# Succeeds while the session rueckgabe_wine_session_start STATE began holds
# PREFIX open: its keeper runs, and so do processes in the prefix.
rueckgabe_wine_session_held() {
  rueckgabe_wine_session_keeper "$1" >/dev/null || return 1
  [ "$(rueckgabe_wine_processes "$2")" -gt 0 ]
}

# rueckgabe_wine_session_stop STATE
# Ends the session rueckgabe_wine_session_start STATE began, if it still
# runs: the keeper reads the end of its input and leaves.
rueckgabe_wine_session_stop() {
  local pid
  # Only the watcher the file names, and only while it still is one.
  if pid=$(rueckgabe_wine_session_keeper "$1"); then
    kill "$pid" 2>/dev/null || true
  fi
  rm -f "$1/wine-session.pid"
}

# ---------------------------------------------------------------------------
# The release facts
# ---------------------------------------------------------------------------

# rueckgabe_version ROOT
# Prints the project's version, as the project() line of ROOT/CMakeLists.txt
# states it; status 1 when it states none.
rueckgabe_version() {
  sed -n 's/^project(rueckgabe VERSION \([0-9.]*\).*/\1/p' "$1/CMakeLists.txt" | grep .
}

# rueckgabe_architectures ROOT COLUMN...
# Prints, for each row of ROOT/package/architectures, its fields of the
# COLUMNs named (the table's first line that is no comment names them), in
# that order, each parted from the next by "|" alone: read them with
#   IFS='|' read -r word preset kit
# Status 1, and nothing printed, for a COLUMN the table lacks.
rueckgabe_architectures() {
  local table=$1/package/architectures rows name i
  local -a names fields at=()
  shift
  rows=$(sed -e '/^#/d' -e '/^ *$/d' -e 's/ *| */|/g' -e 's/^ *//' -e 's/ *$//' "$table") || return 1
  IFS='|' read -ra names <<<"${rows%%$'\n'*}"
  for name in "$@"; do
    for i in "${!names[@]}"; do
      if [ "${names[i]}" = "$name" ]; then at+=("$i") && continue 2; fi
    done
    echo "rueckgabe_architectures: $table has no column $name" >&2
    return 1
  done
  while IFS='|' read -ra fields; do
    local line=""
    for i in "${at[@]}"; do line+="${fields[i]}|"; done
    printf '%s\n' "${line%|}"
  done < <(tail -n +2 <<<"$rows")
}

# rueckgabe_zip FOLDER NAME ZIP
# The one archive maker, of the release and of the archive's tests: zips
# the staged tree FOLDER/NAME into ZIP (an absolute path), every time set to
# SOURCE_DATE_EPOCH, the files in a fixed order and no extra fields, so that
# the same tree gives the same bytes.
rueckgabe_zip() {
  find "$1/$2" -exec touch -h -d "@${SOURCE_DATE_EPOCH:?}" {} +
  (cd "$1" && find "$2" -type f | LC_ALL=C sort | TZ=UTC zip -X -D -q "$3" -@)
}

# ---------------------------------------------------------------------------
# CTest: a preset's run, and the record scripts/skip-reasons reads
# ---------------------------------------------------------------------------

# rueckgabe_presets
# Prints every preset that runs here on one line, in CMakePresets.json's
# order: those CMake lists with a test preset (its listing leaves out the
# ones whose condition fails on this host). Run from the checkout's root;
# status 1 when CMake lists none.
rueckgabe_presets() {
  local listing names
  listing=$(cmake --list-presets=test) || return 1
  names=$(sed -n 's/^ *"\([^"]*\)".*/\1/p' <<<"$listing" | paste -sd ' ')
  [ -n "$names" ] && echo "$names"
}

# rueckgabe_test_preset PRESET [SKIP_REASONS_ARGS...]
# One preset's tests as scripts/test runs them, from the current folder (a
# checkout, its build in build/PRESET): CTest through the test preset
# PRESET on every core (the preset writes the JUnit record, which names each
# skipped test with its output), then each skip named with its reason and
# judged by scripts/skip-reasons (given SKIP_REASONS_ARGS, such as --allowed FILE).
# Prints what it runs, appends each failure to the caller's array `failed`
# and the skips to its array `skipped`; status 0.
rueckgabe_test_preset() {
  local preset=$1 status=0 reasons
  shift
  echo "== test $preset"
  # No record of an earlier run may stand in for this one's.
  rm -f "build/$preset/Testing/Temporary/junit.xml"
  ctest --preset "$preset" -j "$(nproc)" || failed+=("$preset: tests")
  reasons=$("$(dirname "${BASH_SOURCE[0]}")/skip-reasons" "$@" --preset "$preset" "build/$preset") || status=$?
  if [ -n "$reasons" ]; then
    echo "== skipped in $preset, and why:"
    echo "$reasons"
    skipped+=("$preset:" "$reasons")
  fi
  case "$status" in
    0) ;;
    1) failed+=("$preset: skips refused in CI (tests/allowed-skips)") ;;
    *) failed+=("$preset: no record of its skips") ;;
  esac
}
