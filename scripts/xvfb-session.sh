#!/usr/bin/env bash
# Sourced by the desktop scripts: starts a private Xvfb when there is no display (or when
# KESTRELMARK_XVFB=1), on a display number it picks itself, and stops it on exit.
# Sets DISPLAY. Needs Xvfb (Debian package xvfb).

xvfb_start() {
  if [ -n "${DISPLAY:-}" ] && [ "${KESTRELMARK_XVFB:-0}" != 1 ]; then return 0; fi
  command -v Xvfb >/dev/null || { echo "no display and no Xvfb (apt-get install xvfb)" >&2; return 1; }
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${KESTRELMARK_XVFB_SCREEN:-1600x900x24}" -nolisten tcp 3>"$fifo" 2>/dev/null &
  XVFB_PID=$!
  local number
  read -r number <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$number"
  trap 'kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null' EXIT
}
