# Writes the gzip-compressed PSF font FONT, unpacked, as the C++ array of OUT (cmake -P).
cmake_minimum_required(VERSION 3.20)
get_filename_component(out_dir ${OUT} DIRECTORY)
set(unpacked ${out_dir}/page_font.psf)
execute_process(COMMAND gzip -dc ${FONT} OUTPUT_FILE ${unpacked} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot unpack ${FONT}")
endif()
file(READ ${unpacked} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT} "// Made by embed_font.cmake from ${FONT}.\n#include <cstddef>\n#include <cstdint>\n"
     "extern const uint8_t kPageFontPsf[];\nextern const size_t kPageFontPsfBytes;\n"
     "const uint8_t kPageFontPsf[] = {${bytes}};\nconst size_t kPageFontPsfBytes = ${byte_count};\n")
