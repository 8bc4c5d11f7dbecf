# Installs the build into a prefix that already holds other programs' files, as /usr/local does,
# checks that the desktop's caches learnt the new types, uninstalls, and checks that exactly the
# other programs' files and folders are left. Before that, an install into a staging folder
# (DESTDIR, as packaging does) and one without the cache tools both succeed and touch no cache.
# Arguments: BUILD_DIR, PREFIX, SOURCE_DIR.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")

# Fails with the message unless the condition (as if() reads it) holds.
macro(check condition what)
    cmake_language(EVAL CODE "if(NOT (${condition}))\n message(FATAL_ERROR [==[${what}]==])\nendif()")
endmacro()

# Staging: no cache is made, the package's lintian note is there.
execute_process(COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${PREFIX}/stage" ${CMAKE_COMMAND} --install "${BUILD_DIR}"
                        --prefix /usr
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
check("result EQUAL 0" "an install into a staging folder failed:\n${output}")
check("NOT EXISTS \"${PREFIX}/stage/usr/share/mime/mime.cache\"" "a staging install made a MIME cache")
check("NOT EXISTS \"${PREFIX}/stage/usr/share/applications/mimeinfo.cache\"" "a staging install made a desktop cache")
check("EXISTS \"${PREFIX}/stage/usr/share/lintian/overrides/quillet\"" "the package's lintian overrides are missing")

# Without the tools: the install succeeds and says what to run.
file(MAKE_DIRECTORY "${PREFIX}/no-tools")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "PATH=${PREFIX}/no-tools" ${CMAKE_COMMAND} --install "${BUILD_DIR}"
                        --prefix "${PREFIX}/bare"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
check("result EQUAL 0" "an install without the cache tools failed:\n${output}")
check("output MATCHES \"update-mime-database is not installed\"" "the install did not say to run update-mime-database:\n${output}")
check("NOT EXISTS \"${PREFIX}/bare/share/lintian\"" "an install outside a package holds lintian overrides")
execute_process(COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${BUILD_DIR} -P "${SOURCE_DIR}/cmake/Uninstall.cmake"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
check("result EQUAL 0 AND NOT EXISTS \"${PREFIX}/bare\"" "the uninstall of a new prefix left it:\n${output}")

# A prefix in use: another program's tool, desktop entry, and an empty manual folder.
set(root "${PREFIX}/local")
file(MAKE_DIRECTORY "${root}/bin" "${root}/share/man" "${root}/share/applications")
file(WRITE "${root}/bin/other-tool" "#!/bin/sh\n")
file(WRITE "${root}/share/applications/other.desktop"
     "[Desktop Entry]\nType=Application\nName=Other\nExec=other-tool %f\nMimeType=text/x-other;\n")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${root}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
check("result EQUAL 0" "cmake --install failed:\n${output}")
file(READ "${root}/share/mime/types" types)
check("types MATCHES \"application/x-k4750-block\" AND types MATCHES \"application/x-k4750-ticket\""
      "the MIME database does not know K4B and K4T files: ${types}")
file(READ "${root}/share/applications/mimeinfo.cache" desktop)
check("desktop MATCHES \"application/x-k4750-block=org.quillet.Quillet.desktop\""
      "the desktop database does not open K4B files with Quillet: ${desktop}")

execute_process(COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${BUILD_DIR} -P "${SOURCE_DIR}/cmake/Uninstall.cmake"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
check("result EQUAL 0" "the uninstall failed:\n${output}")
file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE "${root}" "${root}/*")
list(SORT left)
set(expected bin bin/other-tool share share/applications share/applications/mimeinfo.cache
             share/applications/other.desktop share/man)
check("left STREQUAL expected" "after the uninstall the prefix holds:\n  ${left}\nnot:\n  ${expected}")
file(READ "${root}/share/applications/mimeinfo.cache" desktop)
check("NOT desktop MATCHES \"Quillet\" AND desktop MATCHES \"text/x-other=other.desktop\""
      "the desktop database was not brought up to date: ${desktop}")
file(REMOVE_RECURSE "${PREFIX}")
