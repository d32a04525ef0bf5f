#!/usr/bin/env bash
# Runs inside xvfb-run and dbus-run-session (see ./run).
#   shell-tests.sh <brimlet binary> <artifacts folder>
set -uo pipefail
binary="$1"
artifacts="$2"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=tests/shell/lib.sh
source "$here/lib.sh"

makeSandbox "$artifacts/sandbox"
# The OS secret store of this session: a keyring daemon whose login keyring
# is created and unlocked with a test password read from stdin, so the
# bridge's credentials.* commands reach a real Secret Service. It ends with
# the session bus.
printf 'shell-test' | gnome-keyring-daemon --daemonize --unlock --components=secrets >/dev/null 2>&1 ||
  echo "shell tests: no keyring daemon (scripts/setup installs gnome-keyring)" >&2
appLog="$artifacts/brimlet.log"
exitStatusFile="$artifacts/exit-status"
: >"$appLog"
(
  BRIMLET_CONSOLE_TO_STDOUT=1 G_MESSAGES_DEBUG=brimlet BRIMLET_SHELL_TEST_SCRIPT="$here/probe.js" \
    "$binary" >"$appLog" 2>&1
  echo $? >"$exitStatusFile"
) &
appPid=$!
trap 'pkill -P "$appPid" 2>/dev/null' EXIT

testProductDocumentLoads() {
  waitFor 60 logHas "document loaded: brimlet-app://localhost/brimlet.html" || fail "the product document did not load"
  waitFor 30 logHas "probe:document" || fail "the probe saw no document"
  expectLog 'probe:document "brimlet - AI-powered Instagram Insights" brimlet-app'
}

testTheBridgeAnswersOnlyItsOwnScript() {
  waitFor 30 logHas "probe:ready" || fail "the probe never finished: $(grep -m1 'probe:error' "$appLog")"
  expectLog 'probe:greet "Hello, Ada!' || return 1
  expectLog "probe:greet-without-name rejected" || return 1
  expectLog "probe:forged-token rejected" || return 1
  expectLog "probe:current-urls null"
}

testWindowSizeAndLimits() {
  expectLog "probe:size 1100x750" || return 1
  local window geometry hints
  window="$(xwininfo -root -tree | awk '/"Brimlet": \(/ && !/1x1\+/ { print $1; exit }')"
  [ -n "$window" ] || fail "no Brimlet window on the display"
  geometry="$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w " " h }')"
  hints="$(xprop -id "$window" WM_NORMAL_HINTS)"
  local width height menu
  read -r width height <<<"$geometry"
  menu=$((height - 750))
  echo "$hints" | grep -q "program specified minimum size: 900 by $((600 + menu))" ||
    fail "minimum size hint is not 900x600 below a ${menu}px menu bar: $hints"
  echo "$hints" | grep -q "maximum size" && fail "the window has a maximum size: $hints"
  [ "$width" = 1100 ] || fail "window is $width wide"
}

testLinksGoToTheSystemOpenerAndTheWindowStays() {
  local expected
  expected="$(sed -n 's/.*probe:expected-openings \(\[.*\]\).*/\1/p' "$appLog" | head -1)"
  [ -n "$expected" ] || fail "the probe reported no expected openings"
  local url
  for url in $(echo "$expected" | tr -d '[]"' | tr ',' ' '); do
    waitFor 20 openerGot "$url" || fail "the system opener never got $url (it got: $(tr '\n' ' ' <"$openerLog"))"
  done
  local unexpected
  unexpected="$(grep -v -x -F -f <(echo "$expected" | tr -d '[]"' | tr ',' '\n') "$openerLog" || true)"
  [ -z "$unexpected" ] || fail "opened although not taken over: $unexpected"
  [ "$(grep -c "document loaded:" "$appLog")" = 1 ] || fail "the window navigated away: $(grep "document loaded:" "$appLog")"
}

testDeepLinkReachesTheRunningInstance() {
  local link="brimlet://auth?access_token=a&refresh_token=b"
  runSecondInstance "$link" || fail "the second invocation did not exit cleanly"
  waitFor 20 logHas "probe:deep-link" || fail "the page received no deep-link event"
  expectLog "probe:deep-link [\"$link\"] [\"$link\"] /brimlet.html"
}

