/*
 * Writes numbers in hexadecimal without leading zeros, and byte strings as two digits for each
 * byte.
 */
#include <Debugger/HexDigits.h>

namespace Debugger {

namespace {

template <class TText> void AppendHexTo(TText& Out, std::uint64_t Value) {
    typename TText::value_type Buffer[16];
    int N = 0;
    // Digits come out lowest first, so 0x4A1 is stored as 1, A, 4 and copied backwards. Zero still
    // gives one digit, and 64 bits fill sixteen.
    do {
        Buffer[N++] =
            static_cast<typename TText::value_type>(HexDigit(static_cast<unsigned>(Value & 0xF)));
        Value >>= 4;
    } while (Value != 0);
    while (N > 0)
        Out += Buffer[--N];
}

} // namespace

void AppendHex(std::u16string& Out, std::uint64_t Value) {
    AppendHexTo(Out, Value);
}
void AppendHex(std::string& Out, std::uint64_t Value) {
    AppendHexTo(Out, Value);
}

std::string HexOfBytes(std::string_view Bytes) {
    std::string R;
    R.reserve(Bytes.size() * 2);
    for (unsigned char B : Bytes) {
        R += HexDigit(B >> 4);
        R += HexDigit(B);
    }
    return R;
}

} // namespace Debugger
