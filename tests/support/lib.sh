# shellcheck shell=bash
# Shell functions the check scripts share; sourced, never run:
#   . "$SOURCE_DIR/tests/support/lib.sh"

# fail MESSAGE...
# Says on stderr which check failed and why: "CHECK: [CONTEXT: ]MESSAGE",
# CHECK the script's name, CONTEXT what the script last set fail_context to;
# then the last 60 lines of the file fail_log names, when it names one (the
# output of the commands the check ran). Exits 1, unless the script set
# fail_later: then the failure is counted in failures and the check goes on,
# to end with failures_end.
fail() {
  echo "${0##*/}: ${fail_context:+$fail_context: }$*" >&2
  if [ -n "${fail_log-}" ] && [ -f "$fail_log" ]; then tail -n 60 "$fail_log" >&2; fi
  if [ -z "${fail_later-}" ]; then exit 1; fi
  failures=$((${failures:-0} + 1))
}

# failures_end: exits 1, with their count, when fail counted failures.
failures_end() {
  if [ "${failures:-0}" -gt 0 ]; then
    echo "${0##*/}: $failures failed" >&2
    exit 1
  fi
}

# windows_text FILE WHAT
# Fails unless FILE is text as Windows users' tools (Notepad, the VBA
# editor) read it: not empty, CRLF line ends only and one at its end,
# Windows-1252 bytes, and no @NAME@ placeholder left from a template.
windows_text() {
  [ -s "$1" ] || fail "$2 is missing or empty"
  # With every CRLF pair taken out no CR or LF may be left.
  local stray
  stray=$(sed -z 's/\r\n//g' "$1" | tr -cd '\r\n' | wc -c)
  [ "$stray" -eq 0 ] || fail "$2 has $stray line ends that are not CRLF"
  [ "$(tail -c 2 "$1" | od -An -tx1)" = " 0d 0a" ] || fail "$2 does not end with CRLF"
  iconv -f WINDOWS-1252 -t UTF-8 "$1" >/dev/null 2>&1 || fail "$2 is not Windows-1252 text"
  ! grep -q '@[A-Z_]*@' "$1" || fail "$2 holds a placeholder: $(grep -o '@[A-Z_]*@' "$1" | head -n 1)"
}
