#!/usr/bin/env bash
# The page's tests in a real browser: builds the web page (the web preset), installs the
# pinned puppeteer-core (tests/web/package-lock.json) when missing, and runs tests/web/
# in headless Chromium. Needs build/tumble for the desktop's frames (scripts/setup.sh
# default). Pictures of every test land in build-web/browser-shots/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh web
if ! command -v npm >/dev/null; then
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends npm
fi
if [[ ! -d tests/web/node_modules/puppeteer-core ]]; then
  npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
fi
rm -rf build-web/browser-shots
cd tests/web
node --test --test-concurrency=1 .
