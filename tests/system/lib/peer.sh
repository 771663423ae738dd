# A scratch installation that names an image server on loopback. Source it
# after setting BUILD and SOURCE; it starts from the shared scratch folder
# (lib/scratch.sh), sets SERVER and port, and stops a started server
# ($server) on exit.
source "$SOURCE/tests/system/lib/scratch.sh" "$BUILD" "$SOURCE"
SERVER=$BUILD/tools/imageserver/quorin-imageserver
server=""
on_exit '[ -n "$server" ] && kill "$server" 2>/dev/null'

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null ||
       echo $((40000 + RANDOM % 20000)))
printf '[IP]\r\n127.0.0.1\r\n[Port]\r\n%s\r\n' "$port" > data/theStrings.ini
