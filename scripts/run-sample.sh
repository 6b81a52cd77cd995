#!/usr/bin/env bash
# Installs what is missing, builds the release preset and boots the sample game in the headless player,
# with the sample goscon server on loopback so the game shows a handshake and a message round trip.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
port=$((20000 + RANDOM % 20000))
build/release/tools/goscon_server --port "$port" > build/release/goscon_server.log 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
sleep 0.3
printf '{ "server": "127.0.0.1:%s" }\n' "$port" > build/release/sample-server.json
# A tap on the rich-text link, a tap beside the button (the input receiver reports it), then a tap and a held press on the sample's
# button in the middle of the 1920 x 1080 screen; a long press on the repeating button at the lower
# left; a pull down on the list at the right; a drag up on the list of 1,000 rows at the upper left,
# then a tap on the button of row 5.
pointer="30:down:690,250;32:up:690,250;60:down:200,200;64:up:200,200;80:down:960,540;82:up:960,540;90:down:960,540;110:up:960,540"
pointer+=";120:down:360,290;190:up:360,290"
pointer+=";200:down:1560,600;202:move:1560,560;204:move:1560,520;206:move:1560,480;208:move:1560,440;210:move:1560,400"
pointer+=";212:move:1560,360;214:move:1560,320;216:move:1560,280;218:move:1560,240;220:move:1560,200;222:up:1560,200"
pointer+=";230:down:200,450"
for step in $(seq 1 10); do pointer+=";$((230 + 2 * step)):move:200,$((450 + 45 * step))"; done
pointer+=";252:up:200,900;280:down:353,845;282:up:353,845"
build/release/tools/gamehost --frames "${FRAMES:-300}" --config build/release/sample-server.json --pointer "$pointer" \
  --persistent build/release/sample-persistent "$@" build/release/sample-app
echo "--- the sample server's log ---"
cat build/release/goscon_server.log
