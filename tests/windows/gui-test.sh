#!/usr/bin/env bash
# The Windows program as a user meets it, under Wine on a private X server: the window opens
# with its controls, a real XDND drop from another X program is converted and saved, a file in
# the way of the output folder brings the question box, Esc cancels a run, the About box and
# the HTML Help window open, closing during a run saves the file in hand, and the setup program
# installs, the installed program finds its component, and the uninstaller removes it.
# Every wait follows the program: a small Windows probe (probe.cpp), run under the same Wine
# server, waits for its windows by class and title, reads their controls and waits until the
# program waits for input; files and processes are polled. Each wait gives up after
# QUILLORA_GUI_TIMEOUT seconds (default 90), so a loaded machine makes the test slower, not red.
# Screenshots go to build-windows/screenshots/. Needs ./build.sh windows first.
#   tests/windows/gui-test.sh [display number; default: a free one]
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
BUILD=$ROOT/build-windows
EXE=$BUILD/bin/quillora.exe
SETUP=$(ls "$BUILD"/Quillora-*-setup.exe)
SHOTS=$BUILD/screenshots
WORK=$BUILD/gui-test
T=${QUILLORA_GUI_TIMEOUT:-90}
export WINEPREFIX=$BUILD/wine-gui WINEDEBUG=-all WINEDLLOVERRIDES="mscoree="
export QT_QPA_PLATFORM=xcb
# Wine as a Japanese user's Windows has it (code page 932: the help viewer's title is read in it).
wine() { env LC_ALL=ja_JP.UTF-8 wine "$@"; }

failures=0
pass() { echo "PASS ($((SECONDS - started)) s): $*"; }
# A failure leaves what was on the screen, the windows Wine had and the main window's controls
# (its status bar tells whether a drop arrived and whether a run began).
fail() {
  echo "FAIL ($((SECONDS - started)) s): $*"
  failures=$((failures + 1))
  shot "failure-$failures" 2>/dev/null || true
  probe list 2>/dev/null | sed 's/^/  window: /' || true
  [ -z "$MAIN" ] || probe controls "$MAIN" 2>/dev/null | grep -v -E '^(Button|Static)' |
    sed 's/^/  control: /' || true
}
started=$SECONDS

XVFB_PID=
PROGRAM_PID=
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  # The inputs and outputs of the runs, some 200 MB; the logs and the screenshots stay.
  rm -rf "$WORK"/{small,many,cancel,blocked,close}
}
trap cleanup EXIT

# A Wine server left on the prefix by an earlier run that was stopped would hold on to it.
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX" "$WORK" "$SHOTS"
mkdir -p "$WORK" "$SHOTS"
# A private X server, on a display of its own choosing unless one is named.
if [ -n "${1:-}" ]; then
  Xvfb ":$1" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  echo "$1" >"$WORK/display"
else
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
  XVFB_PID=$!
fi
for _ in $(seq $((T * 10))); do [ -s "$WORK/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$WORK/display")
export DISPLAY
for _ in $(seq $((T * 10))); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# A fresh prefix; the window's Tahoma and the About box's face borrow their Japanese from Noto.
if ! wineboot -i >"$WORK/wineboot.log" 2>&1; then
  cat "$WORK/wineboot.log"
  echo "FAIL: the Wine prefix could not be made"
  exit 1
fi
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
# The probe: Win32's view of the program's windows.
PROBE=$WORK/probe.exe
x86_64-w64-mingw32-g++-posix -std=c++17 -municode -O1 -static -Wall -Wextra -Werror \
  "$ROOT"/tests/windows/probe.cpp -o "$PROBE"
