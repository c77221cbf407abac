#include "u_LumivexHandler.h"

#include <Rtl/DateUtils.h>
#include <Rtl/FormatSettings.h>
#include <Rtl/SysUtils.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

// LUMIVEX_UNQUOTE_PORTABLE leaves the SSE2 code out, so that the portable code is
// tested on machines that have SSE2 too.
#if defined(__SSE2__) && !defined(LUMIVEX_UNQUOTE_PORTABLE)
#define LUMIVEX_UNQUOTE_SSE2
#include <emmintrin.h>
#endif

namespace Lumivex {

// --- Debugger string conversions ---------------------------------------------------

namespace {

constexpr std::u16string_view DebuggerLineBreak = u"#$D#$A";
// A marker between two quoted lines, with the quotes that both lose.
constexpr std::u16string_view QuotedLineBreak = u"'#$D#$A'";

// The output never outgrows the input consumed so far by more than the number of
// lone CR or LF breaks (each becomes CR LF); Slack covers the block stores.
constexpr std::size_t Slack = 24;

bool IsLineBreakCandidate(char16_t C) {
    return C == u'\r' || C == u'\n' || C == u'#' || C == u'\0';
}

bool IsDebuggerLineBreakAt(const char16_t* S) {
    return std::memcmp(S, DebuggerLineBreak.data(), DebuggerLineBreak.size() * sizeof(char16_t)) ==
           0;
}

// Copies S[P..) to O[W..) up to the first CR, LF, '#' or NUL, the only characters at
// which a line can end, and returns its index (or End). Watch values can be long, so
// whole blocks are copied and tested at once; a block may be stored beyond the stop,
// which the caller's slack in O allows.
std::size_t CopyToLineBreakCandidate(const char16_t* S, std::size_t P, std::size_t End, char16_t* O,
                                     std::size_t& W) {
#if defined(LUMIVEX_UNQUOTE_SSE2)
    const __m128i Cr = _mm_set1_epi16(u'\r');
    const __m128i Lf = _mm_set1_epi16(u'\n');
    const __m128i Hash = _mm_set1_epi16(u'#');
    const __m128i Nul = _mm_setzero_si128();
    auto Candidates = [&](__m128i V) {
        return _mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(V, Cr), _mm_cmpeq_epi16(V, Lf)),
                         _mm_or_si128(_mm_cmpeq_epi16(V, Hash), _mm_cmpeq_epi16(V, Nul))));
    };
    // Two blocks a step: lines run for dozens of characters between candidates.
    for (; P + 16 <= End; P += 16, W += 16) {
        __m128i V0, V1;
        std::memcpy(&V0, S + P, sizeof V0);
        std::memcpy(&V1, S + P + 8, sizeof V1);
        std::memcpy(O + W, &V0, sizeof V0);
        std::memcpy(O + W + 8, &V1, sizeof V1);
        if (unsigned Mask = static_cast<unsigned>(Candidates(V0)) |
                            static_cast<unsigned>(Candidates(V1)) << 16) {
            std::size_t K = static_cast<std::size_t>(__builtin_ctz(Mask)) / 2;
            W += K;
            return P + K;
        }
    }
    for (; P + 8 <= End; P += 8, W += 8) {
        __m128i V;
        std::memcpy(&V, S + P, sizeof V);
        std::memcpy(O + W, &V, sizeof V);
        if (int Mask = Candidates(V)) {
            std::size_t K =
                static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(Mask))) / 2;
            W += K;
            return P + K;
        }
    }
#endif
    for (; P < End && !IsLineBreakCandidate(S[P]); ++P)
        O[W++] = S[P];
    return P;
}

// Ends the line S[Start..Stop), whose output runs from LineW to W without its opening
// quote: a line closed by a quote as well loses that one too, and an unclosed one
// gets its opening quote back. Returns the new end of the output.
[[gnu::always_inline]] inline std::size_t CloseLine(const char16_t* S, std::size_t Start,
                                                    std::size_t Stop, char16_t* O,
                                                    std::size_t LineW, std::size_t W) {
    // Quoted and unquoted lines alternate as they please, so only an unclosed quoted
    // line takes a branch.
    const bool Quoted = S[Start] == u'\'';
    const bool Long = Stop - Start >= 2;
    const bool Closed = Long && S[Stop - 1] == u'\'';
    W -= Quoted && Closed ? 1 : 0;
    if (Quoted && Long && !Closed) {
        std::memmove(O + LineW + 1, O + LineW, (W - LineW) * sizeof(char16_t));
        O[LineW] = u'\'';
        ++W;
    }
    return W;
}

// Where a pass left off: inside the line that starts at LineInput (LineOutput in the
// output), past its opening quote, having read up to Read and written up to Written.
struct TProgress {
    std::size_t LineInput = 0;
    std::size_t LineOutput = 0;
    std::size_t Read = 0;
    std::size_t Written = 0;
};

