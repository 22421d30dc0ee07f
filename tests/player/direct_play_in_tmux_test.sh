#!/usr/bin/env bash
# pelvano in tmux as a user who points it at files: direct play of a read-only FLI file with a
# space in its name from an empty folder, an FLC file, the keys between files, files it cannot
# play, a display that cannot be opened; and the DOS flow of a tree moved elsewhere, whose two
# programs find the intro installed beside them, and what pelvano says when PELVANO.CFG is missing.
# Usage: direct_play_in_tmux_test.sh PELVANO PELVANO_SETUP
source "$(dirname "$0")/../hosts/terminal/tmux_harness.sh"
built_pelvano="$1"
built_setup="$2"

# Animations of one colour all over: NAME MAGIC WIDTH HEIGHT SPEED FRAMES RED GREEN BLUE. FLI
# (AF11) speeds are jiffies and components 0-63; FLC (AF12) speeds milliseconds, components 0-255.
python3 - "$WORK" <<'PYTHON'
import struct, sys
folder = sys.argv[1]

def animation(name, magic, width, height, speed, frames, rgb):
    palette_kind = 11 if magic == 0xAF11 else 4
    palette = struct.pack("<HBB", 1, 0, 0) + bytes(rgb) * 256  # one packet: all 256 entries
    chunks = [struct.pack("<IH", 6 + len(palette), palette_kind) + palette,
              struct.pack("<IH", 6, 13)]  # black: every pixel colour 0
    frame_one = b"".join(chunks)
    records = [struct.pack("<IHH8x", 16 + len(frame_one), 0xF1FA, 2) + frame_one]
    records += [struct.pack("<IHH8x", 16, 0xF1FA, 0)] * frames  # frames 2..N and the ring frame
    body = b"".join(records)
    header = struct.pack("<IHHHHHHI", 128 + len(body), magic, frames, width, height, 8, 3, speed)
    with open(f"{folder}/{name}", "wb") as out:
        out.write(header.ljust(128, b"\0") + body)

animation("white.fli", 0xAF11, 320, 200, 7, 30, (63, 63, 63))
animation("slow.fli", 0xAF11, 320, 200, 35, 40, (63, 63, 63))
animation("green.fli", 0xAF11, 320, 200, 7, 20, (0, 63, 0))
animation("intro.fli", 0xAF11, 320, 200, 7, 30, (63, 63, 63))
animation("red.flc", 0xAF12, 160, 100, 100, 10, (255, 0, 0))
animation("slow.flc", 0xAF12, 160, 100, 1000, 20, (255, 0, 0))

# Frame 1 sets entries 0-15 alone and fills the picture with colour 40, which the VGA BIOS loads
# as bright red with mode 13h.
palette = struct.pack("<HBB", 1, 0, 16) + bytes((9, 9, 9)) * 16
line = bytes((3, 127, 40, 127, 40, 66, 40))  # 127 + 127 + 66 pixels of colour 40
frame_one = (struct.pack("<IH", 6 + len(palette), 11) + palette +
             struct.pack("<IH", 6 + 200 * len(line), 15) + line * 200)
records = [struct.pack("<IHH8x", 16 + len(frame_one), 0xF1FA, 2) + frame_one]
records += [struct.pack("<IHH8x", 16, 0xF1FA, 0)] * 41
body = b"".join(records)
header = struct.pack("<IHHHHHHI", 128 + len(body), 0xAF11, 40, 320, 200, 8, 3, 35)
with open(f"{folder}/sixteen.fli", "wb") as out:
    out.write(header.ljust(128, b"\0") + body)
PYTHON
mkdir -p "$WORK/films" "$WORK/empty"
mv "$WORK/white.fli" "$WORK/films/my movie.fli"
chmod a-w "$WORK/films/my movie.fli" "$WORK/films"

white=$'48;2;255;255;255'
green=$'48;2;0;255;0'
red=$'48;2;255;0;0'
# wait_for_colour SGR: until the pane shows the picture in that direct colour.
wait_for_colour() {
  wait_until 30 "the picture in $1" screen pane_shows_colour "$1" || missed
}
pane_shows_colour() { grep -qF -- "$1" <<<"$(tm capture-pane -p -e)"; }
errors_are() {
  local got
  got="$(cat "$WORK/err")"
  [[ "$got" == "$1" ]] || fail "standard error holds '$got', not '$1'"
}