# UTF-8 arguments (window titles) reach the probe as such whatever the caller's locale.
# The probe answers 0 (found, gone), 1 (not in time) or 2; any other code is Wine's own, when
# the probe could not be started: then it is started again.
probe() {
  local rc=0
  for _ in 1 2 3 4 5; do
    env LC_ALL=C.UTF-8 wine "$PROBE" "$@" 2>>"$WORK/probe.log" && return 0
    rc=$?
    [ "$rc" -le 2 ] && return "$rc"
    echo "probe $*: Wine ended with $rc" >>"$WORK/probe.log"
    sleep 1
  done
  return "$rc"
}

# A screenshot as the screen shows it: the root's dump, with each window shown on it laid over
# it from the bottom up from its own dump (Xvfb leaves Wine's dialog boxes out of the root's).
shot() {
  local dir=$WORK/xwd id info layers=() stack=()
  rm -rf "$dir"
  mkdir -p "$dir"
  xwd -root -silent >"$dir/root.xwd"
  while read -r id; do stack=("$id" "${stack[@]}"); done < <(xwininfo -root -children |
    awk '/^ +0x[0-9a-f]+ / {print $1}')
  for id in "${stack[@]}"; do
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    grep -q 'Map State: IsViewable' <<<"$info" || continue
    [ "$(awk '/ Width:/ {print $2}' <<<"$info")" -gt 1 ] || continue
    xwd -id "$id" -silent >"$dir/$id.xwd" 2>/dev/null || continue
    layers+=("$dir/$id.xwd" "$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")"
      "$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")")
  done
  /usr/bin/python3 "$ROOT"/tests/windows/xwd2png.py "$SHOTS/$1.png" "$dir/root.xwd" "${layers[@]}"
}

# Keys to an X window, sent once the X server has given it the focus (the focus change reaches
# Wine before the keys do); none when the window has gone.
keys_to() {  # X window, keys...
  local xid=$1
  shift
  for _ in $(seq $((T * 5))); do
    xwininfo -id "$xid" >/dev/null 2>&1 || return 1
    xdotool windowfocus "$xid" 2>/dev/null || true
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$xid" ] && break
    sleep 0.2
  done
  xdotool key --clearmodifiers "$@"
}
# Presses keys to an X window until a check succeeds (it waits a while itself): in case a press
# was lost while Wine took the focus. Only for keys that do no harm twice, or for a window that
# is still there when the check fails.
press_until() {  # X window, check, keys...
  local xid=$1 check=$2 deadline=$((SECONDS + T))
  shift 2
  while :; do
    keys_to "$xid" "$@" || true
    eval "$check" && return 0
    [ "$SECONDS" -lt "$deadline" ] || return 1
  done
}

MAIN=     # the main window's HWND
MAIN_X=   # and its X window
# Starts the program and waits until its window is up and its first idle moment is over.
start_program() {  # exe
  local found
  wine "$1" >/dev/null 2>&1 &
  PROGRAM_PID=$!
  found=$(probe find QuilloraMainWindow Quillora "$T") || return 1
  read -r MAIN MAIN_X <<<"$found"
  probe idle "$MAIN" "$T"
}
boxes() { probe count '#32770' '*'; }
# Ends the program's process (the launcher stays until the program has ended).
wait_program_end() {  # [seconds]
  for _ in $(seq $((${1:-$T} * 5))); do kill -0 "$PROGRAM_PID" 2>/dev/null || return 0; sleep 0.2; done
  return 1
}
# The conversion panel shows while a run goes: its progress bar tells a run from the idle window.
wait_run_shown() { probe shown "$MAIN" msctls_progress32 1 "${1:-$T}"; }
wait_run_over() { probe shown "$MAIN" msctls_progress32 0 "${1:-$T}"; }

