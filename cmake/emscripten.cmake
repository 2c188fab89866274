# Building for the browser with Debian's emscripten (its own tool-chain file does the work), and
# running what is built under node: the model suite and the shell's own tests, and their
# discovery, go through node-run.sh.
set(SKYHOP_EMSCRIPTEN_TOOLCHAIN /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
    CACHE FILEPATH "Emscripten's CMake tool-chain file")
include(${SKYHOP_EMSCRIPTEN_TOOLCHAIN})
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/node-run.sh CACHE FILEPATH
    "Runs a program built for node" FORCE)
