# Third-party packages, all from Debian (scripts/setup.sh installs them).

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
find_package(SDL2 REQUIRED)
# bzip2 ships no pkg-config file.
find_package(BZip2 REQUIRED)
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
pkg_check_modules(ODE REQUIRED IMPORTED_TARGET ode)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
# Debian's FluidSynth CMake package aborts configuration; pkg-config works.
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst)

# stb ships its implementation in libstb; the headers live in /usr/include/stb.
add_library(kx_stb INTERFACE)
target_include_directories(kx_stb SYSTEM INTERFACE /usr/include/stb)
target_link_libraries(kx_stb INTERFACE stb)

if(KX_BUILD_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()
if(KX_BUILD_BENCH)
    find_package(benchmark REQUIRED)
endif()
