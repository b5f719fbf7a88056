#!/usr/bin/env bash
# The Windows program as a user meets it, under Wine on a private X server: the window opens
# with its controls, a real XDND drop from another X program is converted and saved, a file in
# the way of the output folder brings the question box, Esc cancels a run, the About box and
# the HTML Help window open, closing during a run saves the file in hand, and the setup program
# installs, the installed program finds its component, and the uninstaller removes it.
# Screenshots go to build-windows/screenshots/. Needs ./build.sh windows first.
#   tests/windows/gui-test.sh [display number, default 77]
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
BUILD=$ROOT/build-windows
EXE=$BUILD/bin/quillora.exe
SETUP=$(ls "$BUILD"/Quillora-*-setup.exe)
SHOTS=$BUILD/screenshots
WORK=$BUILD/gui-test
export DISPLAY=:${1:-77}
export WINEPREFIX=$BUILD/wine-gui WINEDEBUG=-all WINEDLLOVERRIDES="mscoree="
export QT_QPA_PLATFORM=xcb

failures=0
pass() { echo "PASS: $*"; }
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

XVFB_PID=
PROGRAM_PID=
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT

Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.2; done

# A fresh prefix; the window's Tahoma and the About box's face borrow their Japanese from Noto.
rm -rf "$WINEPREFIX" "$WORK" "$SHOTS"
mkdir -p "$WORK" "$SHOTS"
wineboot -i >/dev/null 2>&1
wineserver -w
for face in Tahoma "MS Sans Serif" "Microsoft Sans Serif"; do
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "$face" \
    /t REG_MULTI_SZ /d 'NotoSansCJK-Regular.ttc,Noto Sans CJK JP' /f >/dev/null 2>&1
done
wineserver -w

# The drag source: a Qt window that drags the files named on its command line.
DRAG=$WORK/drag-source
g++ -std=c++17 -fPIC "$ROOT"/tests/windows/drag_source.cpp -o "$DRAG" \
  $(pkg-config --cflags --libs Qt6Widgets)

