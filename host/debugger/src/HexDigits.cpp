#include <Debugger/HexDigits.h>

namespace Debugger {

void AppendHex(std::u16string& Out, std::uint64_t Value) {
    char16_t Buffer[16];
    int N = 0;
    do {
        Buffer[N++] = static_cast<char16_t>(HexDigit(static_cast<unsigned>(Value & 0xF)));
        Value >>= 4;
    } while (Value != 0);
    while (N > 0)
        Out += Buffer[--N];
}

} // namespace Debugger
