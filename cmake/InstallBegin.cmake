# The first step of `cmake --install`: notes which of the folders the install writes to do not
# exist yet, so that the uninstall removes the folders the install made (once they are empty)
# and no others. The folders are read from the install rules CMake generated in the build, for
# its own folders (listed at configure time in install-rule-files.txt).
# Set before: QUILLET_BUILD_DIR.
set(quillet_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(quillet_new_dirs "")
file(STRINGS "${QUILLET_BUILD_DIR}/install-rule-files.txt" quillet_rule_files)
foreach(rules ${quillet_rule_files})
    file(STRINGS "${rules}" quillet_lines REGEX "DESTINATION \"\\$\\{CMAKE_INSTALL_PREFIX\\}/")
    foreach(line ${quillet_lines})
        string(REGEX REPLACE ".*DESTINATION \"\\$\\{CMAKE_INSTALL_PREFIX\\}/([^\"]*)\".*" "\\1" relative "${line}")
        set(dir "${quillet_root}/${relative}")
        while(NOT dir STREQUAL quillet_root AND NOT EXISTS "${dir}")
            list(APPEND quillet_new_dirs "${dir}")
            get_filename_component(dir "${dir}" DIRECTORY)
        endwhile()
    endforeach()
endforeach()
# A prefix that does not exist yet is made by the install too.
if(NOT EXISTS "${quillet_root}")
    list(APPEND quillet_new_dirs "${quillet_root}")
endif()
list(REMOVE_DUPLICATES quillet_new_dirs)
