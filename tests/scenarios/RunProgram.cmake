# Runs lumivex-ide once and checks its exit status and what it wrote.
#   PROGRAM  the program;  ARGS  its arguments, separated by "^^"
#   EXIT     the exit status expected
#   STDERR   a regular expression that standard error must match; without it,
#            standard error must be empty (ANY_STDERR lifts that)
#   STDOUT   a regular expression that standard output must match
#   STDOUT_FILE  a file that standard output must equal
#   NO_STDOUT    standard output must be empty
string(REPLACE "^^" ";" Args "${ARGS}")
execute_process(COMMAND "${PROGRAM}" ${Args}
    RESULT_VARIABLE Status OUTPUT_VARIABLE Out ERROR_VARIABLE Err)

set(Problems "")
if(NOT Status STREQUAL "${EXIT}")
    string(APPEND Problems "exit status ${Status}, expected ${EXIT}\n")
endif()
if(DEFINED STDERR)
    if(NOT Err MATCHES "${STDERR}")
        string(APPEND Problems "standard error does not match: ${STDERR}\n")
    endif()
elseif(NOT ANY_STDERR AND NOT Err STREQUAL "")
    string(APPEND Problems "standard error is not empty\n")
endif()
if(DEFINED STDOUT AND NOT Out MATCHES "${STDOUT}")
    string(APPEND Problems "standard output does not match: ${STDOUT}\n")
endif()
if(NO_STDOUT AND NOT Out STREQUAL "")
    string(APPEND Problems "standard output is not empty\n")
endif()
if(DEFINED STDOUT_FILE)
    file(READ "${STDOUT_FILE}" Expected)
    if(NOT Out STREQUAL Expected)
        string(APPEND Problems "standard output differs from ${STDOUT_FILE}\n")
    endif()
endif()
if(NOT Problems STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} ${Args}\n${Problems}"
                        "--- standard output ---\n${Out}--- standard error ---\n${Err}")
endif()
