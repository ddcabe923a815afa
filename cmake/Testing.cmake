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
