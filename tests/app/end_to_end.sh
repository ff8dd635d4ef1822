#!/usr/bin/env bash
# The built program on a fixture world under Xvfb: its window title and X
# class, its fixed size, a screenshot that shows the lower edges of the tree
# view and of the group box, a close through the menu, exit code 0.
set -euo pipefail
prog=${1:?}; world=${2:?}; out=${3:?}
export ZESIM_FILE=$world
export PARVEX_TRANSLATION_DIR=$(dirname "$prog")/translations
shot=$out/end_to_end.png
rm -f "$shot"
rc=0
log=$("$(dirname "$0")/../../scripts/xvfb-parvex.sh" "$prog" "$shot") || rc=$?
echo "$log"
[[ $rc -eq 0 ]] || { echo "the program ended with exit code $rc"; exit 1; }
grep -qx 'title: Parvex' <<<"$log" || { echo "wrong window title"; exit 1; }
grep -qx 'class: "Parvex", "Parvex"' <<<"$log" || { echo "wrong window class"; exit 1; }
[[ -s $shot ]] || { echo "no screenshot"; exit 1; }
read -r w h < <(identify -format '%w %h\n' "$shot")
[[ $w == 465 ]] || { echo "screenshot is ${w}x$h"; exit 1; }
# Fixed size: the X size hints give the shown size as minimum and maximum.
grep -qx "minimum size: $w by $h" <<<"$log" || { echo "no minimum size hint of ${w}x$h"; exit 1; }
grep -qx "maximum size: $w by $h" <<<"$log" || { echo "no maximum size hint of ${w}x$h"; exit 1; }
# Nothing runs past the window's edge: its last row is the lower frame line
# of the tree view (x 0 to 190) and of the group box (x 200 to 460), each of
# the one colour that the widget's left frame line has.
pixel() { convert "$shot" -format "%[pixel:p{$1,$2}]" info:; }
colours() { convert "$shot" -crop "$1x1+$2+$((h - 1))" +repage -unique-colors txt:- | grep -c '^[0-9]'; }
for edge in "0 170 10 tree view" "200 240 210 group box"; do
  read -r left width x name <<<"$edge"
  [[ $(colours "$width" "$x") == 1 && $(pixel "$x" $((h - 1))) == "$(pixel "$left" $((h / 2)))" ]] ||
    { echo "the lower edge of the $name is cut off"; exit 1; }
done
echo "end-to-end run passed"
