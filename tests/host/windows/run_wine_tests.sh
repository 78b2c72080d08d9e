#!/usr/bin/env bash
# Runs one cross-compiled test program under wine on a virtual display.
# Usage: run_wine_tests.sh <work folder> <program.exe> [arguments...]
# The wine prefix lives in the work folder and is created on the first run.
set -euo pipefail

work=$1
program=$2
shift 2

export WINEPREFIX="$work/wineprefix"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
export WINEARCH=win64

# A wine server started without a display would keep that state.
wineserver -k 2>/dev/null || true

# On a virtual display of its own: prepare the prefix, start from the dark app
# theme, run the program. The screen is large enough for a 1920x1080 window.
bash "$(dirname "$0")/../../../scripts/run-on-xvfb" 3000x2000 bash -c '
  set -euo pipefail
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    # Reports a harmless missing 32-bit helper; the prefix is what counts.
    wineboot --init >/dev/null 2>&1 || true
    wineserver -w
    [ -f "$WINEPREFIX/system.reg" ] || { echo "wineboot could not create $WINEPREFIX" >&2; exit 1; }
  fi
  # Without a window manager, managed windows wait for one on every close.
  wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null
  wine reg add "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize" \
    /v AppsUseLightTheme /t REG_DWORD /d 0 /f >/dev/null
  cd "$(dirname "$0")"
  status=0
  wine "$0" "$@" || status=$?
  wineserver -k 2>/dev/null || true
  exit $status
' "$program" "$@"
