# Sourced by the scripts: the project's Wine environment.
#   kv_wine_env BUILD_DIR   exports WINEPREFIX (BUILD_DIR/wine/prefix) and the rest;
#                           with KV_WINE_DPI=N a prefix and session of their own
#                           (BUILD_DIR/wine-dpiN) whose screens have N DPI; with
#                           KV_WINE_SESSION=NAME a prefix and session of their own
#                           in BUILD_DIR/wine[-dpiN]/NAME (CTest gives every entry
#                           one, so that entries run side by side)
#   kv_wine_prefix_ensure   creates and hardens the prefix on first use
#   kv_wine_session_start   Xvfb and openbox (unless KV_USE_DISPLAY=1), wineserver -p,
#                           game service
#   kv_wine_session_stop    stops what the session started
#   kv_wine_session_load    exports DISPLAY and KVGAME_SERVICE_HOST of a running session

KV_ROOT=${KV_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}

# With Debian's wine32 installed, `wine` is the 32-bit loader: a 64-bit
# program started through it runs in a separate `start.exe /exec` process, so
# the caller's process id would not be the program's. Each program is started
# with the loader of its own architecture; wine64 also runs Wine's own tools.
KV_WINE64=/usr/lib/wine/wine64
[ -x "$KV_WINE64" ] || KV_WINE64=wine
KV_WINE32=/usr/lib/wine/wine
[ -x "$KV_WINE32" ] || KV_WINE32=wine

# kv_wine [ARGS...]: Wine's own tools (reg, wineboot) in the 64-bit prefix.
kv_wine() { "$KV_WINE64" "$@"; }

# kv_wine_loader EXE: prints the loader for EXE's architecture (PE machine field).
kv_wine_loader() {
  local off machine
  off=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
  machine=$(od -An -tx2 -j$(( ${off:-0} + 4 )) -N2 "$1" 2>/dev/null | tr -d ' ')
  if [ "$machine" = 014c ]; then echo "$KV_WINE32"; else echo "$KV_WINE64"; fi
}

kv_wine_env() {
  KV_WINE_TEMPLATE="$1/wine/template"
  KV_WINE_DIR="$1/wine${KV_WINE_DPI:+-dpi$KV_WINE_DPI}${KV_WINE_SESSION:+/$KV_WINE_SESSION}"
  export WINEPREFIX="$KV_WINE_DIR/prefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # The locale gives Wine its ANSI code page: 936 under zh_CN.UTF-8, the
  # players' own; KV_WINE_LOCALE=en_US.UTF-8 runs a program under 1252.
  local locale=${KV_WINE_LOCALE:-zh_CN.UTF-8}
  export LC_ALL=$locale LANG=$locale
  export WINEARCH=win64
  # Every request of the program and its tests goes to 127.0.0.1 directly.
  unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
  KV_WINE_STATE="$KV_WINE_DIR/session.env"
  # A prefix made before wine32 was installed cannot run 32-bit programs (nor,
  # through the 32-bit loader, anything): the marker names the loaders it knows.
  KV_WINE_KIND=wine64
  [ "$KV_WINE32" = wine ] || KV_WINE_KIND=wow64
  KV_TEST_DIR="$WINEPREFIX/drive_c/kvtest"
}

