#include "u_LumivexHandler.h"

#include <Rtl/DateUtils.h>
#include <Rtl/FormatSettings.h>
#include <Rtl/SysUtils.h>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Lumivex {

// --- Debugger string conversions ---------------------------------------------------

namespace {

constexpr std::u16string_view DebuggerLineBreak = u"#$D#$A";

// The first CR, LF, '#' or NUL at or after P, or End: the only characters at which
// a line can end. Watch values can be long, so whole blocks are tested at once.
std::size_t FindLineBreakCandidate(const char16_t* S, std::size_t P, std::size_t End) {
#if defined(__SSE2__)
    const __m128i Cr = _mm_set1_epi16(u'\r');
    const __m128i Lf = _mm_set1_epi16(u'\n');
    const __m128i Hash = _mm_set1_epi16(u'#');
    const __m128i Nul = _mm_setzero_si128();
    for (; P + 8 <= End; P += 8) {
        __m128i V;
        std::memcpy(&V, S + P, sizeof V);
        __m128i Hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(V, Cr), _mm_cmpeq_epi16(V, Lf)),
                                   _mm_or_si128(_mm_cmpeq_epi16(V, Hash), _mm_cmpeq_epi16(V, Nul)));
        if (int Mask = _mm_movemask_epi8(Hit))
            return P + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(Mask)) / 2);
    }
#endif
    for (; P < End; ++P) {
        char16_t C = S[P];
        if (C == u'\r' || C == u'\n' || C == u'#' || C == u'\0')
            return P;
    }
    return End;
}

void AppendLine(std::u16string& Out, std::u16string_view Line) {
    if (!Line.empty() && Line.front() == u'\'' && Line.back() == u'\'')
        Line = Line.size() >= 2 ? Line.substr(1, Line.size() - 2) : std::u16string_view();
    Out.append(Line);
    Out.append(u"\r\n", 2);
}

} // namespace

std::u16string UnquoteDebuggerString(std::u16string_view Text) {
    // One pass that gives what replacing every "#$D#$A" by CR LF and then splitting
    // with Rtl::SplitTextLines gives: the marker has no '#' in its tail, so its
    // occurrences never overlap and a left-to-right scan finds the same ones, and
    // each one is exactly one CR LF break.
    std::u16string Out;
    Out.reserve(Text.size() + 2);
    const char16_t* S = Text.data();
    std::size_t End = Text.size();
    std::size_t P = 0;
    while (P < End) {
        std::size_t Start = P;
        std::size_t Stop;
        std::size_t Next;
        for (;;) {
            Stop = FindLineBreakCandidate(S, P, End);
            if (Stop == End) {
                Next = End;
                break;
            }
            char16_t C = S[Stop];
            if (C == u'\0') {
                End = Stop; // everything from a NUL on is dropped
                Next = End;
                break;
            }
            if (C == u'\r') {
                Next = Stop + 1;
                if (Next < End && S[Next] == u'\n')
                    ++Next;
                break;
            }
            if (C == u'\n') {
                Next = Stop + 1;
                break;
            }
            if (Text.substr(Stop, DebuggerLineBreak.size()) == DebuggerLineBreak) {
                Next = Stop + DebuggerLineBreak.size();
                break;
            }
            P = Stop + 1; // a '#' of some other character code
        }
        // Only a NUL right at the start of a line ends the text without a line.
        if (Stop > Start || Next > Stop)
            AppendLine(Out, Text.substr(Start, Stop - Start));
        P = Next;
    }
    return Out;
}

std::u16string DebuggerStringToDateTime(std::u16string_view Text) {
    double Value = 0;
    if (!Rtl::TryStrToFloat(Text, Value))
        return std::u16string(Text);
    try {
        return Rtl::DateTimeToStr(Value);
    } catch (const Rtl::EConvertError&) {
        return std::u16string(Text); // outside the calendar
    }
}

} // namespace Lumivex
