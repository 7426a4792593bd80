# The libraries the game needs, compiled from their Debian source packages
# (fetched by scripts/web.sh into ${TRUCK_WEB_SOURCES}) with only the parts
# the game calls, as static libraries. No configure checks: each library's
# settings for this target are written here, which keeps the build short.
set(SRC ${TRUCK_WEB_SOURCES})

function(dep_glob out)
  set(files)
  foreach(pattern ${ARGN})
    file(GLOB found ${pattern})
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Dependencies' own warnings are theirs, not ours.
set(DEP_OPTIONS -w -O2)

# Bullet: its unity files of LinearMath, collision and dynamics.
set(BULLET ${SRC}/bullet/src)
add_library(dep_bullet STATIC ${BULLET}/btLinearMathAll.cpp ${BULLET}/btBulletCollisionAll.cpp
                              ${BULLET}/btBulletDynamicsAll.cpp)
target_include_directories(dep_bullet SYSTEM PUBLIC ${BULLET})
target_compile_options(dep_bullet PRIVATE ${DEP_OPTIONS})

# SQLite: the one amalgamation file scripts/web.sh makes from the source tree.
add_library(dep_sqlite STATIC ${SRC}/sqlite/sqlite3.c)
target_include_directories(dep_sqlite SYSTEM PUBLIC ${SRC}/sqlite)
target_compile_definitions(dep_sqlite PRIVATE SQLITE_OMIT_LOAD_EXTENSION SQLITE_THREADSAFE=0
                           SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_OMIT_DEPRECATED
  # One page holds the file: WAL keeps its index in memory, needing no
  # shared memory the browser does not have.
  SQLITE_DEFAULT_LOCKING_MODE=1)
target_compile_options(dep_sqlite PRIVATE ${DEP_OPTIONS})

