# The README shows what a run of lumivex-ide writes; this keeps the two the same.
#   PROGRAM  lumivex-ide;  ARGS  its arguments, separated by "^^" (none: the demo)
#   README   the README;  HEADING  the heading of the section whose first code block
#            holds the output;  OUT  where the run's output is left when they differ
string(REPLACE "^^" ";" Args "${ARGS}")
execute_process(COMMAND ${PROGRAM} ${Args}
                OUTPUT_VARIABLE Output ERROR_VARIABLE Errors RESULT_VARIABLE Status)
if(NOT Status EQUAL 0 OR NOT Errors STREQUAL "")
    message(FATAL_ERROR "lumivex-ide ${Args} exited with ${Status}:\n${Errors}")
endif()
file(READ ${README} Readme)
string(FIND "${Readme}" "${HEADING}" Start)
if(Start EQUAL -1)
    message(FATAL_ERROR "README.md has no section \"${HEADING}\"")
endif()
string(SUBSTRING "${Readme}" ${Start} -1 Section)
string(FIND "${Section}" "```\n" Open)
math(EXPR Open "${Open} + 4")
string(SUBSTRING "${Section}" ${Open} -1 Section)
string(FIND "${Section}" "\n```" Close)
string(SUBSTRING "${Section}" 0 ${Close} Shown)
string(STRIP "${Shown}" Shown)
string(STRIP "${Output}" Output)
if(NOT Shown STREQUAL Output)
    file(WRITE ${OUT} "${Output}\n")
    message(FATAL_ERROR "README.md's \"${HEADING}\" differs from what the program writes; "
                        "its output is in ${OUT}")
endif()
