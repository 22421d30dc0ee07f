#!/usr/bin/env bash
# Returns once the terminal on standard input and output answers the primary device attributes
# (DA1) within 100 ms, as the programs need of it to choose their graphics at start: a terminal
# still starting, or one a loaded machine starves, answers later, and would be drawn in half
# blocks. One query at a time, each answer awaited, so that none is left over for the program to
# take for the terminal's answer to its own queries. Each round trip, in microseconds, is added to
# LOG; after 30 s (scaled) it gives up and the program meets the terminal as it is.
#
#   await_prompt_terminal.sh LOG
log=$1
source "$(dirname "$0")/../deadlines.sh"
saved=$(stty -g)
stty -icanon -echo
deadline=$((SECONDS + $(scaled 30)))
while ((SECONDS < deadline)); do
  sent=${EPOCHREALTIME/[.,]/}
  printf '\e[c'
  # No answer at all: a terminal without DA1, which the programs wait out as well.
  IFS= read -r -d c -t 30 _ || break
  took=$((${EPOCHREALTIME/[.,]/} - sent))
  echo "$took" >>"$log"
  ((took < 100000)) && break
  sleep 0.1
done
stty "$saved"
