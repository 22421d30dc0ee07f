#!/usr/bin/env bash
# What `cmake --install` lays out, checked with the tools that desktops and Debian check it with:
# the programs, the intro and the demo animations, manual pages that groff reads without a
# warning, a desktop entry that desktop-file-validate accepts, the icon and the thumbnailer entry,
# and the copyright file holding the licence's own text.
# Usage: installed_tree_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
source_dir="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

DESTDIR="$work" cmake --install "$build" --prefix /usr >"$work/install.log"
tree="$work/usr"

for program in pelvano pelvano-setup fli2png fli2gif img2fli; do
  [[ -x "$tree/bin/$program" ]] || fail "no program bin/$program"
done
for data in OXTA.DAT WAVES.FLI; do
  [[ -f "$tree/share/pelvano/$data" ]] || fail "no share/pelvano/$data"
done

# Every program installed has its manual page, and every page reads cleanly.
for program in "$tree"/bin/*; do
  name="$(basename "$program")"
  pages=("$tree"/share/man/man[16]/"$name".[16])
  [[ -f "${pages[0]}" ]] || fail "no manual page for $name"
done
for page in "$tree"/share/man/man*/*; do
  warnings="$(groff -man -ww -z "$page" 2>&1)"
  [[ -z "$warnings" ]] || fail "groff warns about $(basename "$page"): $warnings"
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
  [[ -z "$warnings" ]] || fail "man warns about $(basename "$page"): $warnings"
done

desktop="$tree/share/applications/pelvano.desktop"
if ! report="$(desktop-file-validate "$desktop" 2>&1)" || [[ -n "$report" ]]; then
  fail "desktop-file-validate: $report"
fi
for line in 'Exec=pelvano %F' 'MimeType=video/x-flic;' 'Terminal=false' 'Icon=pelvano'; do
  grep -qxF "$line" "$desktop" || fail "the desktop entry has no line $line"
done
icon="$tree/share/icons/hicolor/scalable/apps/pelvano.svg"
python3 -c 'import sys, xml.dom.minidom as m; m.parse(sys.argv[1])' "$icon" ||
  fail "the icon is no well-formed SVG"

thumbnailer="$tree/share/thumbnailers/pelvano.thumbnailer"
[[ "$(head -n 1 "$thumbnailer")" == '[Thumbnailer Entry]' ]] || fail "thumbnailer: no group"
# The thumbnailer's program is one that is installed.
exec_line="$(sed -n 's/^Exec=//p' "$thumbnailer")"
[[ -x "$tree/bin/${exec_line%% *}" ]] || fail "thumbnailer runs a program not installed: $exec_line"
grep -qxF 'MimeType=video/x-flic;' "$thumbnailer" || fail "thumbnailer: not for video/x-flic"

# The licence paragraph of the copyright file is LICENSE from its permission notice on.
licence="$(awk 'text { sub(/^ /, ""); sub(/^\.$/, ""); print }
                 /^License: Expat$/ && previous == "" { text = 1 } { previous = $0 }' \
  "$source_dir/packaging/debian/copyright")"
[[ "$licence" == "$(tail -n +5 "$source_dir/LICENSE")" ]] ||
  fail "packaging/debian/copyright does not hold the text of LICENSE"

if ((failures > 0)); then exit 1; fi
echo "passed"
