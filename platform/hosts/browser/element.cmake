# The web player <pelvano-player>: its core (element_main.cpp, direct play's stepper and frame
# times under the element's commands) linked as a modular ES module, one instance per element,
# then put with web/player/ into the npm package build-web/pelvano-player-VERSION.tgz. It holds
# no font and no DOS flow: the element's status and controls are HTML.
add_executable(pelvano_player_core element_main.cpp ${window_dir}/vga_picture_renderer.cpp)
target_link_libraries(pelvano_player_core PRIVATE player_controlled)
# Named as the package names the wasm: the script finds it by that name beside itself.
set_target_properties(pelvano_player_core PROPERTIES OUTPUT_NAME pelvano-player)
# Small rather than fast: a frame decodes in well under a millisecond either way.
target_compile_options(pelvano_player_core PRIVATE -Oz)
target_link_options(pelvano_player_core PRIVATE
  -Oz -sMALLOC=emmalloc -sFILESYSTEM=0
  -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=createPelvanoCore -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=4194304 -sMAXIMUM_MEMORY=1536MB
  -sTOTAL_STACK=262144 -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString
  -sINCOMING_MODULE_JS_API=instantiateWasm,print,printErr,onAbort)

set(package_dir ${CMAKE_BINARY_DIR}/pelvano-player)
set(package_version ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0)
if(PROJECT_VERSION_PATCH)
  set(package_version ${PROJECT_VERSION})
endif()
set(web_player_dir ${PROJECT_SOURCE_DIR}/web/player)
file(GLOB web_player_sources LIST_DIRECTORIES false CONFIGURE_DEPENDS ${web_player_dir}/*)
set(tarball ${CMAKE_BINARY_DIR}/pelvano-player-${package_version}.tgz)
find_program(NPM_PROGRAM npm REQUIRED)
add_custom_command(
  OUTPUT ${tarball}
  COMMAND ${CMAKE_COMMAND} -DCORE=$<TARGET_FILE:pelvano_player_core> -DSOURCES=${web_player_dir}
          -DLICENSE_FILE=${PROJECT_SOURCE_DIR}/LICENSE -DVERSION=${package_version}
          -DOUT=${package_dir} -P ${CMAKE_CURRENT_SOURCE_DIR}/assemble_player.cmake
  COMMAND ${NPM_PROGRAM} pack --silent --pack-destination ${CMAKE_BINARY_DIR} ${package_dir}
  DEPENDS pelvano_player_core ${web_player_sources}
          ${CMAKE_CURRENT_SOURCE_DIR}/assemble_player.cmake ${PROJECT_SOURCE_DIR}/LICENSE
  COMMENT "Packing pelvano-player-${package_version}.tgz"
  VERBATIM)
add_custom_target(web_player ALL DEPENDS ${tarball})

# build-web/player-demo.html: the package used as a site would, with animations drawn for it.
add_executable(player_demo_files player_demo_files.cpp)
target_link_libraries(player_demo_files PRIVATE animations)
# One file: the Emscripten of Debian would fetch() a wasm beside it, which Node cannot by path.
target_link_options(player_demo_files PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sSINGLE_FILE=1
                    -sALLOW_MEMORY_GROWTH=1)
set(demo_dir ${CMAKE_BINARY_DIR}/player-demo-files)
find_program(NODE_PROGRAM node REQUIRED)
add_custom_command(
  OUTPUT ${demo_dir}/BANDS.FLC ${CMAKE_BINARY_DIR}/player-demo.html
  COMMAND ${NODE_PROGRAM} $<TARGET_FILE:player_demo_files> ${demo_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${web_player_dir}/demo/player-demo.html
          ${CMAKE_BINARY_DIR}/player-demo.html
  DEPENDS player_demo_files ${web_player_dir}/demo/player-demo.html
  COMMENT "Writing player-demo.html and its animations"
  VERBATIM)
add_custom_target(web_player_demo ALL DEPENDS ${demo_dir}/BANDS.FLC ${CMAKE_BINARY_DIR}/player-demo.html)
# After the package, through its target: naming the tarball here too would give its command to
# both targets, and a parallel build would run it twice at once over the same folder.
add_dependencies(web_player_demo web_player)