# Nothing the program writes may land outside the prefix: Wine links the user
# folders to the Linux home and maps Z: to /. Replace the links with real
# folders and drop Z:. Crash dialogs would hang a headless run; turn them off.
kv_wine_harden() {
  local d link
  for d in "$WINEPREFIX"/drive_c/users/*/; do
    for link in "$d"* "$d"AppData/*; do
      if [ -L "$link" ]; then rm -f "$link"; mkdir -p "$link"; fi
    done
  done
  rm -f "$WINEPREFIX/dosdevices/z:"
}

# The template: a fresh hardened prefix in which nothing ever runs. Making one
# takes Wine some 20 s and 1.3 GB, so every prefix is a copy of it made of
# hard links (under a second, some tens of MB). Wine replaces its registry files by
# renaming new ones over them, and kv_wine_run_exe removes a file before copying
# over it, so no write reaches a file the copies share.
kv_wine_template_ensure() {
  mkdir -p "$KV_WINE_TEMPLATE"
  (
    # Entries that start side by side make the template once.
    flock 9
    local prefix="$KV_WINE_TEMPLATE/prefix"
    if [ "$(cat "$prefix/.kv-ready" 2>/dev/null)" != "$KV_WINE_KIND" ]; then
      echo "wine-env: creating the Wine prefix template $prefix" >&2
      rm -rf "$prefix"
      export WINEPREFIX="$prefix"
      DISPLAY= kv_wine wineboot -i >/dev/null 2>&1
      kv_wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
      kv_wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f >/dev/null 2>&1
      wineserver -w
      kv_wine_harden
      echo "$KV_WINE_KIND" >"$prefix/.kv-ready"
    fi
  ) 9>"$KV_WINE_TEMPLATE/lock"
}

kv_wine_prefix_ensure() {
  mkdir -p "$KV_WINE_DIR"
  if [ "$(cat "$WINEPREFIX/.kv-ready" 2>/dev/null)" != "$KV_WINE_KIND" ]; then
    kv_wine_template_ensure
    echo "wine-env: creating Wine prefix $WINEPREFIX" >&2
    rm -rf "$WINEPREFIX"
    cp -al "$KV_WINE_TEMPLATE/prefix" "$WINEPREFIX"
    # The text files, which Wine may rewrite in place (the .ini files), get
    # copies of their own.
    local f
    while IFS= read -r -d '' f; do
      cp --remove-destination "$KV_WINE_TEMPLATE/prefix/$f" "$WINEPREFIX/$f"
    done < <(cd "$KV_WINE_TEMPLATE/prefix" && find . -type f \( -name '*.ini' -o -name '*.reg' -o -name '.*' \) -print0)
  fi
  # Wine reads the screen's DPI from the prefix when its server starts.
  if [ -n "${KV_WINE_DPI:-}" ] && [ "$(cat "$WINEPREFIX/.kv-dpi" 2>/dev/null)" != "$KV_WINE_DPI" ]; then
    kv_wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$KV_WINE_DPI" /f >/dev/null 2>&1
    wineserver -w
    echo "$KV_WINE_DPI" >"$WINEPREFIX/.kv-dpi"
  fi
  kv_wine_harden
  mkdir -p "$KV_TEST_DIR/catalog" "$WINEPREFIX/drive_c/kvbin"
}

kv_wine_session_load() {
  [ -f "$KV_WINE_STATE" ] || return 1
  # shellcheck disable=SC1090
  . "$KV_WINE_STATE"
  kill -0 "$KV_XVFB_PID" 2>/dev/null || [ "$KV_XVFB_PID" = 0 ] || return 1
  export DISPLAY KVGAME_SERVICE_HOST
  return 0
}

# A player's desktop always has a window manager, and without one Wine waits
# some 2 s at every hide of a top-level window for a withdrawal that never
# comes. openbox with its defaults (no session manager) takes the session's
# display; prints its process id once the display is managed (the root window
# names the manager's check window), 0 when openbox is missing or fails.
kv_window_manager_start() {
  command -v openbox >/dev/null || { echo 0; return 0; }
  openbox --sm-disable </dev/null >"$KV_WINE_DIR/openbox.log" 2>&1 &
  local pid=$!
  for _ in $(seq 1 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      echo "$pid"; return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "wine-env: openbox did not take display $DISPLAY" >&2
  kill "$pid" 2>/dev/null
  echo 0
}

kv_wine_session_start() {
  kv_wine_prefix_ensure
  if kv_wine_session_load; then return 0; fi
  local xvfb_pid=0 display="${DISPLAY:-}" fdfile
  if [ "${KV_USE_DISPLAY:-0}" != 1 ] || [ -z "$display" ]; then
    fdfile="$KV_WINE_DIR/xvfb.display"
    rm -f "$fdfile"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 100); do [ -s "$fdfile" ] && break; sleep 0.1; done
    display=":$(tr -d '\n' <"$fdfile")"
  fi
  export DISPLAY="$display"
  local wm_pid=0
  [ "$xvfb_pid" = 0 ] || wm_pid=$(kv_window_manager_start)
  wineserver -p >/dev/null 2>&1 </dev/null
  # Start Wine's services now, with this session's output, rather than from
  # the first test (which would hand them the test's output pipe).
  kv_wine wineboot >/dev/null 2>&1 </dev/null
  local host="" service_pid=0
  if [ -f "$KV_ROOT/tools/gameservice/gameservice.py" ]; then
    local out="$KV_WINE_DIR/gameservice.out"
    rm -f "$out"
    python3 "$KV_ROOT/tools/gameservice/gameservice.py" --port 0 \
      --catalog "${KV_SERVICE_CATALOG:-$KV_TEST_DIR/catalog}" \
      --stats-log "${KV_SERVICE_STATS:-$KV_TEST_DIR/stats.jsonl}" ${KV_SERVICE_ARGS:-} >"$out" 2>&1 &
    service_pid=$!
    for _ in $(seq 1 100); do grep -q 'listening on' "$out" 2>/dev/null && break; sleep 0.1; done
    host=$(sed -n 's/.*listening on \([0-9.]*:[0-9]*\).*/\1/p' "$out" | head -1)
  fi
  export KVGAME_SERVICE_HOST="$host"
  cat >"$KV_WINE_STATE" <<STATE
DISPLAY='$DISPLAY'
KV_XVFB_PID=$xvfb_pid
KV_WM_PID=$wm_pid
KV_SERVICE_PID=$service_pid
KVGAME_SERVICE_HOST='$host'
STATE
}

