#pragma once
// SHA-256 (FIPS 180-4): the digest that names a cached build by the content of what
// went into it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Debugger {

class TSha256 {
public:
    using TDigest = std::array<std::uint8_t, 32>;

    void Add(const void* Data, std::size_t Size);
    void Add(std::string_view Text) { Add(Text.data(), Text.size()); }
    // The digest of everything added; the object is spent afterwards.
    TDigest Finish();
    // Finish as 64 lower-case hexadecimal digits.
    std::string FinishHex();

private:
    void Block(const std::uint8_t* P);

    std::uint32_t FState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::uint8_t FBuffer[64] = {};
    std::size_t FBuffered = 0;
    std::uint64_t FLength = 0; // bytes added
};

std::string Sha256Hex(std::string_view Text);

} // namespace Debugger

#pragma GCC visibility pop
