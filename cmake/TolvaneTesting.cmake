# One GoogleTest binary per folder, discovered by CTest.
include(GoogleTest)
include(TolvanePrecompiledHeaders)

# Every binary whose tests carry the "engine" label: the sanitizer run builds only these.
add_custom_target(tolvane_engine_tests)

# tolvane_add_tests(<name> SOURCES ... LIBS ... [LABELS ...])
# LABELS lets the sanitizer run pick the engine tests ("engine"); "plugin" tests run alone.
function(tolvane_add_tests name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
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
