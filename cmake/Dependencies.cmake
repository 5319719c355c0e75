# Every library comes from Debian's packages (scripts/install-deps).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# The C++ build of Lua 5.1: a script error unwinds C++ frames instead of longjmp-ing over them.
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.1-c++)
# Linked from the package's static archive: the scripts' hot paths call into the library millions of
# times a shift, and a static link makes each a direct call instead of one through the shared
# library's procedure table.
find_library(LUA_STATIC_ARCHIVE NAMES liblua5.1-c++.a PATHS ${LUA_LIBRARY_DIRS} REQUIRED)
add_library(nx2_lua INTERFACE)
target_include_directories(nx2_lua INTERFACE ${LUA_INCLUDE_DIRS})
target_link_libraries(nx2_lua INTERFACE ${LUA_STATIC_ARCHIVE} m ${CMAKE_DL_LIBS})
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(OGG REQUIRED IMPORTED_TARGET ogg)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbis vorbisfile)
# The encoder writes the generated demo sounds and the tests' Ogg fixtures.
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc)
pkg_check_modules(THEORA REQUIRED IMPORTED_TARGET theoradec)
# The encoder writes the generated demo video and the tests' video clips.
pkg_check_modules(THEORAENC REQUIRED IMPORTED_TARGET theoraenc)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(GL REQUIRED IMPORTED_TARGET gl)
# The font generator of tools/ renders glyphs with FreeType.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
# Reading a window back as the X display shows it (the real-window smoke test).
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)

# Debian's TinyXML is built with TIXML_USE_STL; compile against it the same way.
find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
find_library(TINYXML_LIBRARY tinyxml REQUIRED)
add_library(nx2_tinyxml INTERFACE)
target_include_directories(nx2_tinyxml INTERFACE ${TINYXML_INCLUDE_DIR})
target_link_libraries(nx2_tinyxml INTERFACE ${TINYXML_LIBRARY})
target_compile_definitions(nx2_tinyxml INTERFACE TIXML_USE_STL)

if(NX2_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(NX2_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