windows_named() { xdotool search --name "^$1\$" 2>/dev/null || true; }
count_named() { windows_named "$1" | grep -c . || true; }
wait_count() {  # name, count, seconds
  local i
  for i in $(seq $(($3 * 5))); do
    [ "$(count_named "$1")" -ge "$2" ] && return 0
    sleep 0.2
  done
  return 1
}
wait_gone() {  # name, count it must fall to, seconds
  local i
  for i in $(seq $(($3 * 5))); do
    [ "$(count_named "$1")" -le "$2" ] && return 0
    sleep 0.2
  done
  return 1
}
shot() { xwd -root -silent | python3 "$ROOT"/tests/windows/xwd2png.py - "$SHOTS/$1.png"; }
MAIN=
main_window() { echo "$MAIN"; }
keys() {  # keys to the main window
  xdotool windowfocus "$MAIN" 2>/dev/null || true
  sleep 0.5
  xdotool key --clearmodifiers "$@"
}
box_keys() {  # keys to the box the main window waits for
  local w
  w=$(windows_named Quillora | grep -v -x "$MAIN" | head -1)
  xdotool windowfocus "$w" 2>/dev/null || true
  sleep 0.5
  xdotool key --clearmodifiers "$@"
}
start_program() {  # exe
  wine "$1" >/dev/null 2>&1 &
  PROGRAM_PID=$!
  wait_count Quillora 1 60
  MAIN=$(windows_named Quillora | head -1)
  sleep 2
}
# Drags the files from the source in the top-left corner onto the middle of the main window.
drop() {
  local w geometry x y
  w=$(main_window)
  eval "$(xdotool getwindowgeometry --shell "$w")"
  x=$((X + WIDTH * 3 / 4))
  y=$((Y + HEIGHT / 2))
  "$DRAG" "$@" >"$WORK/drag.log" 2>&1 &
  local source=$!
  for _ in $(seq 50); do [ -n "$(windows_named drag-source)" ] && break; sleep 0.2; done
  sleep 0.5
  xdotool mousemove 60 60 mousedown 1
  sleep 0.3
  xdotool mousemove 80 80
  sleep 0.2
  xdotool mousemove $((x - 40)) $((y - 20))
  sleep 0.3
  xdotool mousemove "$x" "$y"
  sleep 0.5
  xdotool mouseup 1
  for _ in $(seq 50); do kill -0 "$source" 2>/dev/null || break; sleep 0.2; done
  grep -q "drop accepted" "$WORK/drag.log"
}
make_files() {  # folder, count, kilobytes: UTF-8 Japanese text
  local dir=$1 i
  mkdir -p "$dir"
  local line
  line=$(printf '日本語の文字コードを変換するためのテキストです。%.0s' $(seq 8))
  : >"$WORK/line.txt"
  for i in $(seq $(($3 * 1024 / ${#line} / 2 + 1))); do echo "$line" >>"$WORK/line.txt"; done
  for i in $(seq -w "$2"); do cp "$WORK/line.txt" "$dir/f$i.txt"; done
}
outputs() { find "$1" -maxdepth 1 -name 's-*' | grep -c . || true; }
wait_outputs() {  # folder, count, seconds
  local i
  for i in $(seq $(($3 * 5))); do
    [ "$(outputs "$1")" -ge "$2" ] && return 0
    sleep 0.2
  done
  return 1
}
# The outputs are whole: each holds the Shift_JIS form of its input.
outputs_whole() {
  local dir=$1 expected f
  expected=$(iconv -f UTF-8 -t SHIFT_JIS "$WORK/line.txt" | md5sum)
  for f in "$dir"/s-*; do
    [ "$(md5sum <"$f")" = "$expected" ] || return 1
  done
}

started=$SECONDS
# --- the window opens, finds its component (no warning box) ---
start_program "$EXE"
[ "$(count_named Quillora)" -eq 1 ] && pass "the window opens alone, the component loads" ||
  fail "a second Quillora window (the load-failure box?)"
shot window-idle

# --- a real drop from another X program, converted and saved beside the inputs ---
make_files "$WORK/small" 3 1
if drop "$WORK"/small/f1.txt "$WORK"/small/f2.txt "$WORK"/small/f3.txt &&
  wait_outputs "$WORK/small" 3 30 && outputs_whole "$WORK/small"; then
  pass "an XDND drop of three files gives three whole Shift_JIS outputs"
else
  fail "drop: $(outputs "$WORK/small") outputs"
fi

# --- a run of a few hundred files, shown while it goes ---
make_files "$WORK/many" 300 64
drop "$WORK"/many/*.txt || fail "the drop of 300 files was refused"
sleep 0.3
shot window-run
if wait_outputs "$WORK/many" 300 120 && outputs_whole "$WORK/many"; then
  pass "300 dropped files converted"
else
  fail "300 files: $(outputs "$WORK/many") outputs"
fi

# --- Esc cancels a run ---
make_files "$WORK/cancel" 300 256
drop "$WORK"/cancel/*.txt || fail "the drop to cancel was refused"
keys Escape
sleep 3
done_before=$(outputs "$WORK/cancel")
sleep 2
if [ "$done_before" -lt 300 ] && [ "$(outputs "$WORK/cancel")" -eq "$done_before" ] &&
  outputs_whole "$WORK/cancel"; then
  pass "Esc ended the run after $done_before of 300 files, every output whole"
else
  fail "Esc: $done_before then $(outputs "$WORK/cancel") of 300"
fi

# --- a file in the way of the output folder: the question, Yes goes on, No ends the run ---
eval "$(xdotool getwindowgeometry --shell "$(main_window)")"
xdotool mousemove $((X + 14)) $((Y + 113)) click 1  # "フォルダを作ってその中に保存"
sleep 0.5
make_files "$WORK/blocked" 3 1
echo "in the way" >"$WORK/blocked/変換済み"
drop "$WORK"/blocked/f1.txt "$WORK"/blocked/f2.txt "$WORK"/blocked/f3.txt || true
if wait_count Quillora 2 20; then
  shot question-box
  box_keys y # Yes: this file is skipped, the next one is tried
  sleep 1
  if wait_count Quillora 2 20; then
    box_keys n # No: the run ends
    if wait_gone Quillora 1 10 && sleep 3 && [ "$(count_named Quillora)" -eq 1 ]; then
      pass "the question comes per file; Yes goes on, No ends the run"
    else
      fail "a question came after No"
    fi
  else
    fail "no second question after Yes"
  fi
else
  fail "no question for the file in the way"
fi
[ ! -d "$WORK/blocked/変換済み" ] || fail "the file in the way was replaced by a folder"
xdotool mousemove $((X + 14)) $((Y + 63)) click 1  # back to "ファイル名の"
sleep 0.5

# --- closing during a run: the file in hand is saved, the program ends ---
make_files "$WORK/close" 200 64
drop "$WORK"/close/*.txt || fail "the drop before closing was refused"
keys alt+F4
for _ in $(seq 150); do kill -0 "$PROGRAM_PID" 2>/dev/null || break; sleep 0.2; done
if ! kill -0 "$PROGRAM_PID" 2>/dev/null && [ "$(outputs "$WORK/close")" -ge 1 ] &&
  [ "$(outputs "$WORK/close")" -lt 200 ] && outputs_whole "$WORK/close"; then
  pass "closed during the run: $(outputs "$WORK/close") whole outputs, the program ended"
else
  fail "closing during a run: $(outputs "$WORK/close") outputs"
fi
timeout 60 wineserver -w || true

start_program "$EXE"
# --- the About box (Alt+Y) and the HTML Help window (Alt+Z) ---
keys alt+y
if wait_count "バージョン情報" 1 15; then
  sleep 1
  shot about-box
  xdotool windowfocus "$(windows_named "バージョン情報" | head -1)" 2>/dev/null || true
  xdotool key Escape
  wait_gone "バージョン情報" 0 10 && pass "Alt+Y opens the About box, Esc closes it" ||
    fail "the About box did not close"
else
  fail "Alt+Y opened no About box"
fi
before=$(xdotool search --onlyvisible --name '.' 2>/dev/null | grep -c . || true)
keys alt+z
sleep 8
after=$(xdotool search --onlyvisible --name '.' 2>/dev/null | grep -c . || true)
if [ "$(count_named Quillora)" -eq 1 ] && [ "$after" -gt "$before" ]; then
  pass "Alt+Z opens the help window"
  shot help-window
else
  fail "Alt+Z: no help window (or a warning box)"
fi

# The help window and the program go together.
wineserver -k 2>/dev/null || true
sleep 1

# --- the setup program: silent install, the installed program, silent uninstall ---
installed="$WINEPREFIX/drive_c/Program Files/Quillora"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillora'
wine "$SETUP" /S >/dev/null 2>&1 || true
timeout 120 wineserver -w || true
if [ -f "$installed/quillora.exe" ] && [ -f "$installed/nkf32.dll" ] &&
  [ -f "$installed/quillora.CHM" ] && [ -f "$installed/uninstall.exe" ] &&
  [ -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quillora.lnk" ] &&
  wine reg query "$key" /v UninstallString >/dev/null 2>&1; then
  pass "the setup installs the folder, the shortcut and the uninstaller's registration"
else
  fail "the setup's install is incomplete"
fi
start_program "$installed/quillora.exe"
sleep 3
[ "$(count_named Quillora)" -eq 1 ] && pass "the installed program starts and finds its component" ||
  fail "the installed program warned at start"
keys alt+F4
timeout 60 wineserver -w || wineserver -k
wine "$installed/uninstall.exe" /S >/dev/null 2>&1 || true
# The uninstaller copies itself away and finishes from there.
for _ in $(seq 60); do [ -e "$installed" ] || break; sleep 0.5; done
timeout 60 wineserver -w || true
if [ ! -e "$installed" ] && ! wine reg query "$key" >/dev/null 2>&1; then
  pass "the uninstaller removes the folder and its registration"
else
  fail "the uninstaller left $(ls "$installed" 2>/dev/null | tr '\n' ' ')"
fi

echo "GUI test: $((SECONDS - started)) s after the prefix was made; screenshots in $SHOTS"
[ "$failures" -eq 0 ]
