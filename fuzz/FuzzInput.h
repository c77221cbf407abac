#pragma once
// The text that a fuzz input stands for. Odd sizes read it byte by byte, so that the
// fuzzer easily builds ASCII notation; even sizes read little-endian UTF-16 code
// units and reach every character.

#include <cstddef>
#include <cstdint>
#include <string>

inline std::u16string FuzzText(const std::uint8_t* Data, std::size_t Size) {
    std::u16string Text;
    if (Size % 2 == 1) {
        Text.assign(Data, Data + Size);
    } else {
        for (std::size_t I = 0; I + 1 < Size; I += 2)
            Text += static_cast<char16_t>(Data[I] | Data[I + 1] << 8);
    }
    return Text;
}
