# Third-party packages, all from Debian (scripts/setup.sh installs them). A missing one stops the
# configure step with the Debian package to install; nothing is left out silently. Optional parts
# of the player are explicit options (KX_WITH_*), so two builds with the same options register the
# same names.

# kx_require(<what> <Debian package> <found-variable>)
function(kx_require what package found)
    if(NOT ${found})
        message(FATAL_ERROR "${what} is missing: install the Debian package ${package} "
                            "(bash scripts/setup.sh installs everything the build needs)")
    endif()
endfunction()

find_package(PkgConfig QUIET)
kx_require("pkg-config" pkg-config PKG_CONFIG_FOUND)
find_package(Threads REQUIRED)
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL QUIET COMPONENTS OpenGL)
kx_require("OpenGL development files" "libgl-dev libglu1-mesa-dev" OpenGL_FOUND)
kx_require("GLU development files" libglu1-mesa-dev OPENGL_GLU_FOUND)
find_package(SDL2 QUIET)
kx_require("SDL2" libsdl2-dev SDL2_FOUND)
# bzip2 ships no pkg-config file.
find_package(BZip2 QUIET)
kx_require("bzip2" libbz2-dev BZIP2_FOUND)
find_package(Python3 QUIET COMPONENTS Interpreter)
kx_require("Python 3" python3 Python3_FOUND)
pkg_check_modules(X11 QUIET IMPORTED_TARGET x11)
kx_require("X11" libx11-dev X11_FOUND)
pkg_check_modules(XTST QUIET IMPORTED_TARGET xtst)
kx_require("the XTest extension" libxtst-dev XTST_FOUND)

# stb ships its implementation in libstb; the headers live in /usr/include/stb.
find_library(KX_STB_LIBRARY stb)
find_path(KX_STB_INCLUDE stb_image.h PATH_SUFFIXES stb)
if(NOT KX_STB_LIBRARY OR NOT KX_STB_INCLUDE)
    kx_require("stb" libstb-dev FALSE)
endif()
add_library(kx_stb INTERFACE)
target_include_directories(kx_stb SYSTEM INTERFACE ${KX_STB_INCLUDE})
target_link_libraries(kx_stb INTERFACE ${KX_STB_LIBRARY})

find_package(Freetype QUIET)
kx_require("FreeType" libfreetype-dev FREETYPE_FOUND)
find_package(Fontconfig QUIET)
kx_require("fontconfig" libfontconfig-dev Fontconfig_FOUND)

if(KX_WITH_PHYSICS)
    pkg_check_modules(ODE QUIET IMPORTED_TARGET ode)
    kx_require("ODE (or configure with -DKX_WITH_PHYSICS=OFF)" libode-dev ODE_FOUND)
endif()
if(KX_WITH_SOUND)
    pkg_check_modules(OPENAL QUIET IMPORTED_TARGET openal)
    kx_require("OpenAL Soft (or configure with -DKX_WITH_SOUND=OFF)" libopenal-dev OPENAL_FOUND)
    pkg_check_modules(SNDFILE QUIET IMPORTED_TARGET sndfile)
    kx_require("libsndfile (or configure with -DKX_WITH_SOUND=OFF)" libsndfile1-dev SNDFILE_FOUND)
    # Debian's FluidSynth CMake package aborts configuration; pkg-config works.
    pkg_check_modules(FLUIDSYNTH QUIET IMPORTED_TARGET fluidsynth)
    kx_require("FluidSynth (or configure with -DKX_WITH_SOUND=OFF)" libfluidsynth-dev FLUIDSYNTH_FOUND)
endif()
if(KX_WITH_IMPORT)
    find_package(assimp QUIET)
    kx_require("assimp (or configure with -DKX_WITH_IMPORT=OFF)" libassimp-dev assimp_FOUND)
endif()

if(KX_BUILD_TESTS)
    find_package(GTest QUIET)
    kx_require("GoogleTest" "libgtest-dev libgmock-dev" GTest_FOUND)
    include(GoogleTest)
endif()
if(KX_BUILD_BENCH)
    find_package(benchmark QUIET)
    kx_require("Google Benchmark" libbenchmark-dev benchmark_FOUND)
endif()
