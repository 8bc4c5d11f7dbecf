# Runs a test program of several classes with JUnit output to a file and checks that the file
# holds every class, as one document. Arguments: PROGRAM, OUTPUT, CLASSES (how many).
cmake_minimum_required(VERSION 3.25)
file(REMOVE "${OUTPUT}")
execute_process(COMMAND "${PROGRAM}" -o "${OUTPUT},junitxml" RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} failed (${result})")
endif()
file(READ "${OUTPUT}" xml)
string(REGEX MATCHALL "<testsuite " suites "${xml}")
list(LENGTH suites count)
if(NOT count EQUAL CLASSES OR NOT xml MATCHES "^<\\?xml[^\n]*\n<testsuites>\n" OR NOT xml MATCHES "</testsuites>\n$")
    message(FATAL_ERROR "${OUTPUT} holds ${count} of ${CLASSES} classes:\n${xml}")
endif()
