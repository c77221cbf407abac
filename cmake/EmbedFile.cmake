# Writes a C++ header that holds a file's bytes as an inline array, so that every
# module and program that includes it shares one copy:
#   cmake -DINPUT=<file> -DOUTPUT=<header> -DNAMESPACE=<ns> -DNAME=<array> -P EmbedFile.cmake
foreach(Var INPUT OUTPUT NAMESPACE NAME)
    if(NOT DEFINED ${Var})
        message(FATAL_ERROR "EmbedFile.cmake: ${Var} is not set")
    endif()
endforeach()

file(READ "${INPUT}" Hex HEX)
if(Hex STREQUAL "")
    message(FATAL_ERROR "EmbedFile.cmake: ${INPUT} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," Bytes "${Hex}")
# Sixteen bytes a line (CMake's expressions have no counted repetition).
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 Row)
string(REGEX REPLACE "(${Row})" "\\1\n    " Bytes "${Bytes}")
string(STRIP "${Bytes}" Bytes)
cmake_path(GET INPUT FILENAME Source)

set(Text "// Generated from ${Source} by EmbedFile.cmake; edit the source file instead.
#pragma once

namespace ${NAMESPACE} {
inline constexpr unsigned char ${NAME}[] = {
    ${Bytes}
};
} // namespace ${NAMESPACE}
")
# Rewritten only when it changes, so that what includes it is not rebuilt for nothing.
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${Text}" @ONLY)