# zlib, for libspng.
dep_glob(ZLIB_SOURCES ${SRC}/zlib/*.c)
list(FILTER ZLIB_SOURCES EXCLUDE REGEX "/(example|minigzip)[^/]*\\.c$")
add_library(dep_zlib STATIC ${ZLIB_SOURCES})
target_include_directories(dep_zlib SYSTEM PUBLIC ${SRC}/zlib)
target_compile_options(dep_zlib PRIVATE ${DEP_OPTIONS})

add_library(dep_spng STATIC ${SRC}/spng/spng/spng.c)
target_include_directories(dep_spng SYSTEM PUBLIC ${SRC}/spng/spng)
target_compile_definitions(dep_spng PUBLIC SPNG_STATIC)
target_link_libraries(dep_spng PUBLIC dep_zlib)
target_compile_options(dep_spng PRIVATE ${DEP_OPTIONS})

# libjpeg-turbo's TurboJPEG interface without SIMD.
set(JPEG ${SRC}/jpeg)
set(JPEG_LIB_VERSION 62)
set(VERSION 2.1.5)
set(LIBJPEG_TURBO_VERSION_NUMBER 2001005)
set(C_ARITH_CODING_SUPPORTED 1)
set(D_ARITH_CODING_SUPPORTED 1)
set(MEM_SRCDST_SUPPORTED 1)
set(BITS_IN_JSAMPLE 8)
set(BUILD web)
set(INLINE "inline __attribute__((always_inline))")
set(THREAD_LOCAL "")
set(SIZE_T 4)
set(HAVE_BUILTIN_CTZL 1)
set(COPYRIGHT_YEAR 2023)
set(CMAKE_PROJECT_NAME libjpeg-turbo)
configure_file(${JPEG}/jconfig.h.in ${CMAKE_BINARY_DIR}/jpeg/jconfig.h)
configure_file(${JPEG}/jconfigint.h.in ${CMAKE_BINARY_DIR}/jpeg/jconfigint.h)
configure_file(${JPEG}/jversion.h.in ${CMAKE_BINARY_DIR}/jpeg/jversion.h)
set(JPEG_NAMES jcapimin jcapistd jccoefct jccolor jcdctmgr jchuff jcicc jcinit jcmainct jcmarker jcmaster
  jcomapi jcparam jcphuff jcprepct jcsample jctrans jdapimin jdapistd jdatadst jdatasrc jdcoefct jdcolor
  jddctmgr jdhuff jdicc jdinput jdmainct jdmarker jdmaster jdmerge jdphuff jdpostct jdsample jdtrans jerror
  jfdctflt jfdctfst jfdctint jidctflt jidctfst jidctint jidctred jquant1 jquant2 jutils jmemmgr jmemnobs
  jaricom jcarith jdarith jsimd_none turbojpeg transupp jdatadst-tj jdatasrc-tj rdbmp rdppm wrbmp wrppm)
list(TRANSFORM JPEG_NAMES PREPEND ${JPEG}/)
list(TRANSFORM JPEG_NAMES APPEND .c)
add_library(dep_turbojpeg STATIC ${JPEG_NAMES})
target_include_directories(dep_turbojpeg SYSTEM PUBLIC ${CMAKE_BINARY_DIR}/jpeg ${JPEG})
target_compile_definitions(dep_turbojpeg PRIVATE BMP_SUPPORTED PPM_SUPPORTED)
target_compile_options(dep_turbojpeg PRIVATE ${DEP_OPTIONS})

# SDL2 with its emscripten back end: window, events, touch, WebGL context
# and Web Audio.
set(SDL ${SRC}/sdl2)
dep_glob(SDL_SOURCES
  ${SDL}/src/*.c ${SDL}/src/atomic/*.c ${SDL}/src/audio/*.c ${SDL}/src/audio/emscripten/*.c
  ${SDL}/src/audio/dummy/*.c ${SDL}/src/audio/disk/*.c ${SDL}/src/cpuinfo/*.c ${SDL}/src/dynapi/*.c
  ${SDL}/src/events/*.c ${SDL}/src/file/*.c ${SDL}/src/filesystem/emscripten/*.c ${SDL}/src/haptic/*.c
  ${SDL}/src/haptic/dummy/*.c ${SDL}/src/joystick/*.c ${SDL}/src/joystick/emscripten/*.c
  ${SDL}/src/joystick/virtual/*.c ${SDL}/src/libm/*.c ${SDL}/src/loadso/dlopen/*.c ${SDL}/src/locale/*.c
  ${SDL}/src/locale/emscripten/*.c ${SDL}/src/misc/*.c ${SDL}/src/misc/emscripten/*.c ${SDL}/src/power/*.c
  ${SDL}/src/power/emscripten/*.c ${SDL}/src/render/*.c ${SDL}/src/render/opengles2/*.c
  ${SDL}/src/render/software/*.c ${SDL}/src/sensor/*.c ${SDL}/src/sensor/dummy/*.c ${SDL}/src/stdlib/*.c
  ${SDL}/src/thread/*.c ${SDL}/src/thread/generic/*.c ${SDL}/src/timer/*.c ${SDL}/src/timer/unix/*.c
  ${SDL}/src/video/*.c ${SDL}/src/video/emscripten/*.c ${SDL}/src/video/yuv2rgb/*.c)
add_library(dep_sdl2 STATIC ${SDL_SOURCES})
# Not a system folder: emscripten's own include path has an older SDL.h.
target_include_directories(dep_sdl2 PUBLIC ${SDL}/include)
target_compile_options(dep_sdl2 PRIVATE ${DEP_OPTIONS})

# Dear ImGui with its SDL and OpenGL 3 (here WebGL 2) back ends.
set(IMGUI ${SRC}/imgui)
add_library(dep_imgui STATIC ${IMGUI}/imgui.cpp ${IMGUI}/imgui_draw.cpp ${IMGUI}/imgui_tables.cpp
  ${IMGUI}/imgui_widgets.cpp ${IMGUI}/backends/imgui_impl_sdl.cpp ${IMGUI}/backends/imgui_impl_opengl3.cpp)
target_include_directories(dep_imgui SYSTEM PUBLIC ${IMGUI})
target_link_libraries(dep_imgui PUBLIC dep_sdl2)
target_compile_definitions(dep_imgui PUBLIC IMGUI_IMPL_OPENGL_ES3)
target_compile_options(dep_imgui PRIVATE ${DEP_OPTIONS})