drops=0
# Drags the files from the source in the top-left corner onto the right of the main window; each
# step waits for the drag source to report it.
drop() {
  drops=$((drops + 1))
  local X Y WIDTH HEIGHT SCREEN x y log=$WORK/drag-$drops.log
  eval "$(xdotool getwindowgeometry --shell "$MAIN_X")"
  x=$((X + WIDTH * 3 / 4))
  y=$((Y + HEIGHT / 2))
  : >"$log"
  "$DRAG" "$@" >"$log" 2>&1 &
  local source=$!
  wait_line() {  # text
    for _ in $(seq $((T * 10))); do grep -q "$1" "$log" && return 0; sleep 0.1; done
    return 1
  }
  wait_line '^ready' || return 1
  xdotool mousemove 60 60 mousedown 1
  wait_line '^drag started' || return 1
  xdotool mousemove 80 80
  sleep 0.1
  xdotool mousemove $((x - 40)) $((y - 20))
  sleep 0.1
  # Moves on the target until it answers that it takes the files.
  for _ in $(seq $((T * 5))); do
    xdotool mousemove "$x" "$y"
    grep -q '^action copy' "$log" && break
    sleep 0.1
    xdotool mousemove $((x + 4)) $((y + 4))
    sleep 0.1
  done
  xdotool mouseup 1
  for _ in $(seq $((T * 10))); do kill -0 "$source" 2>/dev/null || break; sleep 0.1; done
  grep -q "drop accepted" "$log"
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
# An output is whole once it has its name: the program writes a temporary file and renames it.
outputs() { find "$1" -maxdepth 1 -name 's-*' | grep -c . || true; }
wait_outputs() {  # folder, count
  for _ in $(seq $((T * 10))); do
    [ "$(outputs "$1")" -ge "$2" ] && return 0
    sleep 0.1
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

# --- the window opens, finds its component (no warning box) ---
if start_program "$EXE" && [ "$(boxes)" -eq 0 ]; then
  pass "the window opens alone, the component loads"
else
  fail "no window, or a box beside it (the load-failure warning?)"
fi
shot window-idle
# Its controls in the order of their creation (which is the Tab order), their texts, which are
# shown and which radio buttons are on; the conversion panel is hidden and the status bar empty.
cat >"$WORK/controls-expected" <<'TABLE'
ToolbarWindow32		shown
QuilloraSettingsColumn		shown
Button	▼ ファイル名	shown
Button	ファイル名の	shown	checked
ComboBox	前に	shown
Edit	s-	shown
Static	をつけて保存	shown
Button	フォルダを作ってその中に保存	shown
Static	フォルダ名	shown
Edit	変換済み	shown
Button	▼ 文字コード	shown
Button	変換元	shown
Button	変換先	shown
Button	自動認識	shown	checked
Button	Shift_JIS	shown
Button	JIS	shown
Button	EUC-JP	shown
Button	UTF-8	shown
Button	Shift_JIS	shown	checked
Button	JIS	shown
Button	EUC-JP	shown
Button	UTF-8	shown
Static	ファイルをここにドラッグ&ドロップしてください。	shown
SysListView32		hidden
SysHeader32		hidden
msctls_progress32		hidden
Button	キャンセル	hidden
msctls_statusbar32		shown
TABLE
probe controls "$MAIN" >"$WORK/controls"
if diff -u "$WORK/controls-expected" "$WORK/controls" >"$WORK/controls.diff" &&
  [ "$(probe client "$MAIN")" = "517 323" ]; then
  pass "the window opens with its controls and their start values, its client area 517 x 323"
else
  fail "the window's controls or size differ: $(probe client "$MAIN"); $(cat "$WORK/controls.diff")"
fi

# --- a real drop from another X program, converted and saved beside the inputs ---
make_files "$WORK/small" 3 1
if drop "$WORK"/small/f1.txt "$WORK"/small/f2.txt "$WORK"/small/f3.txt &&
  wait_outputs "$WORK/small" 3 && outputs_whole "$WORK/small"; then
  pass "an XDND drop of three files gives three whole Shift_JIS outputs"
else
  fail "drop: $(outputs "$WORK/small") outputs"
fi

# --- a run of a few hundred files, shown while it goes ---
make_files "$WORK/many" 300 64
drop "$WORK"/many/*.txt || fail "the drop of 300 files was refused"
# Photographed once the list has rows and the bar has moved.
wait_run_shown && wait_outputs "$WORK/many" 20 && shot window-run
if wait_outputs "$WORK/many" 300 && outputs_whole "$WORK/many" && wait_run_over; then
  pass "300 dropped files converted"
else
  fail "300 files: $(outputs "$WORK/many") outputs"
fi

# --- Esc cancels a run ---
make_files "$WORK/cancel" 300 256
if drop "$WORK"/cancel/*.txt && wait_run_shown &&
  press_until "$MAIN_X" 'wait_run_over 15' Escape; then
  done_before=$(outputs "$WORK/cancel")
  # The run is over: no file is started after it.
  if [ "$done_before" -lt 300 ] && sleep 1 && [ "$(outputs "$WORK/cancel")" -eq "$done_before" ] &&
    outputs_whole "$WORK/cancel"; then
    pass "Esc ended the run after $done_before of 300 files, every output whole"
  else
    fail "Esc: $done_before then $(outputs "$WORK/cancel") of 300"
  fi
else
  fail "Esc did not end the run ($(outputs "$WORK/cancel") of 300)"
fi

# --- a file in the way of the output folder: the question, Yes goes on, No ends the run ---
eval "$(xdotool getwindowgeometry --shell "$MAIN_X")"
xdotool mousemove $((X + 14)) $((Y + 113)) click 1  # "フォルダを作ってその中に保存"
probe idle "$MAIN" "$T"
make_files "$WORK/blocked" 3 1
echo "in the way" >"$WORK/blocked/変換済み"
drop "$WORK"/blocked/f1.txt "$WORK"/blocked/f2.txt "$WORK"/blocked/f3.txt ||
  fail "the drop of the three files was refused"
if found=$(probe find '#32770' Quillora "$T"); then
  read -r box box_x <<<"$found"
  probe idle "$box" "$T"
  shot question-box
  # Yes: this file is skipped, the next one is tried.
  if press_until "$box_x" "probe gone $box 20" y &&
    found=$(probe find '#32770' Quillora "$T" "$box"); then
    read -r box box_x <<<"$found"
    # No: the run ends.
    if press_until "$box_x" "probe gone $box 20" n && wait_run_over && [ "$(boxes)" -eq 0 ]; then
      pass "the question comes per file; Yes goes on, No ends the run"
    else
      fail "a question came after No, or the run went on"
    fi
  else
    fail "no second question after Yes"
  fi
else
  fail "no question for the file in the way"
fi
[ ! -d "$WORK/blocked/変換済み" ] || fail "the file in the way was replaced by a folder"
xdotool mousemove $((X + 14)) $((Y + 63)) click 1  # back to "ファイル名の"
probe idle "$MAIN" "$T"

# --- closing during a run: the file in hand is saved, the program ends ---
make_files "$WORK/close" 300 256
if drop "$WORK"/close/*.txt && wait_outputs "$WORK/close" 1 &&
  press_until "$MAIN_X" 'wait_program_end 20' alt+F4 &&
  [ "$(outputs "$WORK/close")" -lt 300 ] && outputs_whole "$WORK/close"; then
  pass "closed during the run: $(outputs "$WORK/close") whole outputs, the program ended"
else
  fail "closing during a run: $(outputs "$WORK/close") outputs"
fi
timeout "$T" wineserver -w || true

start_program "$EXE" || fail "the program did not start again"
# --- the About box (Alt+Y): its texts from the version resource; Esc closes it ---
if press_until "$MAIN_X" 'found=$(probe find "#32770" "バージョン情報" 15)' alt+y; then
  read -r box box_x <<<"$found"
  probe idle "$box" "$T"
  texts=$(probe texts "$box" | tr -d '\r')
  shot about-box
  if grep -qx $'Static\tバージョン 0.1.0.0' <<<"$texts" && grep -qx $'Static\tQuillora' <<<"$texts" &&
    grep -qx $'Button\tOK' <<<"$texts"; then
    pass "Alt+Y opens the About box with \"バージョン 0.1.0.0\" from the version resource"
  else
    fail "the About box shows: $(tr '\n\t' '| ' <<<"$texts")"
  fi
  # The link names a page that is there: the help pages beside the program.
  link=$(awk -F'\t' '$2 ~ /^file:\/\/\// {print $2}' <<<"$texts")
  page=$(/usr/bin/python3 -c 'import sys, urllib.parse
print(urllib.parse.unquote(urllib.parse.urlsplit(sys.argv[1]).path).replace("/Z:/", "/", 1))' "$link")
  [ -n "$link" ] && [ -f "$page" ] && pass "the About box's link leads to the help pages" ||
    fail "the About box's link \"$link\" leads to no page"
  press_until "$box_x" "probe gone $box 20" Escape && pass "Esc closes the About box" || fail "the About box did not close"
else
  fail "Alt+Y opened no About box"
fi
# --- the HTML Help window (Alt+Z); Wine has no HTML engine offline, so it opens blank ---
if press_until "$MAIN_X" 'found=$(probe find "HH Parent" "*" 15)' alt+z && [ "$(boxes)" -eq 0 ]; then
  read -r help _ <<<"$found"
  # Its contents pane is the viewer's own tree, filled from the help file's contents.
  items=$(probe items "$help" "$T" || true)
  probe idle "$help" "$T"
  shot help-window
  title=$(probe list | awk -F'\t' -v h="$help" '$1 == h {print $3}')
  [ "$title" = "Quillora ヘルプ" ] && pass "Alt+Z opens the HTML Help window \"$title\"" ||
    fail "the help window's title reads \"$title\""
  [ "$items" = "$(grep -c 'text/sitemap' "$ROOT/help/toc.hhc")" ] &&
    pass "the help window lists the $items entries of the contents" ||
    fail "the help window lists ${items:-no} entries"
else
  fail "Alt+Z: no help window (or a warning box)"
fi

# The help window and the program go together.
wineserver -k 2>/dev/null || true
timeout "$T" wineserver -w || true

# --- the setup program: silent install, the installed program, silent uninstall ---
installed="$WINEPREFIX/drive_c/Program Files/Quillora"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillora'
wine "$SETUP" /S >/dev/null 2>&1 || true
timeout "$T" wineserver -w || true
if [ -f "$installed/quillora.exe" ] && [ -f "$installed/nkf32.dll" ] &&
  [ -f "$installed/quillora.CHM" ] && [ -f "$installed/help/index.html" ] &&
  [ -f "$installed/uninstall.exe" ] &&
  [ -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quillora.lnk" ] &&
  wine reg query "$key" /v UninstallString >/dev/null 2>&1; then
  pass "the setup installs the folder, the help pages, the shortcut and the uninstaller's registration"
else
  fail "the setup's install is incomplete"
fi
if start_program "$installed/quillora.exe" && [ "$(boxes)" -eq 0 ]; then
  pass "the installed program starts and finds its component"
else
  fail "the installed program did not start, or warned at start"
fi
press_until "$MAIN_X" 'wait_program_end 20' alt+F4 || fail "the installed program did not close"
timeout "$T" wineserver -w || wineserver -k
wine "$installed/uninstall.exe" /S >/dev/null 2>&1 || true
# The uninstaller copies itself away and finishes from there.
for _ in $(seq $((T * 10))); do [ -e "$installed" ] || break; sleep 0.1; done
timeout "$T" wineserver -w || true
if [ ! -e "$installed" ] && ! wine reg query "$key" >/dev/null 2>&1; then
  pass "the uninstaller removes the folder and its registration"
else
  fail "the uninstaller left $(ls "$installed" 2>/dev/null | tr '\n' ' ')"
fi

echo "GUI test: $((SECONDS - started)) s, prefix included, $failures failed; screenshots in $SHOTS"
[ "$failures" -eq 0 ]
