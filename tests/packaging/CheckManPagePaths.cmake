# Installs the build into a staging folder (DESTDIR, as a package is made) and checks that the
# folders the installed manual pages name are where the install put what they say: quillet-cli's
# page its helper programs and the description files, and that no page kept a placeholder of
# its source. Arguments: BUILD_DIR, STAGE, BINDIR (the installed bin folder, absolute).
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${STAGE}")

macro(check condition what)
    cmake_language(EVAL CODE "if(NOT (${condition}))\n message(FATAL_ERROR [==[${what}]==])\nendif()")
endmacro()

execute_process(COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${STAGE}" ${CMAKE_COMMAND} --install "${BUILD_DIR}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
check("result EQUAL 0" "an install into a staging folder failed:\n${output}")

# The installed pages, as man reads them.
file(GLOB_RECURSE pages "${STAGE}/*.1.gz")
list(FILTER pages INCLUDE REGEX "/man1/[^/]+\\.1\\.gz$")
check("pages" "no manual page was installed under ${STAGE}")
foreach(page IN LISTS pages)
    execute_process(COMMAND gzip -dc "${page}" RESULT_VARIABLE result OUTPUT_VARIABLE roff)
    check("result EQUAL 0" "cannot read ${page}")
    get_filename_component(name "${page}" NAME_WE)
    set(roff_${name} "${roff}")
    string(REGEX MATCH "@[A-Za-z_][A-Za-z0-9_]*@" placeholder "${roff}")
    check("placeholder STREQUAL \"\"" "${page} still says ${placeholder}")
endforeach()

# The folder named just before a sentence of FILES, with roff's escapes taken out.
function(folder_before out roff sentence)
    string(REPLACE "\\-" "-" roff "${roff}")
    string(FIND "${roff}" "\n${sentence}" at)
    check("at GREATER 0" "the page has no \"${sentence}\"")
    string(SUBSTRING "${roff}" 0 ${at} before)
    string(REGEX MATCH "\n\\.I ([^\n]*)$" line "${before}")
    check("NOT line STREQUAL \"\"" "no .I folder before \"${sentence}\"")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

folder_before(helpers "${roff_quillet-cli}" "The helper programs")
check("IS_ABSOLUTE \"${helpers}\"" "the helper folder is not an absolute path: '${helpers}'")
foreach(helper quillet-cli-report quillet-cli-link)
    check("EXISTS \"${STAGE}${helpers}/${helper}\" AND NOT IS_DIRECTORY \"${STAGE}${helpers}/${helper}\""
          "quillet-cli's page names ${helpers} as the helper folder, but ${helper} is not there")
endforeach()
# The same folder, as the page gives it from quillet-cli's own.
string(REPLACE "\\-" "-" cli_roff "${roff_quillet-cli}")
string(REGEX MATCH "found in ([^ \n]+) from the folder of[ \n]quillet-cli" found "${cli_roff}")
check("NOT found STREQUAL \"\"" "the page does not say where the helpers are from quillet-cli's folder")
cmake_path(ABSOLUTE_PATH CMAKE_MATCH_1 BASE_DIRECTORY "${BINDIR}" NORMALIZE OUTPUT_VARIABLE relative)
cmake_path(NORMAL_PATH helpers OUTPUT_VARIABLE helpers_normal)
string(REGEX REPLACE "/$" "" relative "${relative}")
check("relative STREQUAL helpers_normal"
      "the page finds the helpers in ${relative} from quillet-cli's folder, not ${helpers}")
check("EXISTS \"${STAGE}${BINDIR}/quillet-cli\"" "quillet-cli is not in ${BINDIR}")

folder_before(data "${roff_quillet-cli}" "The code description files")
check("EXISTS \"${STAGE}${data}/K4750 Control Codes.txt\""
      "quillet-cli's page names ${data} for the description files, but they are not there")
file(REMOVE_RECURSE "${STAGE}")
