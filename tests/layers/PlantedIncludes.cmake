# Plants includes that break the layers into copies of the source tree and expects the layer
# check to name each one; the untouched copy must pass.
#   cmake -DSRC=... -DLAYERS=... -DCHECK=... -DWORK=<scratch folder> -P PlantedIncludes.cmake

function(run_check tree out_result out_output)
    execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${tree} -DLAYERS=${LAYERS} -P ${CHECK}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(${out_result} ${result} PARENT_SCOPE)
    set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(COPY "${SRC}/" DESTINATION "${WORK}/clean")
run_check("${WORK}/clean" result output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the untouched tree fails the check:\n${output}")
endif()

# file that gets the include | the include | what the check must name
set(cases
    "platform/core/Engine.cpp|ui/EscapeBehaviour.h|platform/core may not include ui"
    "platform/audio/AudioSource.cpp|platform/ui/Button.h|platform/audio may not include platform/ui"
    "catalogue/GameSoundsInfo.cpp|localization/XmlText.h|catalogue may not include localization"
    "decks/GameManager.cpp|scenes/PlayScene.h|decks may not include scenes"
    "ui/EscapeBehaviour.cpp|flow/ScreenManager.h|ui may not include flow")
set(n 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 target)
    list(GET parts 1 header)
    list(GET parts 2 expected)
    math(EXPR n "${n} + 1")
    set(tree "${WORK}/case${n}")
    file(COPY "${SRC}/" DESTINATION "${tree}")
    file(APPEND "${tree}/${target}" "\n#include \"${header}\"\n")
    run_check("${tree}" result output)
    if(result EQUAL 0)
        message(FATAL_ERROR "planted ${target} -> ${header}: the check passed")
    endif()
    string(REPLACE "\n" " " flat "${output}")
    string(REGEX REPLACE "[ ]+" " " flat "${flat}")
    string(FIND "${flat}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "planted ${target} -> ${header}: the check did not say '${expected}':\n${output}")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "the check caught all ${n} planted includes")
