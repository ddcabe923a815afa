enable_testing()
include(GoogleTest)

# qdj_add_test(<name> SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest executable registered with CTest as a whole (fast to list, fast to run).
function(qdj_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(${name} PRIVATE
        QDJ_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}/tests"
        QDJ_SOURCE_ASSETS="${QDJ_SOURCE_ASSETS}"
        QDJ_GENERATED_ASSETS="${QDJ_GENERATED_ASSETS}")
    add_test(NAME ${name} COMMAND ${name})
    if(T_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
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
