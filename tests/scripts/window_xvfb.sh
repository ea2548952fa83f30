#!/usr/bin/env bash
# The window executable on a virtual X server: answers typed with xdotool,
# screenshots taken with ImageMagick and read pixel by pixel. It checks the
# start-up question, the 16-colour title (the three outlines' corners, the
# title lines' colours), the creation screen's introduction, the end of a run
# through the game's own end, the 4-colour title before and after a resize
# (and that, left to choose, the window draws it with SDL's software renderer
# rather than the processor's OpenGL), and that closing the window (the
# message a window manager sends for its close button) during the title tune
# and during a pause, SIGTERM, SIGINT, and Ctrl-C and Ctrl-Q in the window
# each end the game at once, writing nothing: status 0 for the close button,
# 128 + the signal otherwise. Left to choose its renderer under Xvfb, the
# window never maps an OpenGL driver and runs on few threads. Alt+Enter
# takes the window to the full screen with the picture at 4:3 between black
# bars, and back as it was, with no window manager and then under openbox.
# Last, started by the launcher on its first run with the standard output
# going nowhere a person reads (as the desktop menu starts it), the window
# tells the player where the record lives, and after a defeat that the
# record holds the run, in words read back by OCR.
#
#   window_xvfb.sh BUILD_DIR SOURCE_DIR
#
# The screenshots stay in BUILD_DIR/window-screenshots; KEEP_WORK=1 keeps the
# runs' folders (their output and error files) too. Exit 77 (skipped) only
# when Xvfb or xdotool is missing.

set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib/check.bash"

build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
source "$source/tests/scripts/lib/heard.bash"
source "$source/tests/scripts/lib/xvfb.bash"

for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
for tool in import convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: ImageMagick's $tool is not installed"
        exit 1
    fi
done
if ! command -v tesseract >/dev/null; then
    echo "FAIL: tesseract, which reads the window's message box, is not installed"
    exit 1
fi
if ! command -v openbox >/dev/null; then
    echo "FAIL: openbox, the window manager for the full screen, is not installed"
    exit 1
fi

game=$build/rqpa-window
if grep -q '^RQPA_WINDOW:BOOL=OFF' "$build/CMakeCache.txt" 2>/dev/null; then
    echo "SKIP: the window executable is not built here (RQPA_WINDOW=OFF)"
    exit 77
fi
if [ ! -x "$game" ]; then
    echo "FAIL: $game is missing"
    exit 1
fi

shots=$build/window-screenshots
rm -rf "$shots"
mkdir -p "$shots"
work=$(mktemp -d "${TMPDIR:-/tmp}/rqpa-window-XXXXXX")
xvfb_pid=
wm_pid=
game_pid=