// The state at the start of Text.
TProgress StartOf(std::u16string_view Text) {
    const std::size_t Quote = !Text.empty() && Text[0] == u'\'' ? 1 : 0;
    return {0, 0, Quote, 0};
}

// Unquotes the rest of Text into Out, which holds the finished output before From
// and room for the rest, and cuts Out to the result.
//
// What replacing every "#$D#$A" by CR LF and then splitting with Rtl::SplitTextLines
// gives: no proper beginning of the marker is also its end, so its occurrences never
// overlap and a left-to-right scan finds the same ones, and each one is exactly one
// CR LF break.
void UnquoteLines(std::u16string_view Text, TProgress From, std::u16string& Out) {
    const char16_t* S = Text.data();
    std::size_t End = Text.size();
    std::size_t Extra = 0;
    char16_t* O = Out.data();
    std::size_t Start = From.LineInput;
    std::size_t LineW = From.LineOutput;
    std::size_t P = From.Read;
    std::size_t W = From.Written;
    while (Start < End) {
        // Most lines are quoted: their opening quote is dropped at once (From.Read and
        // the line change below step past it) and put back by CloseLine in the rare
        // case that the line does not end with one.
        std::size_t Stop;
        std::size_t Next;
        for (;;) {
            Stop = CopyToLineBreakCandidate(S, P, End, O, W);
            if (Stop == End) {
                Next = End;
                break;
            }
            const char16_t C = S[Stop];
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
            if (End - Stop >= DebuggerLineBreak.size() && IsDebuggerLineBreakAt(S + Stop)) {
                Next = Stop + DebuggerLineBreak.size();
                break;
            }
            O[W++] = u'#'; // a '#' of some other character code
            P = Stop + 1;
        }
        // Only a NUL right at the start of a line ends the text without a line.
        if (Stop == Start && Next == Stop)
            break;
        W = CloseLine(S, Start, Stop, O, LineW, W);
        if (Next - Stop == 1) {
            ++Extra;
            if (End + Extra + Slack > Out.size()) {
                Out.resize(std::max(Out.size() * 2, End + Extra + Slack));
                O = Out.data();
            }
        }
        O[W++] = u'\r';
        O[W++] = u'\n';
        Start = Next;
        LineW = W;
        P = Next < End && S[Next] == u'\'' ? Next + 1 : Next;
    }
    Out.resize(W);
}

// Bit I is set when S[I] is '#' or a control character up to CR: the characters at
// which a line of the display can end, and a few that are merely passed on.
[[gnu::always_inline]] inline std::uint64_t LineBreakCandidates64(const char16_t* S) {
#if defined(LUMIVEX_UNQUOTE_SSE2)
    // Signed saturation keeps the codes 0 to 126 and maps no other character onto
    // them, so eight-bit compares can test 16 characters at once.
    const __m128i Hash = _mm_set1_epi8('#');
    const __m128i Cr = _mm_set1_epi8('\r');
    auto Pack = [](const char16_t* P) {
        __m128i Lo, Hi;
        std::memcpy(&Lo, P, sizeof Lo);
        std::memcpy(&Hi, P + 8, sizeof Hi);
        return _mm_packs_epi16(Lo, Hi);
    };
    const __m128i V0 = Pack(S), V1 = Pack(S + 16), V2 = Pack(S + 32), V3 = Pack(S + 48);
    auto Bits = [](__m128i C) -> std::uint64_t {
        return static_cast<unsigned>(_mm_movemask_epi8(C));
    };
    const std::uint64_t Hashes =
        Bits(_mm_cmpeq_epi8(V0, Hash)) | Bits(_mm_cmpeq_epi8(V1, Hash)) << 16 |
        Bits(_mm_cmpeq_epi8(V2, Hash)) << 32 | Bits(_mm_cmpeq_epi8(V3, Hash)) << 48;
    // Control characters are rare in a display, so one test of the chunk's least
    // character decides whether they need bits of their own.
    const __m128i Least = _mm_min_epu8(_mm_min_epu8(V0, V1), _mm_min_epu8(V2, V3));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(Least, Cr), Least)) == 0) [[likely]]
        return Hashes;
    auto Controls = [&](__m128i V) { return Bits(_mm_cmpeq_epi8(_mm_min_epu8(V, Cr), V)); };
    return Hashes | Controls(V0) | Controls(V1) << 16 | Controls(V2) << 32 | Controls(V3) << 48;
#else
    std::uint64_t Mask = 0;
    for (int I = 0; I < 64; ++I)
        if (S[I] == u'#' || S[I] <= u'\r')
            Mask |= std::uint64_t{1} << I;
    return Mask;
