#!/bin/sh
# Starts the player on a virtual X server, in a throw-away home, with every service address on a closed
# local port, and waits for its 390 × 844 window.
set -eu
program=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
for service in CATALOG_ORIGIN PREVIEWS_ORIGIN LYRICS_ORIGIN WEB_PLAYER_ORIGIN EMBED_ORIGIN BACKEND_URL \
               RELEASES_URL CONTRIBUTORS_ORIGIN RECOGNITION_URL; do
  export "ZEDUZIZUZ_$service=http://127.0.0.1:9"
done
export ZEDUZIZUZ_AUDIO_SINK="fakesink sync=true" QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox FENN_DISABLE_KEYCHAIN=1
# GStreamer's list of its plugins, which a fresh cache folder would have rebuilt (0.15 s), is the one the
# other tests share.
export GST_REGISTRY="${GST_REGISTRY:-${TMPDIR:-/tmp}/zeduzizuz-tests-gst-registry-$(id -u).bin}"
unset QT_QPA_PLATFORM QT_QUICK_BACKEND

exec xvfb-run -a -n 300 -s '-screen 0 1280x1024x24 -noreset' sh -c '
  "$1" >"$HOME/log" 2>&1 &
  player=$!
  for attempt in $(seq 1 1500); do
    if xwininfo -root -tree | grep -q "(\"zeduzizuz\" \"ZeduZizuz\")  390x844"; then
      kill $player; wait $player || true
      exit 0
    fi
    if ! kill -0 $player 2>/dev/null; then
      break
    fi
    sleep 0.02
  done
  kill $player 2>/dev/null || true
  cat "$HOME/log"
  echo "no window" >&2
  exit 1
' start "$program"