testForwardedUrlsOfOtherSchemesAreDropped() {
  runSecondInstance "https://evil.example/?access_token=x" || fail "the second invocation did not exit cleanly"
  waitFor 20 logHas "dropped a forwarded URL" || fail "the foreign URL was not reported as dropped"
  [ "$(grep -c "probe:deep-link" "$appLog")" = 1 ] || fail "a foreign URL reached the page"
  ! logHas "evil.example" || fail "the dropped URL was written to the log"
}

testCredentialsLiveInTheSecretStore() {
  waitFor 30 logHas "probe:credentials" || fail "the probe never reported its credentials"
  expectLog "probe:credentials stored"
}

testTheConsoleIsOneMenuItemAway() {
  activateWindowAction show-console || fail "cannot activate the console menu item"
  waitFor 20 logHas "document loaded: brimlet-app://localhost/index.html" || fail "the console did not load"
  activateWindowAction show-brimlet || fail "cannot activate the back-to-Brimlet menu item"
  waitFor 20 logHasCount 2 "document loaded: brimlet-app://localhost/brimlet.html" || fail "the product did not load again"
  waitFor 20 logHas "probe:credentials kept" || fail "the stored credential was not found again"
}

testTheSchemeIsRegisteredForTheUser() {
  waitFor 10 grep -q "x-scheme-handler/brimlet=com.brimlet.desktop.desktop" "$XDG_CONFIG_HOME/mimeapps.list" ||
    fail "no handler registered: $(cat "$XDG_CONFIG_HOME/mimeapps.list")"
  grep -q "^MimeType=x-scheme-handler/brimlet;" "$XDG_DATA_HOME/applications/com.brimlet.desktop.desktop" ||
    fail "the user desktop entry does not declare the scheme"
}

testScreenshotShowsTheWindow() {
  waitFor 20 screenshotHasContent "$artifacts/shell-window.png" || fail "the screenshot is blank"
  echo "    screenshot: $artifacts/shell-window.png"
}

testQuitEndsTheProcessCleanly() {
  activateApplicationAction quit || fail "cannot activate quit"
  waitFor 20 test -s "$exitStatusFile" || fail "the process did not end"
  [ "$(cat "$exitStatusFile")" = 0 ] || fail "exit status $(cat "$exitStatusFile")"
}

testALinkThatStartsTheApplicationReachesThePage() {
  local link="brimlet://auth?access_token=cold&refresh_token=start"
  appLog="$artifacts/brimlet-cold-start.log"
  : >"$appLog"
  BRIMLET_CONSOLE_TO_STDOUT=1 G_MESSAGES_DEBUG=brimlet BRIMLET_SHELL_TEST_SCRIPT="$here/probe.js" \
    "$binary" "$link" >"$appLog" 2>&1 &
  local pid=$!
  waitFor 60 logHas "probe:deep-link" || { kill "$pid"; fail "the page never received the starting link"; }
  expectLog "probe:deep-link [\"$link\"] [\"$link\"] /brimlet.html" || { kill "$pid"; return 1; }
  waitFor 20 logHas "probe:credentials" || { kill "$pid"; fail "the second run reported no credentials"; }
  expectLog "probe:credentials kept-across-runs deleted bad-key-refused" || { kill "$pid"; return 1; }
  activateApplicationAction quit || kill "$pid"
  waitFor 20 processEnded "$pid" || fail "the second run did not end"
}

testNoLogHoldsTheSecret() {
  ! grep -r -q -F "shell-secret-7f3a" "$artifacts" --include='*.log' || fail "a log holds the stored secret"
}

runTest testProductDocumentLoads
runTest testTheBridgeAnswersOnlyItsOwnScript
runTest testCredentialsLiveInTheSecretStore
runTest testWindowSizeAndLimits
runTest testLinksGoToTheSystemOpenerAndTheWindowStays
runTest testDeepLinkReachesTheRunningInstance
runTest testForwardedUrlsOfOtherSchemesAreDropped
runTest testTheSchemeIsRegisteredForTheUser
runTest testScreenshotShowsTheWindow
runTest testTheConsoleIsOneMenuItemAway
runTest testQuitEndsTheProcessCleanly
runTest testALinkThatStartsTheApplicationReachesThePage
runTest testNoLogHoldsTheSecret
finish
