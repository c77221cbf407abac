/*
 * Supplies the base exception's construction, ASCII-only case folding, conversion between UTF-8
 * and UTF-16, and the copying of a caught error into a host type. Both UTF-8 readers share one
 * strict decoder: validation stops at its first failure, while conversion substitutes U+FFFD and
 * goes on.
 */
#include <Rtl/SysUtils.h>

#include <algorithm>
#include <cstdint>

namespace Rtl {

// FWhat is built from the stored message because the parameter has been moved from by then;
// FMessage must therefore be declared before FWhat.
Exception::Exception(std::u16string AMessage)
    : FMessage(std::move(AMessage)), FWhat(Utf16ToUtf8(FMessage)) {}

char16_t AsciiUpper(char16_t C) {
    return C >= u'a' && C <= u'z' ? C - (u'a' - u'A') : C;
}

// Orders by UTF-16 code unit after ASCII folding, and a text sorts before any longer one it
// begins. Only the sign of the result matters.
int CompareText(std::u16string_view A, std::u16string_view B) {
    std::size_t N = std::min(A.size(), B.size());
    for (std::size_t I = 0; I < N; ++I) {
        int D = static_cast<int>(AsciiUpper(A[I])) - static_cast<int>(AsciiUpper(B[I]));
        if (D != 0)
            return D;
    }
    return static_cast<int>(A.size()) - static_cast<int>(B.size());
}

bool SameText(std::u16string_view A, std::u16string_view B) {
    return A.size() == B.size() && CompareText(A, B) == 0;
}

namespace {

// Decodes one UTF-8 sequence at Pos; returns false for an invalid one.
bool DecodeUtf8(std::string_view T, std::size_t& Pos, char32_t& Out) {
    auto B = [&](std::size_t I) { return static_cast<unsigned char>(T[I]); };
    unsigned char C = B(Pos);
    if (C < 0x80) {
        Out = C;
        ++Pos;
        return true;
    }
    int Len;
    // Smallest code point that needs this length. It exposes overlong forms: C0 80 decodes to 0,
    // which is below 0x80, and is rejected.
    char32_t Min;
    if ((C & 0xE0) == 0xC0) {
        Len = 2, Out = C & 0x1F, Min = 0x80;
    } else if ((C & 0xF0) == 0xE0) {
        Len = 3, Out = C & 0x0F, Min = 0x800;
    } else if ((C & 0xF8) == 0xF0) {
        Len = 4, Out = C & 0x07, Min = 0x10000;
    } else {
        return false;
    }
    if (Pos + Len > T.size())
        return false;
    for (int I = 1; I < Len; ++I) {
        unsigned char K = B(Pos + I);
        if ((K & 0xC0) != 0x80)
            return false;
        Out = (Out << 6) | (K & 0x3F);
    }
    if (Out < Min || Out > 0x10FFFF || (Out >= 0xD800 && Out <= 0xDFFF))
        return false;
    // Pos moves only on success, so callers can report or step over the failing byte.
    Pos += Len;
    return true;
}

} // namespace

// Returns the offset where the first invalid sequence starts, or npos if the text is valid.
std::size_t ValidateUtf8(std::string_view Text) {
    std::size_t Pos = 0;
    char32_t C;
    while (Pos < Text.size()) {
        std::size_t Start = Pos;
        if (!DecodeUtf8(Text, Pos, C))
            return Start;
    }
    return std::string_view::npos;
}

std::u16string Utf8ToUtf16(std::string_view Text) {
    std::u16string R;
    R.reserve(Text.size());
    std::size_t Pos = 0;
    while (Pos < Text.size()) {
        char32_t C;
        if (!DecodeUtf8(Text, Pos, C)) {
            C = 0xFFFD;
            // Skips a single byte, so a truncated E2 82 yields two replacement characters.
            ++Pos;
        }
        if (C >= 0x10000) {
            // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
            C -= 0x10000;
            R += static_cast<char16_t>(0xD800 + (C >> 10));
            R += static_cast<char16_t>(0xDC00 + (C & 0x3FF));
        } else {
            R += static_cast<char16_t>(C);
        }
    }
    return R;
}

std::string Utf16ToUtf8(std::u16string_view Text) {
    std::string R;
    R.reserve(Text.size());
    for (std::size_t I = 0; I < Text.size(); ++I) {
        char32_t C = Text[I];
        if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 &&
            Text[I + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra increment steps over the second half.
            C = 0x10000 + ((C - 0xD800) << 10) + (Text[I + 1] - 0xDC00);
            ++I;
        } else if (C >= 0xD800 && C <= 0xDFFF) {
            C = 0xFFFD; // a lone surrogate has no UTF-8 form
        }
        if (C < 0x80) {
            R += static_cast<char>(C);
        } else if (C < 0x800) {
            R += static_cast<char>(0xC0 | (C >> 6));
            R += static_cast<char>(0x80 | (C & 0x3F));
        } else if (C < 0x10000) {
            R += static_cast<char>(0xE0 | (C >> 12));
            R += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
            R += static_cast<char>(0x80 | (C & 0x3F));
        } else {
            R += static_cast<char>(0xF0 | (C >> 18));
            R += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
            R += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
            R += static_cast<char>(0x80 | (C & 0x3F));
        }
    }
    return R;
}

// Widens char by char without decoding, so it suits ASCII only; other text needs Utf8ToUtf16.
std::u16string AsciiToUtf16(std::string_view Text) {
    return std::u16string(Text.begin(), Text.end());
}

namespace {

// The first is Exception itself, only to open the list; it is never matched.
template <class Base, class... T> std::exception_ptr CopyAs(const Exception& E) {
    std::exception_ptr R;
    // The host's error types are all leaves below Exception: at most one matches.
    ((R == nullptr && dynamic_cast<const T*>(&E) != nullptr
          ? void(R = std::make_exception_ptr(T(E.Message())))
          : void()),
     ...);
    // An Exception of a type outside the list keeps its message but becomes a plain Exception.
    return R ? R : std::make_exception_ptr(Exception(E.Message()));
}

} // namespace

void RaiseListIndexError(int Index) {
    throw EListError(u"List index out of bounds (" + AsciiToUtf16(std::to_string(Index)) + u")");
}

// Call it only from within a catch handler: rethrowing with no current exception ends the program.
// The result is a newly made object that carries over just the message.
std::exception_ptr HostCopyOfCurrentError() {
    try {
        throw;
    } catch (const Exception& E) {
#define RTL_ERROR_TYPE(Name) , Name
        return CopyAs<Exception RTL_HOST_ERRORS(RTL_ERROR_TYPE)>(E);
#undef RTL_ERROR_TYPE
    } catch (const std::exception& E) {
        return std::make_exception_ptr(Exception(Utf8ToUtf16(E.what())));
    } catch (...) {
        return std::make_exception_ptr(Exception(u"Unknown error"));
    }
}

} // namespace Rtl
