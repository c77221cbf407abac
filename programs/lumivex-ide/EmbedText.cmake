# Writes a header that holds a text file's bytes, for a program that carries the
# file in itself. Usage: cmake -DINPUT=file -DOUTPUT=header -DNAME=Function -P EmbedText.cmake
file(READ "${INPUT}" Hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," Bytes "${Hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
       Bytes "${Bytes}")
cmake_path(GET INPUT FILENAME Source)
file(WRITE "${OUTPUT}.tmp" "#pragma once
// Generated from ${Source} by EmbedText.cmake; edit the source file instead.

#include <string_view>

namespace Lumivex {

inline std::string_view ${NAME}() {
    static constexpr char Bytes[] = {
    ${Bytes}0x00};
    return std::string_view(Bytes, sizeof Bytes - 1);
}

} // namespace Lumivex
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
