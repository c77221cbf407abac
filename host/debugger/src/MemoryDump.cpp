/*
 * Shows the memory behind an expression as hexadecimal bytes. MemoryDumpOf asks gdb in turn for
 * the address, the size and the contents, and returns a message at the first request that fails.
 * GdbAddressOf picks the address out of the first answer, BytesOfHex decodes the contents, and
 * MemoryDumpDisplay writes them out with blanks between.
 */
#include <Debugger/MemoryDump.h>

#include <Debugger/DisplayFormatter.h>
#include <Debugger/HexDigits.h>
#include <Debugger/PascalSource.h>

#include <algorithm>
#include <cstdlib>

namespace Debugger {

namespace {

// The longest dump: the IDE shows one line of it, not a whole heap.
constexpr long MaxDumpBytes = 256;

} // namespace

// Two digits make one byte: "4A" is 4 * 16 + 10 = 74. An odd length or a character that is no hex
// digit gives nothing, while empty text gives zero bytes.
std::optional<std::string> BytesOfHex(std::string_view Hex) {
    if (Hex.size() % 2 != 0)
        return std::nullopt;
    std::string Bytes;
    for (std::size_t I = 0; I < Hex.size(); I += 2) {
        int High = HexDigitValue(Hex[I]), Low = HexDigitValue(Hex[I + 1]);
        if (High < 0 || Low < 0)
            return std::nullopt;
        Bytes += static_cast<char>(High * 16 + Low);
    }
    return Bytes;
}

std::u16string MemoryDumpOf(const std::string& Expression, const TGdbCommand& Command) {
    auto Evaluate = [&](const std::string& What) {
        return Command(std::string("-data-evaluate-expression ") + QuoteMiCString(What));
    };
    TGdbAnswer Address = Evaluate("@(" + Expression + ")");
    if (Address.Failed())
        return GdbErrorToDisplay(Address.Error());
    TGdbAnswer Size = Evaluate("sizeof(" + Expression + ")");
    if (Size.Failed())
        return GdbErrorToDisplay(Size.Error());
    std::string At = GdbAddressOf(Address.Result.Results.Get("value"));
    if (At.empty())
        return u"Inaccessible value";
    // Text that does not start with a number counts as 0, a negative size is raised to 0, and 1000
    // is cut to 256.
    long Count =
        std::min(MaxDumpBytes, std::max(0L, std::atol(Size.Result.Results.Get("value").c_str())));
    TGdbAnswer Memory = Command("-data-read-memory-bytes " + At + " " + std::to_string(Count));
    if (Memory.Failed())
        return GdbErrorToDisplay(Memory.Error());
    const TMiValue* Blocks = Memory.Result.Results.Find("memory");
    std::string Contents = Blocks != nullptr && !Blocks->Items.empty()
                               ? Blocks->Items.front().second.Get("contents")
                               : std::string();
    auto Bytes = BytesOfHex(Contents);
    if (!Bytes)
        return u"Inaccessible value";
    return MemoryDumpDisplay(*Bytes);
}

// Returns the first whole hex number with its "0x", or an empty string if there is none: "0x4a1230
// <A>" gives "0x4a1230".
std::string GdbAddressOf(std::string_view Value) {
    for (std::size_t I = Value.find("0x"); I != std::string_view::npos;
         I = Value.find("0x", I + 1)) {
        // A whole word: not the tail of a name or a number.
        if (I > 0 && (IsIdentifierChar(Value[I - 1]) || Value[I - 1] == '$'))
            continue;
        std::size_t End = I + 2;
        while (End < Value.size() && HexDigitValue(Value[End]) >= 0)
            ++End;
        if (End > I + 2 && (End == Value.size() || !IsIdentifierChar(Value[End])))
            return std::string(Value.substr(I, End - I));
    }
    return {};
}

std::u16string MemoryDumpDisplay(std::string_view Bytes) {
    std::u16string R;
    for (unsigned char B : Bytes) {
        if (!R.empty())
            R += u' ';
        R += static_cast<char16_t>(HexDigit(B >> 4));
        R += static_cast<char16_t>(HexDigit(B));
    }
    return R;
}

} // namespace Debugger
