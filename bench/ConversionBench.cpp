// The debugger string conversions against their physical limit (a copy of the same
// bytes into memory that is already there), against a new string of those bytes,
// and against the C library doing the same parse and format.

#include <Rtl/FormatSettings.h>
#include <u_LumivexHandler.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// A string display of Length characters as the watch list shows a multiline value:
// quoted lines of varied length, empty lines, doubled quotes and other codes.
std::u16string MakeDisplay(std::size_t Length) {
    static const std::u16string Pieces[] = {
        u"'procedure TForm1.Button1Click(Sender: TObject);'#$D#$A",
        u"'begin'#$D#$A",
        u"'  ShowMessage(''Hello, world'');'#$D#$A",
        u"#$D#$A",
        u"'  Caption := Format(''%d items'', [Count]);'#9'// tab'#$D#$A",
        u"'end;'#$D#$A",
        u"'Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod.'#$D#$A",
    };
    std::u16string S;
    for (std::size_t I = 0; S.size() < Length; ++I)
        S += Pieces[I % std::size(Pieces)];
    S.resize(Length);
    return S;
}

void BM_Unquote(benchmark::State& State) {
    const std::u16string Display = MakeDisplay(static_cast<std::size_t>(State.range(0)));
    for (auto _ : State) {
        std::u16string R = Lumivex::UnquoteDebuggerString(Display);
        benchmark::DoNotOptimize(R.data());
    }
    State.SetBytesProcessed(State.iterations() *
                            static_cast<std::int64_t>(Display.size() * sizeof(char16_t)));
}
BENCHMARK(BM_Unquote)->Arg(80)->Arg(65536);

void BM_Unquote_Memcpy(benchmark::State& State) {
    const std::u16string Display = MakeDisplay(static_cast<std::size_t>(State.range(0)));
    std::u16string Copy(Display.size(), u'\0');
    for (auto _ : State) {
        std::memcpy(Copy.data(), Display.data(), Display.size() * sizeof(char16_t));
        benchmark::DoNotOptimize(Copy.data());
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(State.iterations() *
                            static_cast<std::int64_t>(Display.size() * sizeof(char16_t)));
}
BENCHMARK(BM_Unquote_Memcpy)->Arg(80)->Arg(65536);

// A new string of the display: what a function that returns its text has to do at
// the least, allocation included.
void BM_Unquote_Copy(benchmark::State& State) {
    const std::u16string Display = MakeDisplay(static_cast<std::size_t>(State.range(0)));
    for (auto _ : State) {
        std::u16string R(Display);
        benchmark::DoNotOptimize(R.data());
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(State.iterations() *
                            static_cast<std::int64_t>(Display.size() * sizeof(char16_t)));
}
BENCHMARK(BM_Unquote_Copy)->Arg(80)->Arg(65536);

void BM_DateTime(benchmark::State& State) {
    Rtl::SetFormatSettings(Rtl::TFormatSettings{}); // en-US: 1/1/2008 6:00:00 PM
    const std::u16string Display = u"39448.75";
    for (auto _ : State) {
        std::u16string R = Lumivex::DebuggerStringToDateTime(Display);
        benchmark::DoNotOptimize(R.data());
    }
}
BENCHMARK(BM_DateTime);

void BM_DateTime_CLibrary(benchmark::State& State) {
    const char* Display = "39448.75";
    for (auto _ : State) {
        char* End = nullptr;
        double Value = std::strtod(Display, &End);
        // Days since 30 December 1899 to seconds since 1 January 1970.
        std::time_t T = static_cast<std::time_t>((Value - 25569.0) * 86400.0 + 0.5);
        std::tm Tm;
        gmtime_r(&T, &Tm);
        char Buf[64];
        std::size_t N = std::strftime(Buf, sizeof Buf, "%m/%d/%Y %I:%M:%S %p", &Tm);
        benchmark::DoNotOptimize(N);
        benchmark::DoNotOptimize(Buf);
    }
}
BENCHMARK(BM_DateTime_CLibrary);

} // namespace
