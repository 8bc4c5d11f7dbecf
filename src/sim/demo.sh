#!/bin/sh
# A headless tour of Quillet's device link: show a ticket, download a block to the K4750
# simulator and upload it back, with quillet-cli. Needs no display and no printer.
#
#   demo.sh BIN_DIR [SAMPLE_BLOCK.K4B]
#
# BIN_DIR is the build's bin folder (quillet-cli and k4750-sim). SETTINGS in the environment
# sets the line speed (default 115200,n,8,1, so the tour takes a few seconds).
set -eu

bin=${1:?usage: demo.sh BIN_DIR [SAMPLE_BLOCK.K4B]}
cli="$bin/quillet-cli"
sim="$bin/k4750-sim"
settings=${SETTINGS:-115200,n,8,1}
for tool in "$cli" "$sim"; do
    [ -x "$tool" ] || { echo "demo: $tool is missing; build the project first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quillet-demo.XXXXXX")
simpid=
cleanup() {
    [ -n "$simpid" ] && kill "$simpid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

step() { printf '\n== %s\n' "$*"; }

# Starts the simulator in the background and waits for the device path on its first line.
runs=0
start_sim() {
    runs=$((runs + 1))
    log="$work/sim$runs.log"
    "$sim" "$@" --settings "$settings" >"$log" 2>&1 &
    simpid=$!
    i=0
    while [ ! -s "$log" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
    device=$(head -n 1 "$log")
    case "$device" in /dev/*) ;; *) echo "demo: the simulator did not start:" >&2; cat "$log" >&2; exit 1 ;; esac
}

wait_sim() {
    status=0
    wait "$simpid" || status=$?
    simpid=
    tail -n +2 "$log" | sed 's/^/    /'
    return $status
}

block=${2:-}
if [ -z "$block" ] && [ -f "$bin/examples/Sample Block.K4B" ]; then
    block="$bin/examples/Sample Block.K4B"
fi
if [ -z "$block" ]; then
    # No sample at hand: an empty block (end marker, no keys, "0" fill, "00", check word).
    block="$work/Sample Block.K4B"
    printf ':8000%016d%07980d00D492\r\n' 0 0 >"$block"
fi
cp "$block" "$work/sent.K4B"

step "The sample block $(basename "$block") holds these tickets (number and key):"
"$cli" list "$work/sent.K4B" | sed 's/^/    /'
first=$("$cli" list "$work/sent.K4B" | head -n 1 | cut -d ' ' -f 1)
if [ -n "$first" ]; then
    step "Ticket $first as the editor shows it (tokens: C control code, P print code; ÷ blank, ¬ line end):"
    "$cli" show --color=never "$work/sent.K4B" "$first" | sed 's/^/    /'
fi

step "Starting the K4750 simulator in ticket buffer capture (parameter 78) at $settings"
start_sim --capture "$work/captured.K4B"
echo "    the simulated printer listens on $device"

step "Downloading the block to $device"
"$cli" download "$work/sent.K4B" --device "$device" --settings "$settings" | sed 's/^/    /'
step "What the simulated printer received:"
wait_sim || { echo "demo: the simulator refused the download" >&2; exit 1; }

step "Starting the simulator in ticket buffer transmission (parameter 77): it sends the captured block back"
start_sim --transmit "$work/captured.K4B"
step "Uploading the block from $device"
"$cli" upload "$work/received.K4B" --device "$device" --settings "$settings" --timeout 60 2>&1 | sed 's/^/    /'
wait_sim

step "Comparing the uploaded block with the one sent"
if cmp -s "$work/sent.K4B" "$work/received.K4B"; then
    echo "    identical: $(wc -c <"$work/received.K4B") bytes, the image and CR LF"
    "$cli" verify "$work/received.K4B" | sed 's/^/    check: /'
else
    echo "    the uploaded block differs from the one sent" >&2
    exit 1
fi
step "Done. Try the same with the window: run k4750-sim --capture OUT.K4B --link /tmp/ttyK4750, then in Quillet
   choose K4750 Communications > Serial Port Configuration and answer /tmp/ttyK4750:9600,n,8,1."
