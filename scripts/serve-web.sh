#!/usr/bin/env bash
# Serves the built web page on this machine only (127.0.0.1) and says where:
# at port 8000 when it is free, else at one the system picks.
#
#   serve-web.sh FOLDER
set -euo pipefail

folder=${1:-build-web}
if [ ! -f "$folder/index.html" ]; then
    echo "No page in $folder: build it with 'make web'" >&2
    exit 1
fi
port=$(python3 -c '
import socket
for port in (8000, 0):
    with socket.socket() as probe:
        try:
            probe.bind(("127.0.0.1", port))
        except OSError:
            continue
        print(probe.getsockname()[1])
        break
')
echo "The game is at http://127.0.0.1:$port/ (Ctrl-C stops the server; its log is $folder/serve.log)"
exec python3 -m http.server --bind 127.0.0.1 --directory "$folder" "$port" >"$folder/serve.log" 2>&1
