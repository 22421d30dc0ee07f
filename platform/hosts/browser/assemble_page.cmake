# Puts the program PROGRAM (Emscripten's script, the WebAssembly inside it), the page's own
# script PAGE_SCRIPT with direct play's control bar CONTROL_BAR and the project's icon ICON (SVG,
# as the favicon) into the page TEMPLATE, giving OUT (cmake -P).
cmake_minimum_required(VERSION 3.20)
file(READ ${PROGRAM} program)
file(READ ${PAGE_SCRIPT} page_script)
file(READ ${TEMPLATE} page)
file(READ ${CONTROL_BAR} control_bar)
# The icon as a data: URL inside a quoted attribute: the characters that would end or bend it
# are escaped, and the lines joined.
file(READ ${ICON} icon)
string(REPLACE "%" "%25" icon "${icon}")
foreach(pair "#;%23" "\";%22" "<;%3C" ">;%3E" "\n;%20")
  list(GET pair 0 from)
  list(GET pair 1 to)
  string(REPLACE "${from}" "${to}" icon "${icon}")
endforeach()
string(REPLACE "@ICON@" "data:image/svg+xml,${icon}" page "${page}")
# Inside a script element, "</script" would end it early.
string(REPLACE "</script" "<\\/script" program "${program}")
string(REPLACE "</script" "<\\/script" page_script "${page_script}")
string(REPLACE "</script" "<\\/script" control_bar "${control_bar}")
string(REPLACE "@CONTROL_BAR@" "${control_bar}" page "${page}")
string(REPLACE "@PAGE_SCRIPT@" "${page_script}" page "${page}")
string(REPLACE "@PROGRAM@" "${program}" page "${page}")
file(WRITE ${OUT} "${page}")