cleanup() {
    if [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null; then
        kill -KILL "$game_pid" 2>/dev/null
    fi
    [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT


# --- no display at all: a one-line message and status 1 at once, not a game
# that runs where nobody sees it (SDL's offscreen driver) ---
started=$(date +%s%N)
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$game" </dev/null >"$work/no-display.out" 2>"$work/no-display.err" &
no_display_pid=$!
for _ in $(seq 50); do
    kill -0 "$no_display_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$no_display_pid" 2>/dev/null; then
    kill -KILL "$no_display_pid"
    fail "without a display the game is still running after 5 s"
else
    wait "$no_display_pid"
    status=$?
    elapsed_ms=$((($(date +%s%N) - started) / 1000000))
    # Well under the 5 s it is given: a game would be waiting for good. A
    # busy machine starting all the tests at once takes up to a second.
    if [ "$status" = 1 ] && [ "$elapsed_ms" -lt 3000 ]; then
        pass "without a display the game ends with status 1 in $elapsed_ms ms"
    else
        fail "without a display the game ended with status $status after $elapsed_ms ms"
    fi
    # The last line is the game's (a display library may say something first).
    if tail -n 1 "$work/no-display.err" | grep -q '^rqpa-window: no display to open the window on' &&
        [ "$(grep -c '^rqpa-window:' "$work/no-display.err")" = 1 ] && [ ! -s "$work/no-display.out" ]; then
        pass "without a display the game says so in one line"
    else
        fail "without a display the game said: $(cat "$work/no-display.out" "$work/no-display.err")"
    fi
fi

# --- no display, whatever the environment: the game's one line alone, with
# or without a runtime folder (without one the Wayland library would say a
# line of its own), and whichever video drivers the player names ---
for setting in "" "XDG_RUNTIME_DIR=$work" "XDG_RUNTIME_DIR=relative" "WAYLAND_DISPLAY=wayland-9" \
    "SDL_VIDEODRIVER=wayland" "SDL_VIDEODRIVER=x11,wayland"; do
    env -i PATH="$PATH" HOME="$work" ${setting:+"$setting"} "$game" </dev/null >"$work/no-display.out" 2>"$work/no-display.err"
    status=$?
    if [ "$status" = 1 ] && [ "$(wc -l <"$work/no-display.err")" = 1 ] && grep -q '^rqpa-window: ' "$work/no-display.err" &&
        [ ! -s "$work/no-display.out" ]; then
        pass "without a display, with '${setting:-nothing}' set, one line"
    else
        fail "without a display, with '${setting:-nothing}' set, status $status and: $(cat "$work/no-display.out" "$work/no-display.err")"
    fi
done

# --- the X server: a free display number, told through a file descriptor ---
if ! start_xvfb "$work" 1920x1080; then
    echo "FAIL: no X server"
    exit 1
fi
echo "X display $DISPLAY"

# Under the sanitizers: libdbus, which SDL's video uses, keeps a few blocks
# until the end of the process by design.
printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
lsan_options="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp:print_suppressions=0"

# The close button's message, WM_DELETE_WINDOW, sent as a window manager
# sends it (Xvfb has none, and xdotool's windowclose destroys the window).
cat >"$work/close_window.py" <<'PYTHON'
import ctypes, sys
from ctypes import c_int, c_long, c_ulong, c_void_p, c_char_p
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = c_void_p
x.XOpenDisplay.argtypes = [c_char_p]
x.XInternAtom.restype = c_ulong
x.XInternAtom.argtypes = [c_void_p, c_char_p, c_int]
x.XSendEvent.argtypes = [c_void_p, c_ulong, c_int, c_long, c_void_p]
x.XFlush.argtypes = [c_void_p]
x.XCloseDisplay.argtypes = [c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", c_int), ("serial", c_ulong), ("send_event", c_int), ("display", c_void_p),
                ("window", c_ulong), ("message_type", c_ulong), ("format", c_int), ("data", c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", c_long * 24)]
display = x.XOpenDisplay(None)
if not display:
    sys.exit("no display")
window = int(sys.argv[1])
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
PYTHON

# Measures in a screenshot, from the brightness of its pixels (lit: at
# least half the light grey's):
#   outlines SHOT X Y W H: every one-pixel row of the 4-colour title's three
#     outlines, drawn in the area X,Y WxH, is 4 or 5 output rows thick all
#     along its length (a 320x200 picture at 1280x960 has 4.8 rows a row);
#   small SHOT X Y W H: every row of the 16-colour title's three outlines
#     (a 640x480 picture) shows all along, at a third of its brightness or
#     more, in an area smaller than the picture;
#   text SHOT X Y W H ROWS: the first ROWS rows of 8x16 glyphs of a text
#     screen in that area are all of one height and one pitch, within a row.
cat >"$work/measure.py" <<'PYTHON'
import subprocess, sys
what, shot = sys.argv[1], sys.argv[2]
x0, y0, w, h = (int(v) for v in sys.argv[3:7])
size = subprocess.run(["identify", "-format", "%w %h", shot], capture_output=True, text=True, check=True).stdout
width, height = (int(v) for v in size.split())
gray = subprocess.run(["convert", shot, "-colorspace", "gray", "-depth", "8", "gray:-"], capture_output=True,
                      check=True).stdout
if x0 < 0 or y0 < 0 or x0 + w > width or y0 + h > height:
    sys.exit("the area %d,%d %dx%d is not all in the %dx%d screenshot" % (x0, y0, w, h, width, height))
lit = lambda x, y: gray[y * width + x] >= 85
if what == "outlines":
    # (picture row, first and last picture column) of each horizontal line
    lines = [(1, 1, 311), (191, 1, 311), (10, 10, 300), (180, 10, 300), (20, 20, 290), (170, 20, 290)]
    worst = None
    for row, first, last in lines:
        top = y0 + (row - 1) * h // 200
        bottom = y0 + -(-(row + 2) * h // 200)
        for x in range(x0 + -(-(first + 1) * w // 320), x0 + last * w // 320):
            thick = sum(1 for y in range(top, bottom) if lit(x, y))
            if thick not in (4, 5) and worst is None:
                worst = "row %d is %d rows thick at x=%d" % (row, thick, x)
    if worst:
        sys.exit(worst)
    print("all six outline rows are 4 or 5 rows thick all along")
elif what == "small":
    # (picture row, first and last picture column, its colour's brightness)
    lines = [(1, 1, 601, 136), (451, 1, 601, 136), (20, 25, 575, 255), (420, 25, 575, 255), (40, 50, 550, 104),
             (390, 50, 550, 104)]
    for row, first, last, bright in lines:
        centre = y0 + (2 * row + 1) * h // 960
        for x in range(x0 + (first + 1) * w // 640 + 1, x0 + last * w // 640 - 1):
            shown = max(gray[y * width + x] for y in range(centre - 1, centre + 2))
            if shown * 3 < bright:
                sys.exit("row %d of the outlines is lost at x=%d (%d of %d)" % (row, x, shown, bright))
    print("all six outline rows show all along at %dx%d" % (w, h))
elif what == "text":
    rows = int(sys.argv[7])
    tops, heights = [], []
    for r in range(rows):
        band = range(y0 + r * h // 25, y0 + (r + 1) * h // 25)
        ys = [y for y in band if any(lit(x, y) for x in range(x0, x0 + w))]
        if not ys:
            sys.exit("no glyphs in row %d" % (r + 1))
        tops.append(ys[0] - y0 - r * h / 25)
        heights.append(ys[-1] - ys[0] + 1)
    if max(heights) - min(heights) > 1 or max(tops) - min(tops) > 1:
        sys.exit("glyph heights %s, offsets %s" % (heights, [round(t, 1) for t in tops]))
    print("%d rows of glyphs %d to %d rows high, one pitch" % (rows, min(heights), max(heights)))
PYTHON

measure() { # WHAT ARGS...: passes or fails with what measure.py says
    local said
    if said=$(python3 "$work/measure.py" "$@" 2>&1); then
        pass "$said"
    else
        fail "$said ($2)"
    fi
}

# Whether picture pixel (x, y) of the last screenshot is lit, at its
# middle: light grey, or near it after the linear step (its red at half
# intensity or more). The colour found is left in lit_colour.
is_lit() { # X Y PW PH
    lit_colour=$(colour_at "$1" "$2" "$3" "$4")
    [ $((16#${lit_colour:0:2})) -ge $((0xAA / 2)) ]
}

expect_lit() { # X Y PW PH WHAT
    if is_lit "$1" "$2" "$3" "$4"; then
        pass "$5 ($1, $2) is lit ($lit_colour)"
    else
        fail "$5 ($1, $2) is $lit_colour, not lit ($shot)"
    fi
}

# --- one run of the game ---
run=
wid=
square=0
# The renderer: SDL's software one, but for one run that filters in OpenGL
# and one where the window picks its own (empty: SDL_RENDER_DRIVER unset).
# The sanitizers do not look for leaks where the OpenGL driver is loaded.
render_driver=software
start_game() { # NAME [OPTION...]: --square-pixels sets `square`
    run=$work/$1
    shift
    square=0
    case " $* " in *" --square-pixels "*) square=1 ;; esac
    mkdir -p "$run"
    cp "$source/data/highscor.rqp" "$run/"
    local leaks=1
    [ "$render_driver" = software ] || leaks=0
    local driver=(SDL_RENDER_DRIVER="$render_driver")
    [ -n "$render_driver" ] || driver=(-u SDL_RENDER_DRIVER)
    (cd "$run" && exec env "${driver[@]}" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$run.raw" \
        LSAN_OPTIONS="$lsan_options" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=$leaks" \
        "$game" "$@" >"$run/out" 2>"$run/err") &
    game_pid=$!
    wid=$(timeout 20 xdotool search --sync --name '^RQPA$' | head -n1)
    if [ -z "$wid" ]; then
        echo "FAIL: no window appeared"
        cat "$run/err"
        exit 1
    fi
    xdotool windowfocus "$wid"
    measure_window
}

# Waits for the game to end; sets `status`.
status=
wait_for_end() {
    for _ in $(seq 100); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$game_pid" 2>/dev/null; then
        status=running
    else
        wait "$game_pid"
        status=$?
    fi
    game_pid=
}

type_line() { # TEXT
    xdotool windowfocus "$wid"
    xdotool type --delay 40 -- "$1"
    xdotool key Return
}

# --- reading the window ---
shot=
# A screenshot that does not come within 20 s ends the test: import waits
# on for ever on a window whose game has gone.
take() { # NAME
    shot=$shots/$1.png
    timeout 20 import -window "$wid" "$shot"
    if [ $? = 124 ]; then
        fail "no screenshot of the window within 20 s ($1)"
        kill -0 "$game_pid" 2>/dev/null || echo "  the game had ended: $(cat "$run/err")"
        exit 1
    fi
}

# Where the window device puts a picture PW x PH pixels large (the mode's
# own size), centred. By default every picture fills the largest 4:3 area
# of the window. With square pixels the largest whole multiple of 640x480
# that fits the window sets the factor; 200-row pictures are doubled in
# height, every picture is 640 wide. Sets area_x, area_y, area_w, area_h.
scale=1 area_x=0 area_y=0 area_w=640 area_h=480
measure_window() {
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    scale=$((WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480))
    place 640 480
}
# Waits up to 10 s for the window system to give the window the size
# W x H, and measures it: a busy machine only waits longer.
wait_for_size() { # W H
    for _ in $(seq 100); do
        measure_window
        [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ] && return 0
        sleep 0.1
    done
    return 1
}
resize_window() { # W H
    xdotool windowsize "$wid" "$1" "$2"
    wait_for_size "$1" "$2"
}
place() { # PW PH
    local shown_h=$(($2 <= 240 ? 2 * $2 : $2))
    if [ "$square" = 0 ]; then
        if [ $((WIDTH * 3)) -le $((HEIGHT * 4)) ]; then
            area_w=$WIDTH area_h=$((WIDTH * 3 / 4))
        else
            area_w=$((HEIGHT * 4 / 3)) area_h=$HEIGHT
        fi
    else
        area_w=$((640 * scale))
        area_h=$((shown_h * scale))
    fi
    area_x=$(((WIDTH - area_w) / 2))
    area_y=$(((HEIGHT - area_h) / 2))
}

# The window pixel at the middle of picture pixel (x, y) of a picture
# PW x PH pixels large.
at_x() { echo $((area_x + (2 * $1 + 1) * area_w / (2 * $2))); }
at_y() { echo $((area_y + (2 * $1 + 1) * area_h / (2 * $2))); }

colour_at() { # X Y PW PH
    place "$3" "$4"
    convert "$shot" -format "%[hex:p{$(at_x "$1" "$3"),$(at_y "$2" "$4")}]" info:
}

# The colours found in the cell (row, column) of cells CW x CH pixels large.
cell_colours() { # ROW COLUMN CW CH PW PH
    local x0 x1 y0 y1
    place "$5" "$6"
    x0=$((area_x + ($2 - 1) * $3 * area_w / $5))
    x1=$((area_x + $2 * $3 * area_w / $5))
    y0=$((area_y + ($1 - 1) * $4 * area_h / $6))
    y1=$((area_y + $1 * $4 * area_h / $6))
    convert "$shot" -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage -format %c histogram:info:- |
        grep -o '#[0-9A-F]\{6\}' | tr -d '#' | sort -u | tr '\n' ' '
}

# Takes screenshots until the colour at (x, y) is the one expected or the
# time is up.
wait_for_colour() { # NAME X Y PW PH RGB SECONDS
    local tries=$(($7 * 5))
    for _ in $(seq "$tries"); do
        take "$1"
        [ "$(colour_at "$2" "$3" "$4" "$5")" = "$6" ] && return 0
        sleep 0.2
    done
    return 1
}

# Takes screenshots until picture pixel (x, y) is lit or the time is up: a
# resized window shows its new picture.
wait_for_lit() { # NAME X Y PW PH SECONDS
    for _ in $(seq $(($6 * 5))); do
        take "$1"
        is_lit "$2" "$3" "$4" "$5" && return 0
        sleep 0.2
    done
    return 1
}

wait_for_cell_colour() { # NAME ROW COLUMN CW CH PW PH RGB SECONDS
    local tries=$(($9 * 5))
    for _ in $(seq "$tries"); do
        take "$1"
        case " $(cell_colours "$2" "$3" "$4" "$5" "$6" "$7")" in *" $8 "*) return 0 ;; esac
        sleep 0.2
    done
    return 1
}

# How many pixels two screenshots differ in (ImageMagick's absolute error).
differing_pixels() { # PNG PNG
    compare -metric AE "$1" "$2" null: 2>&1
}

# Takes screenshots until two in a row are the same or the time is up: the
# picture has settled, nothing more on its way to the window.
wait_for_still() { # NAME SECONDS
    local before=$work/still.png
    take "$1"
    for _ in $(seq $(($2 * 5))); do
        cp "$shot" "$before"
        sleep 0.2
        take "$1"
        [ "$(differing_pixels "$before" "$shot")" = 0 ] && return 0
    done
    return 1
}

expect_corner() { # X Y PW PH RGB WHAT
    local got
    got=$(colour_at "$1" "$2" "$3" "$4")
    if [ "$got" = "$5" ]; then
        pass "$6 corner ($1, $2) is $5"
    else
        fail "$6 corner ($1, $2) is $got, not $5 ($shot)"
    fi
}

expect_cell() { # ROW COLUMN CW CH PW PH RGB WHAT
    local got
    got=$(cell_colours "$1" "$2" "$3" "$4" "$5" "$6")
    case " $got" in
    *" $7 "*) pass "$8: cell ($1, $2) shows $7" ;;
    *) fail "$8: cell ($1, $2) shows only $got, no $7 ($shot)" ;;
    esac
}

# === Run 1: the 16-colour path, with square pixels ===
start_game vga --square-pixels
echo "window ${WIDTH}x${HEIGHT}, picture at ${area_x},${area_y} size ${area_w}x${area_h}"
if [ $((area_w % 640)) -eq 0 ] && [ "$area_w" -ge 640 ]; then
    pass "the window opens at a whole factor ($((area_w / 640)))"
else
    fail "the window opens at ${WIDTH}x${HEIGHT}, no whole factor of 640x480"
fi

# The start-up text mode: 80x25 cells of 8x16 (640x400), light grey.
if wait_for_cell_colour 01-question 1 1 8 16 640 400 AAAAAA 10; then
    pass "the display question in light grey on the start-up screen"
else
    fail "no light grey question on the start-up screen"
fi

# Every pixel row the same height: the cursor's two scan lines (cell (1, 28),
# after the question) are 2 x the factor rows high, and every run of lit
# rows in the question's cells is a whole multiple of the factor.
lit_rows() { # ROW COLUMN: the heights of the runs of rows with a lit pixel in that 8x16 cell
    local x0 y0 w h
    place 640 400
    x0=$((area_x + ($2 - 1) * 8 * area_w / 640))
    y0=$((area_y + ($1 - 1) * 16 * area_h / 400))
    w=$((8 * area_w / 640))
    h=$((16 * area_h / 400))
    convert "$shot" -crop "${w}x${h}+${x0}+${y0}" +repage -threshold 10% -scale "1x${h}!" -threshold 1% \
        -depth 8 gray:- | od -An -v -tu1 | tr -s ' ' '\n' | grep -v '^$' |
        awk '{ if ($1 > 0) run++; else if (run) { printf "%d ", run; run = 0 } } END { if (run) printf "%d ", run }'
}
take 01-question
cursor=$(lit_rows 1 28)
if [ "$cursor" = "$((2 * scale)) " ]; then
    pass "the cursor is $((2 * scale)) rows high at x$scale"
else
    fail "the cursor's rows at x$scale: ${cursor:-none} ($shot)"
fi
uneven=$(for column in $(seq 1 26); do lit_rows 1 "$column"; done | tr ' ' '\n' | grep -v '^$' |
    awk -v s="$scale" '$1 % s != 0' | head -n 1)
if [ -z "$uneven" ]; then
    pass "every run of lit rows in the question is a whole multiple of x$scale"
else
    fail "a run of $uneven lit rows in the question at x$scale ($shot)"
fi

type_line y
# The title is drawn a line at a time; the record's date is its last.
if wait_for_cell_colour 02-title-16 16 30 8 16 640 480 FFFFFF 10; then
    for corner in "1 1" "601 1" "1 451" "601 451"; do
        read -r x y <<<"$corner"
        expect_corner "$x" "$y" 640 480 FF5555 "outer outline (12)"
    done
    for corner in "25 20" "575 20" "25 420" "575 420"; do
        read -r x y <<<"$corner"
        expect_corner "$x" "$y" 640 480 FFFFFF "middle outline (15)"
    done
    for corner in "50 40" "550 40" "50 390" "550 390"; do
        read -r x y <<<"$corner"
        expect_corner "$x" "$y" 640 480 5555FF "inner outline (9)"
    done
    expect_corner 0 0 640 480 000000 "outside the outlines:"
    expect_cell 4 13 8 16 640 480 FFFF55 "the title line in yellow (14)"
    expect_cell 7 27 8 16 640 480 FF55FF "the game's name in light magenta (13)"
    expect_cell 12 30 8 16 640 480 FFFFFF "the banner heading in white (15)"
else
    fail "the 16-colour title did not appear"
fi

# After the 7.5 s tune: the creation screen in the text mode, its
# introduction in light cyan from row 2, column 5.
if wait_for_cell_colour 03-creation 2 5 8 16 640 400 55FFFF 15; then
    pass "the creation screen's introduction in light cyan (11)"
else
    fail "no light cyan introduction at row 2, column 5 of the creation screen"
fi

# The name goes in light magenta after its question (row 8, column 31),
# then the points are asked on row 11 in light green: its "?" at column 31.
type_line Tester
if wait_for_cell_colour 04-name 11 31 8 16 640 400 55FF55 10; then
    pass "the points are asked in light green (10) once the name is in"
    expect_cell 8 31 8 16 640 400 FF55FF "the name typed in light magenta (13)"
else
    fail "no question for the points after the name ($shot)"
fi
# 30 points for hit points is too many: the game ends on its own.
type_line 30
wait_for_end
if [ "$status" = 0 ]; then
    pass "the run ends with status 0 after the refused points"
else
    fail "the run ended with status $status"
fi
heard=$(sounds_in "$run.raw")
if [ "$heard" = 25 ]; then
    pass "the title tune's 25 notes were heard"
else
    fail "the speaker sounded $heard times, not the title tune's 25 notes"
fi
if grep -q "Come back when you want to be realistic." "$run/out"; then
    pass "the last words stay readable on the standard output"
else
    fail "the last words are missing from the standard output: $(cat "$run/out")"
fi
if xdotool search --name '^RQPA$' >/dev/null 2>&1; then
    fail "the window is still open after the end"
else
    pass "the window closes at the end"
fi

# A run that is left without an end of its own: nothing is written, the
# record stays as it was and no file is left behind. The status is 0 for
# the close button, 128 + the signal for a signal (130 for Ctrl-C).
expect_quiet_quit() { # HOW STATUS
    wait_for_end
    if [ "$status" = "$2" ]; then
        pass "$1 ends the game with status $2"
    else
        fail "$1 ended the game with status $status, not $2"
    fi
    if [ ! -s "$run/out" ] && [ ! -s "$run/err" ]; then
        pass "$1 writes nothing"
    else
        fail "$1 wrote: $(cat "$run/out" "$run/err")"
    fi
    if cmp -s "$source/data/highscor.rqp" "$run/highscor.rqp" &&
        [ "$(ls "$run")" = "$(printf 'err\nhighscor.rqp\nout')" ]; then
        pass "$1 leaves the record as it was, and no file behind"
    else
        fail "$1 changed the folder: $(ls "$run")"
    fi
}

close_window() { # HOW
    if command -v python3 >/dev/null; then
        python3 "$work/close_window.py" "$wid"
        expect_quiet_quit "$1" 0
    else
        echo "note: no python3 to send the close button's message; SIGTERM instead"
        kill -TERM "$game_pid"
        expect_quiet_quit "SIGTERM" 143
    fi
}

# === Run 2: the 4-colour path, a resize, and quitting ===
start_game cga
if ! wait_for_cell_colour 05-question 1 1 8 16 640 400 AAAAAA 10; then
    fail "no question on the second start"
fi
type_line n
# Mode 1 is 320x200; its start-up colour 3 shows light grey with palette 1.
# The title stands for its 7.5 s tune: the screenshots of it come first,
# before the window is resized and then closed during the tune; the checks
# read them afterwards, however long a busy machine takes over them.
if wait_for_cell_colour 06-title-4 17 13 8 8 320 200 AAAAAA 10; then
    title_shot=$shot title_w=$WIDTH title_h=$HEIGHT
    # A window resized to another shape: the picture fills the largest 4:3
    # area, centred, between bars.
    resize_window 1000 600
    wait_for_lit 07-title-4-resized 1 1 320 200 10
    resized_shot=$shot resized_w=$WIDTH resized_h=$HEIGHT
    close_window "closing the window during the title tune"

    shot=$title_shot WIDTH=$title_w HEIGHT=$title_h
    for corner in "1 1" "311 1" "1 191" "311 191" "10 10" "300 10" "10 180" "300 180" "20 20" "290 20" "20 170" \
        "290 170"; do
        read -r x y <<<"$corner"
        expect_corner "$x" "$y" 320 200 AAAAAA "4-colour outline"
    done
    expect_corner 0 0 320 200 000000 "outside the outlines:"
    expect_cell 5 1 8 8 320 200 AAAAAA "the 4-colour title line"
    expect_cell 8 11 8 8 320 200 AAAAAA "the 4-colour game's name"
    # The 320x200 picture fills the whole 4:3 window, 4.8 rows a row.
    place 320 200
    if [ "$area_x,$area_y,$area_w,$area_h" = "0,0,$WIDTH,$HEIGHT" ] && [ $((WIDTH * 3)) = $((HEIGHT * 4)) ]; then
        pass "the 4-colour title fills the 4:3 window with no bars"
    else
        fail "the 4-colour title's area $area_x,$area_y ${area_w}x$area_h in a ${WIDTH}x$HEIGHT window"
    fi
    measure outlines "$shot" "$area_x" "$area_y" "$area_w" "$area_h"

    shot=$resized_shot WIDTH=$resized_w HEIGHT=$resized_h
    if [ "$WIDTH" = 1000 ] && [ "$HEIGHT" = 600 ]; then
        expect_lit 1 1 320 200 "after the resize, the outer outline's corner"
        expect_lit 311 191 320 200 "after the resize, the outer outline's corner"
        place 320 200 # the checks above place the picture in a subshell
        bar=$(convert "$shot" -format "%[hex:p{$((area_x / 2)),300}]" info:)
        if [ "$bar" = 000000 ] && [ "$area_x" -gt 0 ]; then
            pass "black bars beside the picture after the resize"
        else
            fail "no black bar left of the picture after the resize ($bar)"
        fi
    else
        fail "the window did not take the size 1000x600 (${WIDTH}x${HEIGHT})"
    fi
else
    fail "the 4-colour title did not appear"
    close_window "closing the window after the question"
fi


# === Run 2b: the 4-colour title with OpenGL's renderer, asked for ===
# (Drawn by the processor here, so scaled there as with the software one;
# window_renderer_test reads back the scaling in OpenGL's textures.)
render_driver=opengl
start_game cga-opengl
render_driver=software
if wait_for_cell_colour cga-opengl-question 1 1 8 16 640 400 AAAAAA 10; then
    type_line n
    if wait_for_cell_colour cga-opengl-title 17 13 8 8 320 200 AAAAAA 10; then
        place 320 200
        measure outlines "$shot" "$area_x" "$area_y" "$area_w" "$area_h"
    else
        fail "the 4-colour title did not appear with OpenGL's renderer"
    fi
else
    fail "no question with OpenGL's renderer"
fi
kill -TERM "$game_pid"
wait_for_end

# === Run 2c: the renderer the window picks for itself ===
# Xvfb's only OpenGL is drawn by the processor, which costs more than SDL's
# own software renderer: the window takes that one without loading OpenGL,
# and its 4-colour title is the software run's, pixel for pixel.
render_driver=
start_game cga-own
render_driver=software
if wait_for_cell_colour cga-own-question 1 1 8 16 640 400 AAAAAA 10; then
    # At the first prompt: no OpenGL driver in the process's memory (Mesa's
    # GLX, EGL, DRI or Gallium drivers, or the LLVM they draw with), and few
    # threads: the game's, the signal watch, the speaker's.
    drivers=$(awk '{ print $6 }' "/proc/$game_pid/maps" | grep -E '/lib(GL|GLX|EGL|GLdispatch|glapi|gallium|LLVM)[^/]*\.so|_dri\.so' |
        sort -u | tr '\n' ' ')
    if [ -z "$drivers" ] && grep -q 'libSDL2' "/proc/$game_pid/maps"; then
        pass "left to itself, the window maps no OpenGL driver at the first prompt"
    else
        fail "at the first prompt the window maps the OpenGL drivers $drivers"
    fi
    threads=$(awk '/^Threads:/ { print $2 }' "/proc/$game_pid/status")
    if [ -n "$threads" ] && [ "$threads" -le 4 ]; then
        pass "at the first prompt the window runs $threads threads"
    else
        fail "at the first prompt the window runs ${threads:-no} threads, more than 4"
    fi
    type_line n
    if wait_for_cell_colour cga-own-title 17 13 8 8 320 200 AAAAAA 10; then
        from_software=$(differing_pixels "$shots/06-title-4.png" "$shot")
        if [ "$from_software" = 0 ]; then
            pass "left to itself under Xvfb, the window draws the software renderer's title"
        else
            fail "the window's own title differs from the software renderer's in $from_software pixels ($shot)"
        fi
    else
        fail "the 4-colour title did not appear with the window's own renderer"
    fi
else
    fail "no question with the window's own renderer"
fi
kill -TERM "$game_pid"
wait_for_end

# === Runs 3 to 6: signals and the window's Ctrl-C and Ctrl-Q ===
start_question() { # NAME
    start_game "$1"
    if ! wait_for_cell_colour "$1-question" 1 1 8 16 640 400 AAAAAA 10; then
        fail "no question on the start named $1"
    fi
}
start_question term
kill -TERM "$game_pid"
expect_quiet_quit "SIGTERM while waiting for an answer" 143

start_question int
kill -INT "$game_pid"
expect_quiet_quit "SIGINT while waiting for an answer" 130

start_question ctrl-c
xdotool key ctrl+c
expect_quiet_quit "Ctrl-C in the window" 130

start_question ctrl-q
type_line y
if wait_for_cell_colour ctrl-q-title 16 30 8 16 640 480 FFFFFF 10; then
    # As in run 2, the screenshots and Ctrl-Q come during the title tune,
    # and the checks after it.
    title_shot=$shot
    resize_window 500 400
    wait_for_lit ctrl-q-title-small 1 1 640 480 10
    xdotool key ctrl+q
    expect_quiet_quit "Ctrl-Q in the window during the title tune" 130
    # At 1280x960 the 16-colour title is pixel-exact: as with square pixels.
    differing=$(differing_pixels "$shots/02-title-16.png" "$title_shot")
    if [ "$differing" = 0 ]; then
        pass "the 16-colour title at 1280x960 is pixel for pixel the square-pixel one"
    else
        fail "the 16-colour title at 1280x960 differs from the square-pixel one in $differing pixels ($title_shot)"
    fi
    # Smaller than the picture, the outlines keep every row.
    place 640 480
    if [ "$WIDTH" = 500 ] && [ "$HEIGHT" = 400 ]; then
        measure small "$shot" "$area_x" "$area_y" "$area_w" "$area_h"
    else
        fail "the window did not take the size 500x400 (${WIDTH}x${HEIGHT})"
    fi
else
    fail "the 16-colour title did not appear before Ctrl-Q"
fi

# === Run 7: a full text screen in a maximised browser's shape ===
# Every wrong answer asks again on the next row, until the question fills
# the text window's 24 rows; at 1920x969 each of the 640x400 picture's rows
# of glyphs is 38.76 rows high.
start_question text
for _ in $(seq 24); do
    xdotool type --delay 20 -- x
    xdotool key Return
done
xdotool windowmove "$wid" 0 0
resize_window 1920 969
if [ "$WIDTH" = 1920 ] && [ "$HEIGHT" = 969 ]; then
    place 640 400
    # The answers are in once the last row's question shows.
    if wait_for_cell_colour text-rows 24 1 8 16 640 400 AAAAAA 10; then
        # The rows are measured once the last answers and the redraw at the
        # new size are all shown.
        if wait_for_still text-rows 10; then
            measure text "$shot" "$area_x" "$area_y" "$area_w" "$area_h" 24
        else
            fail "the full text screen was still changing after 10 s ($shot)"
        fi
    else
        fail "the questions did not reach the text window's last row ($shot)"
    fi
else
    fail "the window did not take the size 1920x969 (${WIDTH}x${HEIGHT})"
fi
kill -TERM "$game_pid"
expect_quiet_quit "SIGTERM at the full text screen" 143

# === Run 8: closed during the 4-colour announcement's pause ===
start_question pause
type_line n
if wait_for_cell_colour pause-creation 2 5 8 16 640 400 55FFFF 15; then
    type_line Tester
    type_line 15
    type_line y
    # "MAIN EVENT:" at (2, 13) in the colour 3 of the palette, light grey, for
    # a 2 s pause.
    if wait_for_cell_colour pause-announcement 2 13 8 8 320 200 AAAAAA 10; then
        close_window "closing the window during a pause"
    else
        fail "the 4-colour announcement did not appear"
    fi
else
    fail "no creation screen on the 4-colour path"
fi

# === Run 8b: Alt+Enter with no window manager ===
# Nothing carries out a full-screen request on a bare X server: the window
# covers the 1920x1080 screen itself, the picture laid out for the size it
# really has, and the second Alt+Enter gives back its place and size.
# Alt+Enter twice, by the way ALT_ENTER sends it: the window covers the
# 1920x1080 screen, the picture its 4:3 area between black bars, and then
# the window is back in its place, pixel for pixel.
full_screen_twice() { # NAME ALT_ENTER WHAT
    local before_x before_y after_x after_y
    if ! wait_for_size 1280 960 || ! wait_for_still "$1-window" 10; then
        fail "$3: the window did not settle at 1280x960 (${WIDTH}x${HEIGHT})"
        return
    fi
    cp "$shot" "$work/$1-window.png"
    read -r before_x before_y < <(xdotool getwindowgeometry "$wid" | awk '/Position/ { sub(",", " ", $2); print $2 }')
    "$2"
    if ! wait_for_size 1920 1080 || ! wait_for_still "$1-screen" 10; then
        fail "$3: Alt+Enter left the window at ${WIDTH}x${HEIGHT} ($shot)"
        return
    fi
    pass "$3: Alt+Enter, the window covers the 1920x1080 screen"
    place 640 400
    bars=$(convert "$shot" \( +clone -crop "${area_x}x1080+0+0" \) \
        \( -clone 0 -crop "$((1920 - area_x - area_w))x1080+$((area_x + area_w))+0" \) \
        -delete 0 -append -format %c histogram:info:- | grep -o '#[0-9A-F]\{6\}' | sort -u | tr '\n' ' ')
    if [ "${area_w}x${area_h}+$area_x" = "1440x1080+240" ] && [ "$bars" = "#000000 " ]; then
        pass "$3: the picture fills the 4:3 area 1440x1080 between black bars"
    else
        fail "$3: the picture's area is ${area_w}x${area_h}+$area_x, the bars show $bars ($shot)"
    fi
    expect_cell 1 1 8 16 640 400 AAAAAA "$3: at the full screen the question"
    expect_cell 25 80 8 16 640 400 000000 "$3: at the full screen the last cell"
    "$2"
    if ! wait_for_size 1280 960 || ! wait_for_still "$1-back" 10; then
        fail "$3: the second Alt+Enter left the window at ${WIDTH}x${HEIGHT}"
        return
    fi
    read -r after_x after_y < <(xdotool getwindowgeometry "$wid" | awk '/Position/ { sub(",", " ", $2); print $2 }')
    differing=$(differing_pixels "$work/$1-window.png" "$shot")
    if [ "$differing" = 0 ] && [ "$after_x,$after_y" = "$before_x,$before_y" ]; then
        pass "$3: Alt+Enter again, the window is back in its place, pixel for pixel"
    else
        fail "$3: back in the window at $after_x,$after_y (was $before_x,$before_y), $differing pixels differ ($shot)"
    fi
}
alt_enter_bare() {
    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key alt+Return
}
start_question bare-full
full_screen_twice bare-full alt_enter_bare "with no window manager"
kill -TERM "$game_pid"
expect_quiet_quit "SIGTERM after the full screen with no window manager" 143

# === Run 8c: the first run from the desktop menu ===
# The installed launcher, made as the installation makes it, plays in the
# player's own folder and copies the starter record there the first time.
# Its standard output goes to /dev/null, as a menu has it, nowhere a person
# reads: the window shows where the record lives, in a box over it, before
# the game begins. (A file or a pipe has its reader, and no box.)
sed -e "s|@PROGRAM@|rqpa-window|g" -e "s|@GAME@|$game|g" -e "s|@STARTER@|$source/data/highscor.rqp|g" \
    "$source/data/launcher.in" >"$work/launcher"
chmod +x "$work/launcher"
menu_run() { # NAME: the launcher started from an empty folder, as a menu would
    run=$work/$1
    mkdir -p "$run"
    (cd "$run" && exec env -u SDL_RENDER_DRIVER SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$work/data" \
        LSAN_OPTIONS="$lsan_options" "$work/launcher" >/dev/null 2>"$run/err") &
    game_pid=$!
}
# The box is the window named RQPA that is not the game's own (it has no
# class).
box_now() {
    box=$(xwininfo -root -tree | awk '$2 == "\"RQPA\":" && $3 == "()" { print $1; exit }')
    [ -n "$box" ]
}
find_box() {
    for _ in $(seq 100); do
        box_now && return 0
        sleep 0.1
    done
    return 1
}
# Reads the box's words by OCR until they tell of the record in the
# player's folder or the time is up (its words are drawn after it shows).
# OCR takes a q for an a or "aq" now and then: each screenshot is read
# enlarged in a few ways, one reading is enough, and the words of the
# record's name may have their q misread.
read_box() { # NAME [WORDS]: WORDS, lower case without spaces, a glob
    local way words=${2:-"*yourscorerecordis*/data/r*pa/highscor.r*p*starterrecord*"}
    for _ in $(seq 10); do
        timeout 20 import -window "$box" "$shots/$1.png"
        for way in "-scale 300%" "-resize 400%" "-resize 300% -threshold 50%" "-resize 500% -level 20%,80%"; do
            # shellcheck disable=SC2086 # the words of the way
            convert "$shots/$1.png" -colorspace gray -negate $way "$work/box-large.png"
            read_words=$(tesseract "$work/box-large.png" - 2>/dev/null | tr -d ' \n' | tr '[:upper:]' '[:lower:]')
            # shellcheck disable=SC2053 # WORDS is a glob
            [[ $read_words == $words ]] && return 0
        done
        sleep 0.2
    done
    return 1
}
menu_run menu-first
box=
if find_box; then
    if read_box menu-first-box; then
        pass "the first run from the menu shows where the record lives: $read_words"
    else
        fail "the first run's box reads '$read_words' ($shots/menu-first-box.png)"
    fi
    wid=$(xdotool search --classname '^rqpa-window$' | head -n1)
    xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key Return
    [ -z "$wid" ] || measure_window
    if [ -n "$wid" ] && wait_for_cell_colour menu-first-question 1 1 8 16 640 400 AAAAAA 10; then
        pass "once the box is closed, the game asks its first question"
    else
        fail "no question after the first run's box ($shot)"
    fi
else
    fail "no box on the first run from the menu: $(cat "$run/err")"
fi
kill -TERM "$game_pid"
wait_for_end
if cmp -s "$source/data/highscor.rqp" "$work/data/rqpa/highscor.rqp"; then
    pass "the first run made the player's record"
else
    fail "the first run made no record in $work/data/rqpa"
fi
# The second run says nothing: the record is there. (A box would stand
# before the question until it was closed.)
menu_run menu-second
wid=$(timeout 20 xdotool search --sync --classname '^rqpa-window$' | head -n1)
[ -z "$wid" ] || measure_window
if [ -n "$wid" ] && wait_for_cell_colour menu-second-question 1 1 8 16 640 400 AAAAAA 10 && ! box_now; then
    pass "the second run from the menu asks its question with no box"
else
    fail "the second run from the menu showed a box, or no question ($shot)"
fi
kill -TERM "$game_pid"
wait_for_end

# A defeat from the menu: once the record holds the run, the window says so
# in a box over the last screen, and ends when the player closes it.
menu_run menu-defeat
wid=$(timeout 20 xdotool search --sync --classname '^rqpa-window$' | head -n1)
[ -z "$wid" ] || measure_window
if [ -n "$wid" ] && wait_for_cell_colour menu-defeat-question 1 1 8 16 640 400 AAAAAA 10; then
    # The answers, taken ahead while the title plays, then moves 16 and 15
    # in turn until the box shows.
    for answer in y Ann 10 y; do
        type_line "$answer"
    done
    for ((turn = 0; turn < 600; turn++)); do
        box_now && break
        kill -0 "$game_pid" 2>/dev/null || break
        type_line $((turn % 2 == 0 ? 16 : 15))
        sleep 0.2
    done
    if box_now && read_box menu-defeat-box "*winner:*thescorerecordnowholdsyourrun*"; then
        pass "after the defeat from the menu the box says the record holds the run: $read_words"
        xdotool windowfocus --sync "$box" 2>/dev/null
        xdotool key Return
        wait_for_end
        if [ "$status" = 0 ] && head -n 1 "$work/data/rqpa/highscor.rqp" | grep -q '^Ann'; then
            pass "closing the box ends the game with status 0, the record holding the run"
        else
            fail "after the box the game ended with status $status; the record begins $(head -n 1 "$work/data/rqpa/highscor.rqp")"
        fi
    else
        fail "no box after the defeat from the menu, or it reads '${read_words:-nothing}' ($shots/menu-defeat-box.png)"
    fi
else
    fail "no question on the defeat's run from the menu"
fi
if [ -n "$game_pid" ]; then
    kill -TERM "$game_pid"
    wait_for_end
fi

# === Run 9: Alt+Enter under a window manager, to the full screen and back ===
# The window manager carries out the full-screen request: the window covers
# the 1920x1080 screen, the picture its largest 4:3 area between black
# bars, and the second Alt+Enter gives back the window as it was.
openbox --sm-disable --startup "touch '$work/wm-started'" >"$work/wm.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
    [ -e "$work/wm-started" ] && break
    sleep 0.1
done
alt_enter() {
    xdotool windowactivate --sync "$wid" 2>/dev/null
    xdotool key alt+Return
}
if [ ! -e "$work/wm-started" ]; then
    fail "openbox did not start: $(cat "$work/wm.log")"
else
    start_question full
    full_screen_twice full alt_enter "under openbox"
    kill -TERM "$game_pid"
    expect_quiet_quit "SIGTERM after the full screen" 143
fi

echo "screenshots in $shots"
if [ "$failures" -gt 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "all checks passed"
