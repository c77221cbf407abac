#pragma once
// The ,M display modifier: the bytes of an expression's storage, read from the
// debuggee at the expression's address, as two hex digits each.

#include <Debugger/GdbSession.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Debugger {

// Expression's bytes (at most 256) as the IDE shows them for ,M, asked of gdb through
// Command: its address, its size, then the memory there. A failed step is shown as
// the IDE shows gdb's errors.
std::u16string MemoryDumpOf(const std::string& Expression, const TGdbCommand& Command);

// The address in gdb's text of a pointer value ("0x4c1230", also after a type or before
// a symbol: "(^TPOINT) 0x4c1230 <POINT>"), or empty when it holds none. It goes into a
// command of its own, so nothing else of the text may.
std::string GdbAddressOf(std::string_view Value);
// gdb's memory contents ("contents" of -data-read-memory-bytes, two hex digits a byte)
// as bytes; nothing unless the text is only that.
std::optional<std::string> BytesOfHex(std::string_view Hex);
// Bytes as the ,M modifier shows them: two hex digits each, blank-separated.
std::u16string MemoryDumpDisplay(std::string_view Bytes);

} // namespace Debugger

#pragma GCC visibility pop
