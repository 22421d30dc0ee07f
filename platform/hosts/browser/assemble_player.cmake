# Lays out the npm package pelvano-player in OUT (cmake -P): the ES module pelvano-player.js (the
# core's Emscripten script CORE, the shared control bar and the element from SOURCES) with its
# wasm beside it, the standalone pelvano-player.standalone.js (the same with the wasm inside, as
# a classic script), the declarations, package.json at VERSION, the README and LICENSE_FILE.
cmake_minimum_required(VERSION 3.20)
get_filename_component(core_dir ${CORE} DIRECTORY)
get_filename_component(core_name ${CORE} NAME_WE)
set(wasm ${core_dir}/${core_name}.wasm)
file(READ ${CORE} glue)
string(REPLACE "export default createPelvanoCore;" "" glue "${glue}")
file(READ ${SOURCES}/control_bar.js control_bar)
file(READ ${SOURCES}/element.js element)
file(READ ${SOURCES}/wasm_beside.js wasm_beside)
file(READ ${SOURCES}/wasm_inline.js wasm_inline)
set(banner "// pelvano-player ${VERSION}: FLI and FLC animations on any page. MIT License (LICENSE).\n")

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(WRITE ${OUT}/pelvano-player.js
  "${banner}${glue}\n${control_bar}\n${wasm_beside}\n${element}\n"
  "export { PelvanoPlayer, PelvanoPlayerError, PelvanoControlBar };\n"
  "export default PelvanoPlayer;\n")
file(COPY_FILE ${wasm} ${OUT}/pelvano-player.wasm)

# A classic script: no import.meta there (the core gets its wasm from the element anyway).
string(REPLACE "import.meta.url" "document.baseURI" classic_glue "${glue}")
execute_process(COMMAND base64 -w0 ${wasm} OUTPUT_VARIABLE wasm_base64 COMMAND_ERROR_IS_FATAL ANY)
string(STRIP "${wasm_base64}" wasm_base64)
string(REPLACE "@WASM_BASE64@" "${wasm_base64}" wasm_inline "${wasm_inline}")
file(WRITE ${OUT}/pelvano-player.standalone.js
  "${banner}(() => {\n${classic_glue}\n${control_bar}\n${wasm_inline}\n${element}\n"
  "globalThis.PelvanoPlayer = PelvanoPlayer;\n"
  "globalThis.PelvanoPlayerError = PelvanoPlayerError;\n})();\n")

configure_file(${SOURCES}/package.json.in ${OUT}/package.json @ONLY)
file(COPY_FILE ${SOURCES}/pelvano-player.d.ts ${OUT}/pelvano-player.d.ts)
file(COPY_FILE ${SOURCES}/README.md ${OUT}/README.md)
file(COPY_FILE ${LICENSE_FILE} ${OUT}/LICENSE)
