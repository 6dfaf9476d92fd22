#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix, unattended.
#
#   wine.sh <prefix folder> <program.exe> [arguments...]
#
# MOLVA_WINE_PREFIX, when set, names the prefix folder instead (the test
# command sets it to a fresh temporary folder, removed when it ends).
#
# The prefix is created on first use (wineboot -i, serialised with a lock so
# that tests started in parallel wait for one another), without the Mono and
# Gecko installers. Wine's own messages are off. Programs run without a
# display, unless MOLVA_WINE_DISPLAY=1 keeps the caller's DISPLAY.
#
# MOLVA_WINE_LOCALE=ja_JP.UTF-8 runs the program with that locale, which
# makes Wine's system code page 932; the locale is compiled into a folder
# beside the prefix when the system does not have it, so that Unix file
# names stay UTF-8.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: wine.sh <prefix folder> <program.exe> [arguments...]" >&2
  exit 2
fi
prefix=${MOLVA_WINE_PREFIX:-$1}
shift

export WINEPREFIX="$prefix"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# No display unless the caller asks for the one it has (MOLVA_WINE_DISPLAY=1,
# the dialog tests under xvfb-run).
if [ "${MOLVA_WINE_DISPLAY:-}" != 1 ]; then
  export DISPLAY=
fi
unset WAYLAND_DISPLAY

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    echo "wine.sh: creating the Wine prefix $prefix" >&2
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
    if [ ! -f "$prefix/system.reg" ]; then
      echo "wine.sh: wineboot did not create $prefix" >&2
      exit 1
    fi
  fi
) 9>"$prefix.lock"

# MOLVA_WINE_DESKTOP=WIDTHxHEIGHT runs the program in a virtual desktop of
# that size, set for it alone (AppDefaults): Wine then draws the window
# frames and captions itself, as Windows does, and does not wait for a
# window manager each time a window goes away.
if [ -n "${MOLVA_WINE_DESKTOP:-}" ]; then
  program=$(basename "$1")
  wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$program\\Explorer" /v Desktop /d molva /f >/dev/null
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v molva /d "$MOLVA_WINE_DESKTOP" /f >/dev/null
fi

# The locale goes to Wine alone (exported here, it would make bash itself
# complain when the system lacks it).
settings=()
if [ -n "${MOLVA_WINE_LOCALE:-}" ]; then
  locale_name=$MOLVA_WINE_LOCALE
  if ! LC_ALL=$locale_name locale charmap 2>/dev/null | grep -q UTF-8; then
    locales="$prefix.locales"
    (
      flock 9
      if [ ! -d "$locales/$locale_name" ]; then
        mkdir -p "$locales"
        localedef -i "${locale_name%%.*}" -f UTF-8 "$locales/$locale_name"
      fi
    ) 9>"$prefix.lock"
    settings+=("LOCPATH=$locales")
  fi
  settings+=("LC_ALL=$locale_name")
fi

exec env "${settings[@]}" wine "$@"
