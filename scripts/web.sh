#!/usr/bin/env bash
# Builds the web page (WebAssembly + WebGL2) and serves it on this machine.
#   scripts/web.sh             build, then serve on http://127.0.0.1:8022/
#   scripts/web.sh --lan       serve to the local network too (open the printed address
#                              on a phone on the same Wi-Fi)
#   scripts/web.sh --port N    another port;  --build-only: build and stop
# The half-back's video needs the advert network's secrets: they are served to the page
# from this shell's TUMBLE_AD_MEDIA_KEY and TUMBLE_AD_CLIENT_ID, never built into it.
set -euo pipefail
cd "$(dirname "$0")/.."
serve_args=()
build_only=0
while (($#)); do
  case "$1" in
    --lan) serve_args+=(--lan) ;;
    --port) serve_args+=(--port "$2"); shift ;;
    --build-only) build_only=1 ;;
    -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
scripts/setup.sh web
((build_only)) && exit 0
exec python3 scripts/web_serve.py build-web/page "${serve_args[@]}"
