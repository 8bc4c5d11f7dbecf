# Installs the build into a scratch prefix, moves the tree elsewhere and checks that the installed
# quillet-cli still finds its data there, and names the moved folders when a file is missing.
# Arguments: BUILD_DIR, PREFIX, DATA_DIR (the data folder fixed when the build was configured).
cmake_minimum_required(VERSION 3.25)
set(moved "${PREFIX}-moved")
file(REMOVE_RECURSE "${PREFIX}" "${moved}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
file(RENAME "${PREFIX}" "${moved}")

# No user or system data folders: only the moved tree may answer. No settings of the user's.
set(cli "${CMAKE_COMMAND}" -E env "XDG_DATA_HOME=${moved}/no-user-data" "XDG_DATA_DIRS=${moved}/no-system-data"
    "XDG_CONFIG_HOME=${moved}/no-settings" "${moved}/bin/quillet-cli")
foreach(list "" "--print")
    execute_process(COMMAND ${cli} codes ${list}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
    if(list STREQUAL "")
        set(expected "${moved}/share/quillet/K4750 Control Codes.txt")
    else()
        set(expected "${moved}/share/quillet/K4750 Print Codes.txt")
    endif()
    string(REGEX MATCH "^[^\n]*" first "${output}")
    if(NOT result EQUAL 0 OR NOT first STREQUAL expected OR NOT output MATCHES "\n001 ")
        message(FATAL_ERROR "quillet-cli codes ${list} in the moved tree (${result}):\n${output}${error}")
    endif()
endforeach()
# The link verbs and report run in the moved tree's helpers, which read the moved tree's data.
execute_process(COMMAND ${cli} ports RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(NOT result EQUAL 0 OR output STREQUAL "")
    message(FATAL_ERROR "quillet-cli ports in the moved tree (${result}):\n${output}${error}")
endif()
execute_process(COMMAND ${cli} report --format html "${moved}/share/quillet/examples/Sample Block.K4B"
                        "${moved}/report.html"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
set(report "")
if(EXISTS "${moved}/report.html")
    file(READ "${moved}/report.html" report)
endif()
# FORM LENGTH is the description of C007 in the moved tree's control codes.
if(NOT result EQUAL 0 OR NOT report MATCHES "FORM LENGTH")
    message(FATAL_ERROR "quillet-cli report in the moved tree (${result}):\n${output}${error}")
endif()
if(NOT EXISTS "${moved}/share/quillet/Quillet Tutorial.rtf")
    message(FATAL_ERROR "the tutorial is not in the moved tree")
endif()

# A file the moved tree lacks is looked for in every folder, the tree's own before the system's,
# and the one fixed at build time last. Another copy installed there (in /usr/local) answers
# only then; without one, the message names every folder in that order.
file(REMOVE "${moved}/share/quillet/K4750 Print Codes.txt")
execute_process(COMMAND ${cli} codes --print RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(EXISTS "${DATA_DIR}/K4750 Print Codes.txt")
    string(REGEX MATCH "^[^\n]*" first "${output}")
    if(NOT result EQUAL 0 OR NOT first STREQUAL "${DATA_DIR}/K4750 Print Codes.txt")
        message(FATAL_ERROR "a file missing in the moved tree is not taken from ${DATA_DIR} last:\n"
                            "${output}${error}")
    endif()
else()
    set(from 0)
    foreach(folder "${moved}/no-user-data/quillet" "${moved}/bin" "${moved}/share/quillet"
                   "${moved}/no-system-data/quillet" "${DATA_DIR}")
        string(SUBSTRING "${error}" ${from} -1 rest)
        string(FIND "${rest}" "${folder}" at)
        if(result EQUAL 0 OR at LESS 0)
            message(FATAL_ERROR "the message for a missing file does not name ${folder} in its place:\n${error}")
        endif()
        string(LENGTH "${folder}" length)
        math(EXPR from "${from} + ${at} + ${length}")
    endforeach()
endif()
file(REMOVE_RECURSE "${moved}")