#endif
}

// The display of a multiline string, lines of quoted pieces joined by markers, in
// whole chunks of 64 characters. A chunk's candidates do not depend on where its
// lines fall, so the next stop is a bit operation away instead of at the end of a
// scan that has to wait for the previous stop. Leaves off at a CR, LF or NUL of the
// text itself, and where the chunks end near the end of the text. Its output never
// gets ahead of its input, so the block stores a little past a stop are all the room
// it needs beyond the caller's slack.
TProgress UnquoteDisplayLines(std::u16string_view Text, char16_t* O) {
    // A chunk is taken only while the two blocks copied up to a stop in it, the marker test
    // and the next line's first character all lie within the text.
    constexpr std::size_t Block = 8;
    constexpr std::size_t Reach = 64 + 2 * Block;
    const char16_t* S = Text.data();
    const std::size_t End = Text.size();
    TProgress At = StartOf(Text);
    if (End < Reach)
        return At;
    std::size_t Chunk = 0;
    std::uint64_t Mask = LineBreakCandidates64(S);
    for (;;) {
        if (Mask == 0) {
            do {
                Chunk += 64;
                if (Chunk + Reach > End)
                    return At;
                Mask = LineBreakCandidates64(S + Chunk);
            } while (Mask == 0);
            // The last marker, or the quote after it, may reach into this chunk.
            if (At.Read > Chunk)
                Mask &= ~std::uint64_t{0} << (At.Read - Chunk);
            if (Mask == 0)
                continue;
        }
        const std::size_t Stop = Chunk + static_cast<std::size_t>(__builtin_ctzll(Mask));
        Mask &= Mask - 1;
        {
            // Two blocks a step, the first even before an empty piece: one compare
            // per 16 characters, and room past the stop for what overshoots.
            const char16_t* From = S + At.Read;
            char16_t* To = O + At.Written;
            do {
                std::memcpy(To, From, Block * sizeof(char16_t));
                std::memcpy(To + Block, From + Block, Block * sizeof(char16_t));
                From += 2 * Block;
                To += 2 * Block;
            } while (From < S + Stop);
        }
        At.Written += Stop - At.Read;
        At.Read = Stop;
        // Most stops join two quoted lines: the closing quote, the marker and the
        // next line's opening quote, in one test.
        if (Stop - At.LineInput >= 2 && S[At.LineInput] == u'\'' &&
            std::memcmp(S + Stop - 1, QuotedLineBreak.data(),
                        QuotedLineBreak.size() * sizeof(char16_t)) == 0) {
            Mask &= Mask - 1; // the marker's second '#', unless it lies in the next chunk
            const std::size_t W = At.Written - 1;
            O[W] = u'\r';
            O[W + 1] = u'\n';
            At = {Stop + 6, W + 2, Stop + 7, W + 2};
            continue;
        }
        if (!IsDebuggerLineBreakAt(S + Stop)) {
            const char16_t C = S[Stop];
            if (C == u'\r' || C == u'\n' || C == u'\0')
                return At;
            O[At.Written++] = C; // a '#' of some other code, or a control character
            ++At.Read;
            continue;
        }
        Mask &= Mask - 1; // the marker's second '#', unless it lies in the next chunk
        std::size_t W = CloseLine(S, At.LineInput, Stop, O, At.LineOutput, At.Written);
        O[W++] = u'\r';
        O[W++] = u'\n';
        const std::size_t Next = Stop + DebuggerLineBreak.size();
        At = {Next, W, Next + (S[Next] == u'\'' ? 1 : 0), W};
    }
}

} // namespace

std::u16string UnquoteDebuggerString(std::u16string_view Text) {
    std::u16string Out(Text.size() + Slack, u'\0');
    UnquoteLines(Text, UnquoteDisplayLines(Text, Out.data()), Out);
    return Out;
}

namespace {

// A number begins with a blank, a sign or a digit; a text that begins otherwise, as
// a string's display does with its quote, is told apart without the parser. A
// date-and-time visualizer converts its row's value on every redraw.
bool CannotBeNumber(std::u16string_view Text) {
    if (Text.empty())
        return false;
    const char16_t C = Text[0];
    return C > u' ' && C != u'+' && C != u'-' && (C < u'0' || C > u'9');
}

// False, and Result untouched, when Text stays as it is: no number, or a number
// outside the calendar.
bool TryDebuggerStringToDateTime(std::u16string_view Text, std::u16string& Result) {
    if (CannotBeNumber(Text))
        return false;
    double Value = 0;
    if (!Rtl::TryStrToFloat(Text, Value))
        return false;
    try {
        Result = Rtl::DateTimeToStr(Value);
        return true;
    } catch (const Rtl::EConvertError&) {
        return false;
    }
}

} // namespace

