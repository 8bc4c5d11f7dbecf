# The last step of `cmake --install`: records the folders the install made (for the uninstall)
# and brings the desktop's caches up to date, so that K4B and K4T files are known at once.
# Not into a staging folder (DESTDIR, as cpack and distribution packaging use): there the
# package's own triggers update the caches on the system it is installed on. A missing tool
# or a failing one is reported, never an error. Set before: QUILLET_BUILD_DIR, QUILLET_DATADIR.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
    return()
endif()

# Folders made by an earlier install into the same place stay recorded.
set(quillet_record "${QUILLET_BUILD_DIR}/install_created_dirs.txt")
set(quillet_made "")
if(EXISTS "${quillet_record}")
    file(STRINGS "${quillet_record}" quillet_made)
endif()
list(APPEND quillet_made ${quillet_new_dirs})
list(REMOVE_DUPLICATES quillet_made)
set(quillet_kept "")
foreach(dir ${quillet_made})
    if(IS_DIRECTORY "${dir}")
        string(APPEND quillet_kept "${dir}\n")
    endif()
endforeach()
file(WRITE "${quillet_record}" "${quillet_kept}")

function(quillet_update_cache tool folder)
    if(NOT IS_DIRECTORY "${folder}")
        return()
    endif()
    find_program(quillet_tool_${tool} ${tool})
    if(NOT quillet_tool_${tool})
        message(STATUS "${tool} is not installed: run '${tool} ${ARGN} ${folder}' once it is")
        return()
    endif()
    execute_process(COMMAND ${quillet_tool_${tool}} ${ARGN} "${folder}" RESULT_VARIABLE result
                    ERROR_VARIABLE error OUTPUT_QUIET)
    if(result EQUAL 0)
        message(STATUS "Updated: ${folder}")
    else()
        message(STATUS "${tool} could not update ${folder}: ${error}")
    endif()
endfunction()

set(quillet_share "${CMAKE_INSTALL_PREFIX}/${QUILLET_DATADIR}")
quillet_update_cache(update-mime-database "${quillet_share}/mime")
quillet_update_cache(update-desktop-database "${quillet_share}/applications" -q)
# A theme folder without its index gets no cache: desktops read such folders without one.
if(EXISTS "${quillet_share}/icons/hicolor/index.theme")
    quillet_update_cache(gtk-update-icon-cache "${quillet_share}/icons/hicolor" -q -f)
endif()
