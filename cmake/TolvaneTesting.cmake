# One GoogleTest binary per folder, discovered by CTest.
include(GoogleTest)

# Every binary whose tests carry the "engine" label: the sanitizer run builds only these.
add_custom_target(tolvane_engine_tests)

# GoogleTest, GoogleMock and the standard headers every test includes, parsed once for all test
# binaries instead of once per test file: they cost a test file more than its own code. The test
# binaries reuse this target's precompiled header, so its flags and definitions are theirs.
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without it.
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/generated/tolvane_test_pch.cpp" CONTENT "")
add_library(tolvane_test_pch OBJECT "${PROJECT_BINARY_DIR}/generated/tolvane_test_pch.cpp")
target_link_libraries(tolvane_test_pch PRIVATE GTest::gtest GTest::gmock)
target_compile_definitions(tolvane_test_pch PRIVATE
    TOLVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TOLVANE_CORPUS_DIR="${TOLVANE_CORPUS_DIR}")
target_precompile_headers(tolvane_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h>
    <algorithm> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <optional> <set>
    <string> <string_view> <utility> <vector>)
# clang records the headers' times in the header it precompiles, and would refuse one that ccache
# hands back after a header was touched.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(tolvane_test_pch PRIVATE -Xclang -fno-pch-timestamp)
endif()

# tolvane_add_tests(<name> SOURCES ... LIBS ... [LABELS ...])
# LABELS lets the sanitizer run pick the engine tests ("engine"); "plugin" tests run alone.
function(tolvane_add_tests name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        TOLVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        TOLVANE_CORPUS_DIR="${TOLVANE_CORPUS_DIR}")
    # The shared precompiled header is position-independent code, like the Qt test binaries (Qt
    # asks for it): the other test binaries match it, or the compiler would refuse the header.
    target_compile_options(${name} PRIVATE -fPIC)
    target_precompile_headers(${name} REUSE_FROM tolvane_test_pch)
    # Tests named ChildProcess.* are the other side of cross-process tests: the test itself starts
    # them, so CTest does not list them.
    # An empty LABELS value would swallow the next keyword, so it is given only when set.
    set(_properties ENVIRONMENT "TOLVANE_TEST_BINARY_DIR=${PROJECT_BINARY_DIR}")
    if(ARG_LABELS)
        list(APPEND _properties LABELS "${ARG_LABELS}")
    endif()
    if("engine" IN_LIST ARG_LABELS)
        add_dependencies(tolvane_engine_tests ${name})
    endif()
    # The plug-in's tests run the real engines against the decode's wall-clock budget: a machine
    # busy with other tests would turn a translation into "Translating…", so they run alone.
    if("plugin" IN_LIST ARG_LABELS)
        list(APPEND _properties RUN_SERIAL TRUE)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        TEST_FILTER "-ChildProcess.*"
        PROPERTIES ${_properties})
endfunction()

# tolvane_add_folder_library(<name> [LIBS ...] [PUBLIC_LIBS ...])
# A static library made of the .cpp/.c files of the current folder; the folder's parent chain up
# to the source root is on the include path, so code includes "platform/foundation/logger.h".
function(tolvane_add_folder_library name)
    cmake_parse_arguments(ARG "" "" "LIBS;PUBLIC_LIBS" ${ARGN})
    file(GLOB _sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
    if(NOT _sources)
        # A folder whose code is not written yet still configures, so the tree always builds.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_LIBS})
        return()
    endif()
    add_library(${name} STATIC ${_sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_LIBS})
endfunction()

# tolvane_add_folder_tests(<name> LIBS ... [LABELS ...]): every tests/*.cpp of the folder in one binary.
function(tolvane_add_folder_tests name)
    cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
    file(GLOB _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
    if(_tests)
        tolvane_add_tests(${name} SOURCES ${_tests} LIBS ${ARG_LIBS} LABELS ${ARG_LABELS})
    endif()
endfunction()
