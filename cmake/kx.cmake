# Build options shared by every target, and the helpers that subsystems use to declare
# tests, fuzzers and benchmarks in one line each.

add_library(kx_build_options INTERFACE)
target_compile_features(kx_build_options INTERFACE cxx_std_20)
target_include_directories(kx_build_options INTERFACE ${CMAKE_SOURCE_DIR}/src)
# -Wconversion stays on: the script engine moves values between 8-, 16-, 32- and 64-bit cells
# and every narrowing there should be written out. -Wsign-conversion is off (clang turns it on
# with -Wconversion, g++ does not): it mostly flags size_t/int index arithmetic and buries the
# warnings that matter.
target_compile_options(kx_build_options INTERFACE
    -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion -Wpedantic -Wnon-virtual-dtor
    -Woverloaded-virtual)
# g++ 12 at -O3 reports -Wrestrict inside libstdc++'s own std::string code (a known false
# positive of that version), which would break optimised builds with KX_WERROR.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(kx_build_options INTERFACE -Wno-restrict)
endif()
if(KX_WERROR)
    target_compile_options(kx_build_options INTERFACE -Werror)
endif()
if(KX_SANITIZE)
    target_compile_options(kx_build_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(kx_build_options INTERFACE -fsanitize=address,undefined)
endif()

if(KX_FUZZ)
    # Coverage guidance for the fuzzers needs the libraries under test instrumented too.
    target_compile_options(kx_build_options INTERFACE -fsanitize=fuzzer-no-link)
    target_link_options(kx_build_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# Adds every immediate subfolder of DIR that has a CMakeLists.txt, in name order.
function(kx_add_subdirectories dir)
    file(GLOB children RELATIVE ${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_SOURCE_DIR}/${dir}/*)
    list(SORT children)
    foreach(child IN LISTS children)
        if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
            add_subdirectory(${dir}/${child})
        endif()
    endforeach()
endfunction()

# kx_add_test(NAME bin SOURCES files... LIBS libs...)
function(kx_add_test)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE kx_build_options ${ARG_LIBS} GTest::gmock GTest::gtest_main)
    target_compile_definitions(${ARG_NAME} PRIVATE
        KX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KX_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${ARG_NAME} ENVIRONMENT "KX_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output")
endfunction()

# kx_add_fuzzer(NAME bin SOURCES files... LIBS libs...): libFuzzer targets, clang only.
function(kx_add_fuzzer)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_compile_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${ARG_NAME} PRIVATE kx_build_options ${ARG_LIBS})
endfunction()

# kx_add_benchmark(NAME bin SOURCES files... LIBS libs...)
function(kx_add_benchmark)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE kx_build_options ${ARG_LIBS} benchmark::benchmark)
    target_compile_definitions(${ARG_NAME} PRIVATE
        KX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KX_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()

# kx_link_if_present(target lib...): links each named kx_<sub> library that exists when the
# build is generated, and defines KX_HAVE_<sub> for it, so a consumer can name subsystems
# that have not landed yet and the folder order does not matter.
function(kx_link_if_present target)
    foreach(lib IN LISTS ARGN)
        string(REGEX REPLACE "^kx_" "" sub ${lib})
        target_link_libraries(${target} PUBLIC $<TARGET_NAME_IF_EXISTS:${lib}>)
        target_compile_definitions(${target} PUBLIC $<$<TARGET_EXISTS:${lib}>:KX_HAVE_${sub}>)
    endforeach()
endfunction()