# --- direct play: a read-only file with a space in its name, from an empty folder -------------
EXTRA_ENV="COLORTERM=truecolor" start_pane 100 40
run "cd $WORK/empty && $built_pelvano \"$WORK/films/my movie.fli\" 2>$WORK/err"
wait_for_colour "$white"
expect_exit 0
errors_are ""
[[ -z "$(ls -A "$WORK/empty")" ]] || fail "direct play left files behind: $(ls -A "$WORK/empty")"

# --- n goes on to the next file (an FLC of its own size), q ends the program -------------------
EXTRA_ENV="COLORTERM=truecolor" start_pane 100 40
run "cd $WORK/empty && $built_pelvano $WORK/slow.fli $WORK/slow.flc $WORK/slow.fli 2>$WORK/err"
wait_for_colour "$white"
keys n
wait_for_colour "$red"  # slow.flc
keys q
# Within expect_exit's 20 seconds: long before the 40 seconds the files would play.
expect_exit 0
errors_are ""

# --- after a file that set every colour green, one that sets only 0-15 shows the BIOS's red ---
EXTRA_ENV="COLORTERM=truecolor" start_pane 100 40
run "cd $WORK/empty && $built_pelvano $WORK/green.fli $WORK/sixteen.fli 2>$WORK/err"
wait_for_colour "$green"
keys n
wait_for_colour "$red"
keys q
expect_exit 0
errors_are ""

# --- files it cannot play are named; the others play (a folder: its animations); exit 1 ------
EXTRA_ENV="COLORTERM=truecolor" start_pane 100 40
run "cd $WORK/empty && $built_pelvano $WORK/missing.fli $WORK/films $WORK/red.flc 2>$WORK/err"
expect_exit 1
errors_are "pelvano: $WORK/missing.fli: No such file or directory"

# --- a display that cannot be opened: the terminal serves, with one line said ------------------
EXTRA_ENV="COLORTERM=truecolor" start_pane 100 40
run "cd $WORK/empty && DISPLAY=:97 $built_pelvano \"$WORK/films/my movie.fli\" 2>$WORK/err"
wait_for_colour "$white"
expect_exit 0
[[ "$(wc -l <"$WORK/err")" == 1 ]] || fail "not one line on standard error: $(cat "$WORK/err")"
grep -q "using the terminal instead" "$WORK/err" || fail "no word of the fallback: $(cat "$WORK/err")"

# --- the DOS flow of a moved tree: the installed intro where the folder has none ---------------
mkdir -p "$WORK/tree/bin" "$WORK/tree/share/pelvano" "$WORK/links" "$WORK/dos"
cp "$built_pelvano" "$WORK/tree/bin/pelvano"
cp "$built_setup" "$WORK/tree/bin/pelvano-setup"
cp "$WORK/intro.fli" "$WORK/tree/share/pelvano/OXTA.DAT"
ln -s "$WORK/tree/bin/pelvano" "$WORK/links/pelvano"
ln -s "$WORK/tree/bin/pelvano-setup" "$WORK/links/pelvano-setup"
EXTRA_ENV="COLORTERM=truecolor" start_pane 100 40
run "cd $WORK/dos && $WORK/links/pelvano-setup 2>$WORK/err"
wait_for_colour "$white"
wait_for "           2 - Play Once, then quit"
type_text 2
keys Enter
expect_exit 0
errors_are ""
[[ "$(cat "$WORK/dos/PELVANO.CFG")" == $'2\r' ]] || fail "pelvano-setup wrote: $(od -c "$WORK/dos/PELVANO.CFG")"
EXTRA_ENV="COLORTERM=truecolor" start_pane 100 40
run "cd $WORK/dos && $WORK/links/pelvano 2>$WORK/err"
wait_for_colour "$white"
wait_for "X - Exit Pelvano v1.20"
keys x
expect_exit 0
errors_are ""

# The folder's own intro comes first.
cp "$WORK/green.fli" "$WORK/dos/oxta.dat"
EXTRA_ENV="COLORTERM=truecolor" start_pane 100 40
run "cd $WORK/dos && $WORK/links/pelvano 2>$WORK/err"
wait_for_colour "$green"
wait_for "X - Exit Pelvano v1.20"
keys x
expect_exit 0

# --- no PELVANO.CFG: the screen's message, then the ways on -----------------------------------
start_pane 100 40
run "cd $WORK/empty && $WORK/links/pelvano"
expect_exit 2
expect_screen "Invalid Config File, Please Run Setup.Exe"
expect_screen "pelvano: no PELVANO.CFG in this folder: run pelvano-setup here first, or play a file directly with pelvano FILE"

finish
