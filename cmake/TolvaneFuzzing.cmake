# libFuzzer targets. They are built in the sanitizer tree (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer), where every unit is compiled once with libFuzzer's coverage
# instrumentation as well: the engine tests and the fuzz targets link the same libraries, so that
# tree compiles each unit once for both.
#
# tolvane_add_fuzz_target(<name> SOURCES ... LIBS ... SEEDS <folder or file> ...
#                         [DICTIONARY <file>] [MAX_LEN <bytes>] [RUNS <count>] [SEEDS_ONLY])
#   A fuzz target beside the code it reads, and a CTest test (label "fuzz") that runs it over its
#   seeds and then for RUNS more inputs from a fixed random seed, so that a target that stops
#   building or a seed that crashes fails the test run. SEEDS_ONLY runs the seeds alone: for a
#   target whose mutations still reach a fault that is being fixed elsewhere.
add_custom_target(tolvane_fuzz_targets)

if(TOLVANE_BUILD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "The fuzz targets need clang (configure with the sanitize preset)")
    endif()
    # Coverage instrumentation for every unit of this tree; only the fuzz targets link the fuzzer's
    # own main, the test binaries take the instrumentation's callbacks from the sanitizer runtime.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

function(tolvane_add_fuzz_target name)
    cmake_parse_arguments(ARG "SEEDS_ONLY" "DICTIONARY;MAX_LEN;RUNS" "SOURCES;LIBS;SEEDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(tolvane_fuzz_targets ${name})

    if(NOT ARG_MAX_LEN)
        set(ARG_MAX_LEN 65536)
    endif()
    if(ARG_SEEDS_ONLY)
        set(ARG_RUNS 0)
    elseif(NOT ARG_RUNS)
        set(ARG_RUNS 500)
    endif()
    set(_options -max_len=${ARG_MAX_LEN} -timeout=20 -rss_limit_mb=2048)
    if(ARG_DICTIONARY)
        list(APPEND _options -dict=${ARG_DICTIONARY})
    endif()
    add_test(NAME ${name}_seeds
        COMMAND "${PROJECT_SOURCE_DIR}/scripts/run-fuzz-seeds" $<TARGET_FILE:${name}> ${ARG_RUNS}
                ${_options} -- ${ARG_SEEDS})
    set_tests_properties(${name}_seeds PROPERTIES LABELS fuzz)
endfunction()
