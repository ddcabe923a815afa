enable_testing()
include(GoogleTest)

# qdj_add_test(<name> SOURCES ... LIBS ... [LABELS ...] [MAY_SKIP <gtest filter>])
# One GoogleTest executable registered with CTest as a whole (fast to list, fast to run).
# A check that GTEST_SKIP()s shows as skipped in CTest's summary: the suite runs through
# run-gtest.sh, which reports a run with skipped checks as skipped. Checks that depend on the
# build or the machine (generated audio, a virtual display, ...) are named in MAY_SKIP: they run
# as their own entry <name>_may_skip, so that the rest of the suite still counts as passed.
function(qdj_add_test name)
    cmake_parse_arguments(T "" "MAY_SKIP" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(${name} PRIVATE
        QDJ_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}/tests"
        QDJ_SOURCE_ASSETS="${QDJ_SOURCE_ASSETS}"
        QDJ_GENERATED_ASSETS="${QDJ_GENERATED_ASSETS}")
    set(runner sh ${CMAKE_SOURCE_DIR}/cmake/run-gtest.sh)
    set(entries ${name})
    if(T_MAY_SKIP)
        add_test(NAME ${name} COMMAND ${runner} $<TARGET_FILE:${name}> --gtest_filter=-${T_MAY_SKIP})
        add_test(NAME ${name}_may_skip COMMAND ${runner} --must-run $<TARGET_FILE:${name}> --gtest_filter=${T_MAY_SKIP})
        list(APPEND entries ${name}_may_skip)
    else()
        add_test(NAME ${name} COMMAND ${runner} $<TARGET_FILE:${name}>)
    endif()
    set_tests_properties(${entries} PROPERTIES SKIP_RETURN_CODE 77)
    if(T_LABELS)
        set_tests_properties(${entries} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()

# qdj_add_bench(<name> SOURCES ... LIBS ...): a Google Benchmark program (not run by CTest).
function(qdj_add_bench name)
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
    target_compile_definitions(${name} PRIVATE
        QDJ_SOURCE_ASSETS="${QDJ_SOURCE_ASSETS}"
        QDJ_GENERATED_ASSETS="${QDJ_GENERATED_ASSETS}")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# qdj_add_subfolders(<prefix>): adds every folder below the current one that has a CMakeLists
# (tests/ and bench/ mirror src/). With QDJ_ONLY: the folders listed as "<prefix>/<dir>" if any
# are listed, otherwise those whose source area is built (src/<dir> or src/platform/<dir>).
function(qdj_add_subfolders prefix)
    file(GLOB_RECURSE lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    # The browser tests' npm packages (tests/web/node_modules) bring CMakeLists of their own.
    list(FILTER lists EXCLUDE REGEX "(^|/)node_modules/")
    list(SORT lists)
    foreach(list_file IN LISTS lists)
        get_filename_component(dir ${list_file} DIRECTORY)
        if(QDJ_ONLY)
            set(explicit FALSE)
            foreach(area IN LISTS QDJ_ONLY)
                if(area MATCHES "^${prefix}/")
                    set(explicit TRUE)
                endif()
            endforeach()
            if(explicit)
                if(NOT "${prefix}/${dir}" IN_LIST QDJ_ONLY)
                    continue()
                endif()
            elseif(NOT "src/${dir}" IN_LIST QDJ_ONLY AND NOT "src/platform/${dir}" IN_LIST QDJ_ONLY)
                continue()
            endif()
        endif()
        add_subdirectory(${dir})
    endforeach()
endfunction()
