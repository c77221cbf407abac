/*
 * Computes SHA-256 digests over input that arrives in pieces of any size. Add hands whole 64-byte
 * blocks to Block, which folds each into FState, and keeps the remainder in FBuffer for the next
 * call. Finish sends the padding through the same Add, then reads the digest out of FState without
 * resetting it, so take it once, after the last Add.
 */
#include <Debugger/Sha256.h>

#include <cstring>

namespace Debugger {

namespace {

constexpr std::uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// N must be 1 to 31: at 0 the left shift would be by 32, which is undefined here.
constexpr std::uint32_t Rotr(std::uint32_t X, int N) {
    return (X >> N) | (X << (32 - N));
}

} // namespace

void TSha256::Block(const std::uint8_t* P) {
    std::uint32_t W[64];
    // Words are read big-endian whatever the host's byte order: bytes 61 62 63 80 become
    // 0x61626380.
    for (int I = 0; I < 16; ++I)
        W[I] = std::uint32_t(P[4 * I]) << 24 | std::uint32_t(P[4 * I + 1]) << 16 |
               std::uint32_t(P[4 * I + 2]) << 8 | std::uint32_t(P[4 * I + 3]);
    for (int I = 16; I < 64; ++I) {
        std::uint32_t S0 = Rotr(W[I - 15], 7) ^ Rotr(W[I - 15], 18) ^ (W[I - 15] >> 3);
        std::uint32_t S1 = Rotr(W[I - 2], 17) ^ Rotr(W[I - 2], 19) ^ (W[I - 2] >> 10);
        W[I] = W[I - 16] + S0 + W[I - 7] + S1;
    }
    std::uint32_t A = FState[0], B = FState[1], C = FState[2], D = FState[3], E = FState[4],
                  F = FState[5], G = FState[6], H = FState[7];
    for (int I = 0; I < 64; ++I) {
        std::uint32_t T1 =
            H + (Rotr(E, 6) ^ Rotr(E, 11) ^ Rotr(E, 25)) + ((E & F) ^ (~E & G)) + K[I] + W[I];
        std::uint32_t T2 = (Rotr(A, 2) ^ Rotr(A, 13) ^ Rotr(A, 22)) + ((A & B) ^ (A & C) ^ (B & C));
        // Moved from H down, so that each variable is copied before it is overwritten.
        H = G;
        G = F;
        F = E;
        E = D + T1;
        D = C;
        C = B;
        B = A;
        A = T1 + T2;
    }
    FState[0] += A;
    FState[1] += B;
    FState[2] += C;
    FState[3] += D;
    FState[4] += E;
    FState[5] += F;
    FState[6] += G;
    FState[7] += H;
}

void TSha256::Add(const void* Data, std::size_t Size) {
    const auto* P = static_cast<const std::uint8_t*>(Data);
    FLength += Size;
    if (FBuffered > 0) {
        // A partial block is topped up first: with 60 bytes held and 10 given, 4 complete it and 6
        // end up buffered.
        std::size_t Take = std::min(Size, sizeof FBuffer - FBuffered);
        std::memcpy(FBuffer + FBuffered, P, Take);
        FBuffered += Take;
        P += Take;
        Size -= Take;
        if (FBuffered < sizeof FBuffer)
            return;
        Block(FBuffer);
        FBuffered = 0;
    }
    for (; Size >= 64; P += 64, Size -= 64)
        Block(P);
    std::memcpy(FBuffer, P, Size);
    FBuffered = Size;
}

TSha256::TDigest TSha256::Finish() {
    // Taken before the padding goes through Add, which raises FLength too.
    std::uint64_t Bits = FLength * 8;
    std::uint8_t Pad[72] = {0x80};
    // Leaves the last 8 bytes of a block for the length: 3 bytes held give 53, and 53 + 8 fill the
    // block. From 56 held on, the padding runs into a second block; 56 give 64, the most, so Pad
    // needs 72 bytes.
    std::size_t PadSize = (FBuffered < 56 ? 56 : 120) - FBuffered;
    for (int I = 0; I < 8; ++I)
        Pad[PadSize + I] = static_cast<std::uint8_t>(Bits >> (56 - 8 * I));
    Add(Pad, PadSize + 8);
    TDigest D;
    for (int I = 0; I < 8; ++I)
        for (int J = 0; J < 4; ++J)
            D[4 * I + J] = static_cast<std::uint8_t>(FState[I] >> (24 - 8 * J));
    return D;
}

std::string TSha256::FinishHex() {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string R;
    for (std::uint8_t B : Finish()) {
        R += Digits[B >> 4];
        R += Digits[B & 15];
    }
    return R;
}

std::string Sha256Hex(std::string_view Text) {
    TSha256 H;
    H.Add(Text);
    return H.FinishHex();
}

} // namespace Debugger