std::u16string DebuggerStringToDateTime(std::u16string_view Text) {
    std::u16string Result;
    if (!TryDebuggerStringToDateTime(Text, Result))
        Result = Text;
    return Result;
}

} // namespace Lumivex

namespace Lumivex {

// --- Visualizers ----------------------------------------------------------------------

void TVisualizerHandler::ConvertValue(std::u16string&) {}

void TVisualizerHandler::CheckMenuIfActive() {
    if (FMenuItem != nullptr)
        FMenuItem->SetChecked(true);
}

void TGetAsDateTimeHandler::ConvertValue(std::u16string& Value) {
    // On every redraw of the row: a value that stays as it is is not copied.
    if (CannotBeNumber(Value))
        return;
    std::u16string Converted;
    if (TryDebuggerStringToDateTime(Value, Converted))
        Value = std::move(Converted);
}

TShowMultlineHandler::TShowMultlineHandler(void* ANode, Vcl::TMenuItem* AMenuItem,
                                           std::u16string_view AExpression)
    : TVisualizerHandler(ANode, AMenuItem),
      FForm(Tf_LumivexMultilineString::ShowNew(nullptr, AExpression)) {}

// The window goes with us; it has no other owner.
TShowMultlineHandler::~TShowMultlineHandler() = default;

void TShowMultlineHandler::ConvertValue(std::u16string& Value) {
    TVisualizerHandler::ConvertValue(Value);
    // On every redraw of the row: the text goes in whole, its breaks CR LF already.
    FForm->m_Output->SetText(UnquoteDebuggerString(Value));
}

void TShowMultlineHandler::CheckMenuIfActive() {
    if (FMenuItem != nullptr)
        FMenuItem->SetChecked(FForm->Visible());
}

void TVisualizerIndex::Insert(const void* Node, int Index) {
    if (Find(Node) >= 0)
        return;
    if ((FCount + 1) * 4 > FSlots.size())
        Grow();
    Place(Node, Index);
    ++FCount;
}

void TVisualizerIndex::Place(const void* Node, int Index) {
    std::size_t I = Home(Node);
    while (FSlots[I].Entry != 0)
        I = (I + 1) & FMask;
    FSlots[I] = {Node, static_cast<std::uint32_t>(Index) + 1};
}

void TVisualizerIndex::Grow() {
    std::vector<TSlot> Old =
        std::exchange(FSlots, std::vector<TSlot>(std::max<std::size_t>(64, FSlots.size() * 2)));
    FMask = FSlots.size() - 1;
    FShift = 64 - std::countr_zero(FSlots.size());
    for (const TSlot& Slot : Old)
        if (Slot.Entry != 0)
            Place(Slot.Node, static_cast<int>(Slot.Entry - 1));
}

void TVisualizerIndex::Clear() {
    FCount = 0;
    FSlots.clear();
}

TVisualizerHandlerList::~TVisualizerHandlerList() {
    // Last first, each taken out before it is destroyed, so that whatever a
    // visualizer's destruction sets off sees a consistent list.
    FIndex.Clear();
    while (!FList.empty()) {
        std::unique_ptr<TVisualizerHandler> Handler = std::move(FList.back());
        FList.pop_back();
    }
}

int TVisualizerHandlerList::Add(std::unique_ptr<TVisualizerHandler> AHandler) {
    if (AHandler == nullptr)
        throw Rtl::EListError(u"A null visualizer cannot be added");
    int Index = Count();
    FIndex.Insert(AHandler->Node(), Index); // an earlier entry of the node stays first
    FList.push_back(std::move(AHandler));
    return Index;
}

void TVisualizerHandlerList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count())
        Rtl::RaiseListIndexError(Index);
}

TVisualizerHandler* TVisualizerHandlerList::Items(int Index) const {
    CheckIndex(Index);
    return FList[static_cast<std::size_t>(Index)].get();
}

void TVisualizerHandlerList::Delete(int Index) {
    CheckIndex(Index);
    // Out of the list first, destroyed last: the list is whole again when the
    // visualizer's window goes.
    auto Position = FList.begin() + Index;
    std::unique_ptr<TVisualizerHandler> Handler = std::move(*Position);
    FList.erase(Position);
    RebuildIndex();
}

bool TVisualizerHandlerList::Delete(void* ANode) {
    int Index = -1;
    if (!TryGetHandler(ANode, Index))
        return false;
    Delete(Index);
    return true;
}

// Deleting moves every later entry down one; the index follows by being built anew,
// which keeps the first entry of each node the one found.
void TVisualizerHandlerList::RebuildIndex() {
    FIndex.Clear();
    for (std::size_t I = 0; I < FList.size(); ++I)
        FIndex.Insert(FList[I]->Node(), static_cast<int>(I));
}

} // namespace Lumivex
