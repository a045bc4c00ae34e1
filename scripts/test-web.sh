#!/usr/bin/env bash
# The web player's tests: builds it (scripts/build-web.sh), then drives Debian's Chromium with
# playwright-core (npm; it downloads no browser) through tests/web/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
web="${GLIMPLAY_WEB_BUILD_DIR:-$root/build-web}"
native="${GLIMPLAY_BUILD_DIR:-$root/build}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

"$root/scripts/build-web.sh"
missing=()
command -v chromium >/dev/null || missing+=(chromium)
command -v npm >/dev/null || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "test-web: installing ${missing[*]}" >&2
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
cd "$root/tests/web"
npm ci --no-audit --no-fund --loglevel=error
GLIMPLAY_WEB_DIST="$web/dist" GLIMPLAY_BUILD_DIR="$native" node --test --test-concurrency=1
