# The distribution's hardening flags (fortified functions, stack protector, read-only
# relocations bound at start), as Debian builds its packages with them: taken from
# dpkg-buildflags where it exists. The build type keeps its own optimisation and debug flags,
# and the prefix maps (which name the folder dpkg-buildflags ran in) are left out.
#
# Off for Debug and sanitizer builds: fortified functions need optimisation, and the
# sanitizers check more than they do.
if(QUILLET_SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(quillet_hardening_default OFF)
else()
    set(quillet_hardening_default ON)
endif()
option(QUILLET_HARDENING "Build with the hardening flags of dpkg-buildflags" ${quillet_hardening_default})

set(QUILLET_HARDENED OFF)
find_program(QUILLET_DPKG_BUILDFLAGS dpkg-buildflags)
if(QUILLET_HARDENING AND NOT QUILLET_DPKG_BUILDFLAGS)
    message(STATUS "Hardening: dpkg-buildflags not found (package dpkg-dev); building without its flags")
elseif(QUILLET_HARDENING)
    function(quillet_buildflags kind out)
        execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                                ${QUILLET_DPKG_BUILDFLAGS} --get ${kind}
                        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            set(flags "")
        endif()
        separate_arguments(flags UNIX_COMMAND "${flags}")
        list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*|ffile-prefix-map=.*|fdebug-prefix-map=.*)$")
        set(${out} ${flags} PARENT_SCOPE)
    endfunction()
    quillet_buildflags(CPPFLAGS cppflags)
    quillet_buildflags(CXXFLAGS cxxflags)
    quillet_buildflags(LDFLAGS ldflags)
    # A compiler that fortifies by itself (as Ubuntu's does) must not see it defined twice.
    if(cppflags MATCHES "_FORTIFY_SOURCE")
        list(PREPEND cppflags -U_FORTIFY_SOURCE)
    endif()
    add_compile_options(${cppflags} ${cxxflags})
    add_link_options(${ldflags})
    set(QUILLET_HARDENED ON)
    message(STATUS "Hardening: ${cppflags} ${cxxflags} ${ldflags}")
endif()
