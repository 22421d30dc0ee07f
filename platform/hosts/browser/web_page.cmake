# The web page's build (scripts/web): the system's libraries and the browser host, compiled by
# Emscripten and linked into one script that platform/hosts/browser/ puts into pelvano.html.
add_library(Threads::Threads INTERFACE IMPORTED)
# C++ exceptions end programs and playbacks; Emscripten leaves them off unless asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
add_compile_options(-flto -msimd128)
add_link_options(-flto)
foreach(dir platform playback textui player setup tools/fli_writer tools/make_animations
            bench/page_decode)
  add_subdirectory(${dir})
endforeach()
# The decoders and the machine are the page's inner loop: compiled for speed, the rest for size
# (one playback of a long animation takes a quarter less time so).
target_compile_options(playback PRIVATE -O3)
