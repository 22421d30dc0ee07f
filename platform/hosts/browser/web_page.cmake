# The web page's build (scripts/web): the system's libraries and the browser host, compiled by
# Emscripten and linked into one script that platform/hosts/browser/ puts into pelvano.html.
add_library(Threads::Threads INTERFACE IMPORTED)
# C++ exceptions end programs and playbacks; Emscripten leaves them off unless asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
add_compile_options(-flto -msimd128 -mbulk-memory)
add_link_options(-flto -mbulk-memory)
# Compiled for size, but linked at -O3 (the links' own options): the link optimises the whole
# program (LTO), and Emscripten's -Os anywhere on a command line also turns its inlining off.
set(CMAKE_CXX_FLAGS_MINSIZEREL "-DNDEBUG")
set(CMAKE_C_FLAGS_MINSIZEREL "-DNDEBUG")
add_compile_options(-Os)
foreach(dir platform playback textui player setup tools/fli_writer tools/make_animations
            bench/page_decode)
  add_subdirectory(${dir})
endforeach()
# The decoders are the page's inner loop: compiled for speed, the rest for size.
get_target_property(playback_options playback COMPILE_OPTIONS)
list(REMOVE_ITEM playback_options -Os)
set_target_properties(playback PROPERTIES COMPILE_OPTIONS "${playback_options};-O3")
