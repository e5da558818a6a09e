# Sourced by the scripts: the project's Wine environment.
#   kv_wine_env BUILD_DIR   exports WINEPREFIX (BUILD_DIR/wine/prefix) and the rest;
#                           with KV_WINE_DPI=N a prefix and session of their own
#                           (BUILD_DIR/wine-dpiN) whose screens have N DPI
#   kv_wine_prefix_ensure   creates and hardens the prefix on first use
#   kv_wine_session_start   Xvfb (unless KV_USE_DISPLAY=1), wineserver -p, game service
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
  KV_WINE_DIR="$1/wine${KV_WINE_DPI:+-dpi$KV_WINE_DPI}"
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

kv_wine_prefix_ensure() {
  mkdir -p "$KV_WINE_DIR"
  # A prefix made before wine32 was installed cannot run 32-bit programs (nor,
  # through the 32-bit loader, anything): the marker names the loaders it knows.
  local kind=wine64
  [ "$KV_WINE32" = wine ] || kind=wow64
  if [ "$(cat "$WINEPREFIX/.kv-ready" 2>/dev/null)" != "$kind" ]; then
    echo "wine-env: creating Wine prefix $WINEPREFIX" >&2
    rm -rf "$WINEPREFIX"
    DISPLAY= kv_wine wineboot -i >/dev/null 2>&1
    kv_wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    kv_wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f >/dev/null 2>&1
    wineserver -w
    kv_wine_harden
    echo "$kind" >"$WINEPREFIX/.kv-ready"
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
  cp -f "$exe" "$bin/"
  if [ -f "$dir/KVGameDownloader.exe" ] && [ "$name" != KVGameDownloader.exe ]; then
    cp -f "$dir/KVGameDownloader.exe" "$bin/"
    # Our small real installer, for tests that run a download to its end.
    [ -f "$dir/KVGameSampleSetup.exe" ] && cp -f "$dir/KVGameSampleSetup.exe" "$bin/"
    # DLLs a test plants beside a copy of the program.
    [ -d "$dir/planted" ] && cp -rf "$dir/planted" "$bin/"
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
