#!/usr/bin/env bash
# Bytes the terminal host writes per frame, in tmux: on a sparse-delta animation (every frame
# changes 1 % of the pixels) against a full-frame one (every pixel changes), at a few terminal
# sizes, in direct colour and in 256 colours. What the pane received (tmux pipe-pane) is counted
# too, as a check on the host's own count.
# Usage: bench/terminal_bytes.sh [BUILD_DIR]   (default: build/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build" --target terminal_bytes terminal_animations >/dev/null

work="$(mktemp -d)"
socket="pelvano-bench-bytes-$$"
cleanup() {
  tmux -L "$socket" kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
"$build/bin/terminal_animations" "$work"

# play SIZE COLORTERM FILE: "updates bytes_per_update redraw_bytes piped_bytes held_back"
play() {
  local columns="${1%x*}" rows="${1#*x}"
  rm -f "$work/report" "$work/piped" "$work/done"
  tmux -L "$socket" kill-server >/dev/null 2>&1 || true
  sleep 0.2
  tmux -L "$socket" -f /dev/null new-session -d -x "$columns" -y "$rows" \
    "env -u DISPLAY -u WAYLAND_DISPLAY bash -c 'read -r _; COLORTERM=$2 $build/bin/terminal_bytes $3 $work/report; touch $work/done; sleep 60'"
  tmux -L "$socket" set -g default-terminal tmux-256color >/dev/null
  tmux -L "$socket" pipe-pane -o "cat >$work/piped"
  tmux -L "$socket" send-keys Enter
  local tries=1200
  until [[ -e "$work/done" ]] || ((--tries == 0)); do sleep 0.05; done
  if [[ ! -e "$work/done" ]]; then
    echo "timed out playing $3" >&2
    exit 1
  fi
  sleep 0.2
  awk -v piped="$(stat -c %s "$work/piped")" '
    { v[$1] = $2 }
    END {
      printf "%d %.0f %d %d %d\n", v["picture_updates"],
             v["picture_updates"] ? v["picture_bytes"] / v["picture_updates"] : 0,
             v["full_redraw_bytes"], piped, v["updates_held_back"]
    }' "$work/report"
}

printf '%-8s %-6s | %-26s | %-26s | %s\n' size colour "sparse: frames  bytes/frame" \
  "full: frames  bytes/frame" "sparse/full"
for size in 100x40 200x60 320x120; do
  for colour in truecolor 256; do
    colorterm="$colour"
    [[ "$colour" == 256 ]] && colorterm=""
    read -r s_updates s_bytes s_redraw s_piped s_held <<<"$(play "$size" "$colorterm" "$work/SPARSE.FLI")"
    read -r f_updates f_bytes f_redraw f_piped f_held <<<"$(play "$size" "$colorterm" "$work/FULL.FLI")"
    ratio="$(awk -v s="$s_bytes" -v f="$f_bytes" 'BEGIN { printf "%.2f %%", f ? 100 * s / f : 0 }')"
    printf '%-8s %-6s | %12d %12d | %12d %12d | %s\n' "$size" "$colour" "$s_updates" "$s_bytes" \
      "$f_updates" "$f_bytes" "$ratio"
    printf '%-15s   (first picture %d / %d bytes; pane received %d / %d bytes; held back %d / %d)\n' \
      "" "$s_redraw" "$f_redraw" "$s_piped" "$f_piped" "$s_held" "$f_held"
  done
done
