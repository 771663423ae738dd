# A scratch installation that names an image server on loopback. Source it
# after setting BUILD and SOURCE; it leaves the shell in the scratch folder
# with SERVER, port, fail and failures set, and stops a started server
# ($server) on exit.

SERVER=$BUILD/tools/imageserver/quorin-imageserver
WORK=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$WORK"' EXIT
cd "$WORK"
cp -r "$SOURCE/data" .
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null ||
       echo $((40000 + RANDOM % 20000)))
printf '[IP]\r\n127.0.0.1\r\n[Port]\r\n%s\r\n' "$port" > data/theStrings.ini
