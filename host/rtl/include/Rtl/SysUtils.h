#pragma once
// Errors of the platform and its text routines. Text is UTF-16 throughout.

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Rtl {

class Exception : public std::exception {
public:
    explicit Exception(std::u16string AMessage);
    const std::u16string& Message() const { return FMessage; }
    const char* what() const noexcept override { return FWhat.c_str(); }

private:
    std::u16string FMessage;
    std::string FWhat;
};

// Every error type of the host, each a leaf below Exception, listed once: the
// declarations below and the copy that outlives a module both read this list.
#define RTL_HOST_ERRORS(X)                                                                         \
    X(EInvalidCast)                                                                                \
    X(EIntfCastError)                                                                              \
    X(EInvalidPointer)                                                                             \
    X(EConvertError)                                                                               \
    X(EListError)                                                                                  \
    X(EComponentError)                                                                             \
    X(EPropertyError)                                                                              \
    X(EInvalidOperation)                                                                           \
    X(EMenuError)                                                                                  \
    X(EResNotFound)                                                                                \
    X(EReadError)                                                                                  \
    X(EPackageError)

#define RTL_DECLARE_ERROR(Name)                                                                    \
    class Name : public Exception {                                                                \
    public:                                                                                        \
        using Exception::Exception;                                                                \
    };
RTL_HOST_ERRORS(RTL_DECLARE_ERROR)
#undef RTL_DECLARE_ERROR

// The platform's list index error: "List index out of bounds (Index)".
[[noreturn]] void RaiseListIndexError(int Index);

// The error in flight (an Rtl error, any other std::exception, or anything else)
// copied as one of the host's own error types — the same one where it is a host
// error — so that it outlives the module that raised it.
std::exception_ptr HostCopyOfCurrentError();

// Case-insensitive comparison for ASCII letters, as the platform's CompareText:
// < 0, 0 or > 0.
int CompareText(std::u16string_view A, std::u16string_view B);
bool SameText(std::u16string_view A, std::u16string_view B);
char16_t AsciiUpper(char16_t C);

// UTF-8 <-> UTF-16. Invalid UTF-8 becomes U+FFFD; use ValidateUtf8 first where an
// error must be reported instead.
std::u16string Utf8ToUtf16(std::string_view Text);
std::string Utf16ToUtf8(std::u16string_view Text);
// The byte offset of the first invalid UTF-8 sequence, or npos when the text is valid.
std::size_t ValidateUtf8(std::string_view Text);
// An ASCII text widened to UTF-16.
std::u16string AsciiToUtf16(std::string_view Text);

// The platform's replacement flags: every occurrence or only the first, ASCII letter
// case exact or ignored.
enum class TReplaceFlags : unsigned { None = 0, rfReplaceAll = 1, rfIgnoreCase = 2 };
constexpr TReplaceFlags operator|(TReplaceFlags A, TReplaceFlags B) {
    return static_cast<TReplaceFlags>(static_cast<unsigned>(A) | static_cast<unsigned>(B));
}
constexpr bool HasFlag(TReplaceFlags Flags, TReplaceFlags F) {
    return (static_cast<unsigned>(Flags) & static_cast<unsigned>(F)) != 0;
}

// Replaces occurrences of OldPattern from left to right; occurrences do not overlap
// and the inserted text is not searched again. An empty OldPattern replaces nothing.
std::u16string StringReplace(std::u16string_view S, std::u16string_view OldPattern,
                             std::u16string_view NewPattern, TReplaceFlags Flags);

} // namespace Rtl

#pragma GCC visibility pop
