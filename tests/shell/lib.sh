# Helpers of the shell tests. Waiting is always for a condition, bounded.

passed=0
failed=0

# A home of its own, and a stand-in for the system's URL handler: every
# http(s), mailto and tel URL the shell opens lands in $openerLog.
makeSandbox() {
  local root="$1"
  rm -rf "$root"
  mkdir -p "$root/home" "$root/bin" "$root/data/applications" "$root/config" "$root/cache" "$root/runtime"
  chmod 700 "$root/runtime"
  export HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config"
  export XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime"
  export openerLog="$root/opened.txt"
  : >"$openerLog"
  cat >"$root/bin/brimlet-test-opener" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$1" >>"$openerLog"
SCRIPT
  chmod +x "$root/bin/brimlet-test-opener"
  export PATH="$root/bin:$PATH"
  cat >"$XDG_DATA_HOME/applications/brimlet-test-opener.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Recording opener
Exec=brimlet-test-opener %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;
ENTRY
  cat >"$XDG_CONFIG_HOME/mimeapps.list" <<LIST
[Default Applications]
x-scheme-handler/http=brimlet-test-opener.desktop
x-scheme-handler/https=brimlet-test-opener.desktop
x-scheme-handler/mailto=brimlet-test-opener.desktop
x-scheme-handler/tel=brimlet-test-opener.desktop
LIST
}

# waitFor <seconds> <command...>: true as soon as the command succeeds.
waitFor() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

logHas() { grep -q -- "$1" "$appLog"; }
logHasCount() { [ "$(grep -c -- "$2" "$appLog")" -ge "$1" ]; }
expectLog() { grep -q -F -- "$1" "$appLog" || fail "missing in the log: $1"; }
openerGot() { grep -q -x -F -- "$1" "$openerLog"; }
processEnded() { ! kill -0 "$1" 2>/dev/null; }

runSecondInstance() {
  timeout 20 "$binary" "$1" >>"$artifacts/second-instance.log" 2>&1
}

activateWindowAction() {
  gdbus call --session --dest com.brimlet.desktop --object-path /com/brimlet/desktop/window/1 \
    --method org.gtk.Actions.Activate "$1" '[]' '{}' >/dev/null
}

activateApplicationAction() {
  gdbus call --session --dest com.brimlet.desktop --object-path /com/brimlet/desktop \
    --method org.gtk.Actions.Activate "$1" '[]' '{}' >/dev/null
}

# The page area below the menu bar must not be one flat colour.
screenshotHasContent() {
  import -window root "$1" 2>/dev/null || return 1
  local deviation
  deviation="$(convert "$1" -crop 1100x700+0+40 +repage -format '%[fx:standard_deviation]' info:)"
  awk -v d="$deviation" 'BEGIN { exit !(d > 0.005) }'
}

fail() {
  echo "    $*" >&2
  exit 1
}

# Each test runs in a subshell so that `fail` ends just that test.
runTest() {
  if (set -u; "$1"); then
    passed=$((passed + 1))
    echo "ok - $1"
  else
    failed=$((failed + 1))
    echo "not ok - $1"
  fi
}

finish() {
  echo "shell: $passed passed, $failed failed"
  [ "$failed" = 0 ]
}
