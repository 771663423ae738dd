#!/usr/bin/env bash
# --check: the settings, the folders and every asset named, one try of the
# image server, and status 0 only when all is well. The piece's own log
# names the settings file and the line of each odd value.
set -u
. "$2/tests/system/lib/scratch.sh"
SERVER=$BUILD/tools/imageserver/quorin-imageserver
server=""
on_exit '[ -n "$server" ] && kill "$server" 2>/dev/null'

check() { "$QUORIN" --check "$@" >out.txt 2>err.txt; }
says() { grep -qF -- "$1" out.txt || fail "--check does not say \"$1\": $(cat out.txt)"; }

# A checkout without settings: all is well, every asset named.
check || fail "--check of the checkout ended with $?: $(cat out.txt err.txt)"
says "files are read from: data (in $WORK, which has a data folder"
says "settings: data/theStrings.ini (missing); the piece runs without an image server"
for name in title.png CopyRight.png light1.bmp light2.bmp spheremap.bmp logo.x logo.bmp ground.bmp; do
    grep -q "^$name (.*): data/$name, " out.txt || fail "$name is not named: $(cat out.txt)"
done
says "title.png (the title image): data/title.png, 256 x 256 PNG"
tail -n1 out.txt | grep -qx "all is well" || fail "the last line is not the verdict: $(tail -n1 out.txt)"

# Settings as a Windows editor leaves them, naming a server that runs.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$SERVER" --port "$port" 2>server.txt &
server=$!
wait_for_line server.txt "listening on port $port" || fail "the server did not start: $(cat server.txt)"
printf '\xEF\xBB\xBF[IP] \r\n127.0.0.1\r\n[Port]\r\n%s\r\n' "$port" >data/theStrings.ini
check
[ $? -eq 1 ] || fail "odd settings lines passed the check"
says 'problem: data/theStrings.ini line 1: "\xEF\xBB\xBF[IP] " read as [IP]'
says "image server 127.0.0.1:$port: registered as slot"
printf '[IP]\n127.0.0.1\n[Port]\n%s\n' "$port" >data/theStrings.ini
check || fail "plain settings and a running server: status $?: $(cat out.txt)"

# The server gone, and a port that is not a number: the piece's log names both.
kill "$server"
wait "$server" 2>/dev/null
server=""
check
[ $? -eq 1 ] || fail "a server that is not there passed the check"
says "problem: image server 127.0.0.1:$port: not reached"
printf '[IP]\n127.0.0.1\n[Port]\n%sx0\n' "$port" >data/theStrings.ini
"$QUORIN" --headless --verbose --frames 3 2>run.txt || fail "the run ended with $?"
grep -qF "quorin: warning: data/theStrings.ini line 4: port \"${port}x0\" read as $port" run.txt ||
    fail "the piece does not name the odd line: $(cat run.txt)"

# Installed: no data folder here; a damaged title of the user's own is named
# by its path, a missing light by every folder searched.
mkdir -p installed home/.config/quorin
cd installed
echo "not a picture" >../home/.config/quorin/title.png
HOME=$WORK/home XDG_CONFIG_HOME= XDG_STATE_HOME= "$QUORIN" --check >../out.txt 2>../err.txt
[ $? -eq 1 ] || fail "a damaged title passed the check"
cd ..
says "files are read from: $WORK/home/.config/quorin, $WORK/home/.local/state/quorin, "
says "problem: title.png (the title image): $WORK/home/.config/quorin/title.png: "
grep -q "^problem: light1.bmp (a light): cannot read light1.bmp (in none of $WORK/home/.config/quorin, " out.txt ||
    fail "the missing light does not name the folders: $(cat out.txt)"

# The piece itself names the damaged title by the path it was read from.
mkdir -p home/.local/state/quorin
cp "$SOURCE"/data/* home/.local/state/quorin/
cd installed
HOME=$WORK/home XDG_CONFIG_HOME= XDG_STATE_HOME= "$QUORIN" --headless --frames 3 2>../err.txt
[ $? -eq 1 ] || fail "a damaged title did not stop the start-up"
cd ..
tail -n1 err.txt | grep -q "start-up failed: building the world: cannot load the title image $WORK/home/.config/quorin/title.png" ||
    fail "the start-up failure does not name the damaged title's path: $(tail -n1 err.txt)"
exit $failures
