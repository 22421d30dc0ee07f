# Puts the program PROGRAM (Emscripten's script, the WebAssembly inside it) and the page's own
# script PAGE_SCRIPT with direct play's control bar CONTROL_BAR into the page TEMPLATE, giving OUT
# (cmake -P).
cmake_minimum_required(VERSION 3.20)
file(READ ${PROGRAM} program)
file(READ ${PAGE_SCRIPT} page_script)
file(READ ${TEMPLATE} page)
file(READ ${CONTROL_BAR} control_bar)
# Inside a script element, "</script" would end it early.
string(REPLACE "</script" "<\\/script" program "${program}")
string(REPLACE "</script" "<\\/script" page_script "${page_script}")
string(REPLACE "</script" "<\\/script" control_bar "${control_bar}")
string(REPLACE "@CONTROL_BAR@" "${control_bar}" page "${page}")
string(REPLACE "@PAGE_SCRIPT@" "${page_script}" page "${page}")
string(REPLACE "@PROGRAM@" "${program}" page "${page}")
file(WRITE ${OUT} "${page}")
