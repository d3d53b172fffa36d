#!/usr/bin/env bash
# The demo: installs what is needed, builds the client, starts the stand-in service (service/)
# with its demo account on the fixed loopback ports 18080-18082 and 18021, and opens the client
# against it; sign in as demo / demo123.
#
# Without a display ($DISPLAY empty) the client runs under Xvfb through a short tour instead: it
# signs in as demo, opens a folder, turns to each tab page and saves a picture of each step (the
# tour is a command file the client reads from CORVALE_QT_SCRIPT, see platform/qt/script.h). The
# pictures' paths are printed at the end.
#
# Environment: CORVALE_BUILD_DIR (default build) is the build folder, shared with
# scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-deps.sh

build=${CORVALE_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target corvale
client="$build/app/corvale"

work=$(mktemp -d "${TMPDIR:-/tmp}/corvale-demo.XXXXXX")
standin_pid=
stop_standin() {
  if [ -n "$standin_pid" ] && kill -0 "$standin_pid" 2>/dev/null; then
    kill "$standin_pid"
    wait "$standin_pid" 2>/dev/null || true
  fi
}
trap stop_standin EXIT

# The stand-in prints one line with its ports once everything listens.
/usr/bin/python3 -m service >"$work/standin.json" 2>"$work/standin.log" &
standin_pid=$!
for _ in $(seq 1 300); do
  [ -s "$work/standin.json" ] && break
  if ! kill -0 "$standin_pid" 2>/dev/null; then
    echo "run: the stand-in service did not start (ports 18080-18082 and 18021 free?):" >&2
    cat "$work/standin.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$work/standin.json" ]; then
  echo "run: the stand-in service did not report its ports; see $work/standin.log" >&2
  exit 1
fi

export CORVALE_SERVICE_URL=http://127.0.0.1:18080/
export CORVALE_FOLDER_URL=http://127.0.0.1:18081/
export CORVALE_DOWNLOAD_URL=http://127.0.0.1:18082/
export CORVALE_FTP_HOST=127.0.0.1:18021

if [ -n "${DISPLAY:-}" ]; then
  echo "run: stand-in service on 127.0.0.1:18080; sign in as demo / demo123"
  "$client" --frontend=qt
  exit $?
fi

# The tour, in a home of its own so the member's saved login is left alone.
pictures="$work/pictures"
mkdir -p "$pictures" "$work/home/Documents" "$work/home/Desktop"
tour="$work/tour.jsonl"
{
  echo '{"cmd":"await","win":"login","state":"shown","timeout_ms":60000}'
  echo '{"cmd":"set","win":"login","ctl":"编辑框1","text":"demo"}'
  echo '{"cmd":"set","win":"login","ctl":"编辑框2","text":"demo123"}'
  echo "{\"cmd\":\"shot\",\"win\":\"login\",\"file\":\"$pictures/01-login.png\"}"
  echo '{"cmd":"click","win":"login","ctl":"按钮1"}'
  echo '{"cmd":"await","win":"login","state":"gone","timeout_ms":30000}'
  echo '{"cmd":"await","win":"main","ctl":"列表框2","state":"items","timeout_ms":30000}'
  echo '{"cmd":"select","win":"main","ctl":"选择夹1","index":1}'
  echo '{"cmd":"select","win":"main","ctl":"列表框2","index":1}'
  echo '{"cmd":"sleep","ms":2500}'
  echo "{\"cmd\":\"shot\",\"win\":\"main\",\"file\":\"$pictures/02-folder.png\"}"
  for page in 0 2 3 4 5 6 7 8; do
    echo "{\"cmd\":\"select\",\"win\":\"main\",\"ctl\":\"选择夹1\",\"index\":$page}"
    echo '{"cmd":"sleep","ms":3000}'
    echo "{\"cmd\":\"shot\",\"win\":\"main\",\"file\":\"$pictures/03-page-$page.png\"}"
  done
  echo '{"cmd":"quit"}'
} >"$tour"

echo "run: no display; touring the client under Xvfb (about a minute)"
status=0
HOME="$work/home" XDG_DOCUMENTS_DIR="$work/home/Documents" XDG_DESKTOP_DIR="$work/home/Desktop" \
  CORVALE_QT_SCRIPT="$tour" timeout 300 \
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$client" --frontend=qt \
  >"$work/client.log" 2>&1 || status=$?
grep '^corvale: script' "$work/client.log" >&2 || true
echo "run: pictures of the tour:"
ls -1 "$pictures"/*.png 2>/dev/null | sed 's/^/  /'
if [ "$status" -ne 0 ]; then
  echo "run: the client ended with status $status; its log: $work/client.log" >&2
fi
exit "$status"
