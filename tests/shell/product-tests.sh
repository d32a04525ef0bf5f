#!/usr/bin/env bash
# The product inside the real shell (run by ./run, inside xvfb-run and
# dbus-run-session): a "brimlet:" sign-in link forwarded to the running
# instance reaches the product, which sets the session with the account
# service (the browser tests' fake) and opens the chat.
#   product-tests.sh <brimlet binary> <artifacts folder>
set -uo pipefail
binary="$1"
artifacts="$2/product"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=tests/shell/lib.sh
source "$here/lib.sh"

mkdir -p "$artifacts"
makeSandbox "$artifacts/sandbox"
appLog="$artifacts/brimlet.log"
serviceFile="$artifacts/service.json"
: >"$appLog"
rm -f "$serviceFile"

node "$here/product-fake-service.mjs" "$serviceFile" >"$artifacts/service.log" 2>&1 &
servicePid=$!
appPid=""
cleanUp() {
  [ -n "$appPid" ] && kill "$appPid" 2>/dev/null
  kill "$servicePid" 2>/dev/null
}
trap cleanUp EXIT
waitFor 30 test -s "$serviceFile" || { echo "the fake account service did not start: $(cat "$artifacts/service.log")" >&2; exit 1; }
field() { node -e 'console.log(JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"))[process.argv[2]])' "$serviceFile" "$1"; }

# Points the product at the fake service and reports each screen it shows.
watcher="$artifacts/product-watcher.js"
cat >"$watcher" <<SCRIPT
window.__BRIMLET_ACCOUNT_SERVICE__ = { url: "$(field url)", anonKey: "$(field anonKey)" };
(() => {
  let shown = "";
  let greeted = false;
  const report = () => {
    const screen = ["brimlet-chat", "brimlet-onboarding", "brimlet-login"].find((tag) => document.querySelector(tag));
    if (screen && screen !== shown) { shown = screen; console.log("product:screen " + screen); }
    if (!greeted && document.querySelector("brimlet-chat .chat-bubble")) { greeted = true; console.log("product:greeted"); }
  };
  new MutationObserver(report).observe(document, { childList: true, subtree: true });
})();
SCRIPT

BRIMLET_CONSOLE_TO_STDOUT=1 G_MESSAGES_DEBUG=brimlet BRIMLET_SHELL_TEST_SCRIPT="$watcher" \
  "$binary" >"$appLog" 2>&1 &
appPid=$!

testFirstLaunchShowsOnboarding() {
  waitFor 60 logHas "product:screen brimlet-onboarding" || fail "no onboarding screen: $(grep -m3 -i 'error' "$appLog")"
}

testASignInLinkForwardedToTheRunningShellOpensTheChat() {
  local link="brimlet://auth?access_token=$(field accessToken)&refresh_token=$(field refreshToken)"
  runSecondInstance "$link" || fail "the second invocation did not exit cleanly"
  waitFor 30 logHas "product:screen brimlet-chat" || fail "the chat did not open: $(grep -m3 -i 'error' "$appLog")"
  waitFor 10 logHas "product:greeted" || fail "the assistant did not greet"
}

testNoLogHoldsTheTokens() {
  ! grep -r -q -F "$(field refreshToken)" "$artifacts" --include="*.log" || fail "a log holds the refresh token"
}

runTest testFirstLaunchShowsOnboarding
runTest testASignInLinkForwardedToTheRunningShellOpensTheChat
runTest testNoLogHoldsTheTokens
activateApplicationAction quit >/dev/null 2>&1 || true
waitFor 20 processEnded "$appPid" || kill "$appPid" 2>/dev/null
finish
