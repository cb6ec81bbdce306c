# One GoogleTest binary per folder, discovered by CTest. Sources are listed, not globbed, so a new
# file is a visible change in its folder's CMakeLists.txt (scripts/check-sources fails on a .c or
# .cpp file that no list names). With BUILD_TESTING off the test helpers make nothing, and
# GoogleTest is not needed.
include(TolvanePrecompiledHeaders)
if(BUILD_TESTING)
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()

# Every binary whose tests carry the "engine" label: the sanitizer run builds only these.
add_custom_target(tolvane_engine_tests)

# tolvane_add_tests(<name> SOURCES ... LIBS ... [LABELS ...])
# LABELS lets the sanitizer run pick the engine tests ("engine"); "plugin" tests run alone.
function(tolvane_add_tests name)
    if(NOT BUILD_TESTING)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    if("engine" IN_LIST ARG_LABELS AND NOT TOLVANE_ENGINE_TESTS)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    # A test's own code is assertions and set-up, which an optimiser spends a third of the
    # compile on and gains nothing from; the code under test keeps the build's optimisation.
    if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
        target_compile_options(${name} PRIVATE -O0)
    endif()
    # A binary with a main of its own (a Qt application first) leaves the test main out of its
    # link: a main in the binary's own objects wins over the one in the test-main library.
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} platform_translation_test_engine GTest::gtest
        GTest::gmock platform_foundation_test_main)
    list(LENGTH ARG_SOURCES _units)
    tolvane_links_qt(_qt ${ARG_LIBS})
    if(_qt)
        tolvane_precompile_headers(${name} ${_units} ${TOLVANE_PCH_TEST_HEADERS}
            ${TOLVANE_PCH_QT_HEADERS})
    else()
        tolvane_precompile_headers(${name} ${_units} ${TOLVANE_PCH_TEST_HEADERS})
    endif()
    target_compile_definitions(${name} PRIVATE
        TOLVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        TOLVANE_CORPUS_DIR="${TOLVANE_CORPUS_DIR}")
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

# tolvane_add_folder_library(<name> [SOURCES ...] [LIBS ...] [PUBLIC_LIBS ...])
# A static library of the folder's .cpp/.c files (SOURCES, relative to the folder); the folder's
# parent chain up to the source root is on the include path, so code includes
# "platform/foundation/logger.h".
function(tolvane_add_folder_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
    if(NOT ARG_SOURCES)
        # A folder whose code is not written yet still configures, so the tree always builds.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_LIBS})
        return()
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_LIBS})
endfunction()

# tolvane_add_folder_tests(<name> SOURCES ... LIBS ... [LABELS ...]): the folder's tests/*.cpp
# (SOURCES, relative to the folder) in one binary. Nothing is made when testing is off, so code that
# goes on to change the binary checks `if(TARGET <name>)`.
function(tolvane_add_folder_tests name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    if(ARG_SOURCES)
        tolvane_add_tests(${name} SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS} LABELS ${ARG_LABELS})
    endif()
endfunction()