# Never fails, so that callers running under `set -e` go on with their cleanup.
kv_wine_session_stop() {
  [ -f "$KV_WINE_STATE" ] || { wineserver -k 2>/dev/null || true; return 0; }
  . "$KV_WINE_STATE"
  [ "$KV_SERVICE_PID" = 0 ] || kill "$KV_SERVICE_PID" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  [ "${KV_WM_PID:-0}" = 0 ] || kill "$KV_WM_PID" 2>/dev/null || true
  [ "$KV_XVFB_PID" = 0 ] || kill "$KV_XVFB_PID" 2>/dev/null || true
  rm -f "$KV_WINE_STATE"
  return 0
}

# Copies EXE (and the program beside it) into C:\kvbin and runs it there, so
# that what it writes beside itself stays inside the prefix. Wine's helper
# processes (services, explorer) outlive the program and inherit its output
# handles; writing to a file and following it keeps a caller's pipe (CTest's)
# from being held open by them.
kv_wine_run_exe() {
  local exe="$1"; shift
  local bin="$WINEPREFIX/drive_c/kvbin" dir name out pid rc
  dir=$(dirname "$exe")
  name=$(basename "$exe")
  # A new file each time (never overwritten in place): a copy that a program
  # still maps, or that another prefix shares, keeps its bytes.
  cp --remove-destination "$exe" "$bin/"
  if [ -f "$dir/KVGameDownloader.exe" ] && [ "$name" != KVGameDownloader.exe ]; then
    cp --remove-destination "$dir/KVGameDownloader.exe" "$bin/"
    # Our small real installer, for tests that run a download to its end.
    [ -f "$dir/KVGameSampleSetup.exe" ] && cp --remove-destination "$dir/KVGameSampleSetup.exe" "$bin/"
    # DLLs a test plants beside a copy of the program.
    if [ -d "$dir/planted" ]; then rm -rf "$bin/planted"; cp -r "$dir/planted" "$bin/"; fi
  fi
  out="$KV_WINE_DIR/run.$$.out"
  : >"$out"
  local loader
  loader=$(kv_wine_loader "$exe")
  (cd "$bin" && exec "$loader" "./$name" "$@" </dev/null >"$out" 2>&1) &
  pid=$!
  tail -n +1 -f --pid=$pid "$out"
  wait $pid
  rc=$?
  rm -f "$out"
  return $rc
}
