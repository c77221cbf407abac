#include "LineSources.h"

#include "Scenario.h"

#include <Debugger/WriteAll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#ifdef LUMIVEX_HAVE_READLINE
#include <csignal>
#include <cstdio>
#include <readline/history.h>
#include <readline/readline.h>
#include <signal.h>
#endif

namespace LumivexIde {

namespace {

constexpr const char* Prompt = "lumivex> ";

// A terminal that is gone takes no prompt; reading says the rest.
using Debugger::WriteAll;

// The wall clock that the session's clock follows while a line is awaited.
class TWallClock {
public:
    using TSteady = std::chrono::steady_clock;
    explicit TWallClock(TWaitingTime Waiting) : FWaiting(std::move(Waiting)) {}
    bool Follows() const { return static_cast<bool>(FWaiting.Pass); }

    // The wait for a line begins: the time since the last line does not count, as the
    // command ran on a clock of its own.
    bool Begin() {
        FLast = TSteady::now();
        return Pass();
    }
    // Milliseconds to wait before Pass is due; -1: until there is input.
    int Timeout() const {
        if (!FNext)
            return -1;
        auto Waited = std::chrono::duration_cast<std::chrono::milliseconds>(TSteady::now() - FLast);
        auto Left = static_cast<long long>(*FNext) - Waited.count();
        return static_cast<int>(std::clamp<long long>(Left, 0, 24LL * 3600 * 1000));
    }
    // Lets the time since the last call pass; true when there is news to show. What is
    // left of a millisecond is kept for the next call.
    bool Pass() {
        auto Ms = std::chrono::floor<std::chrono::milliseconds>(TSteady::now() - FLast);
        FLast += Ms;
        auto P = FWaiting.Pass(static_cast<std::uint64_t>(Ms.count()));
        FNext = P.NextInMs;
        return P.News;
    }
    void ShowNews() { FWaiting.ShowNews(); }

private:
    TWaitingTime FWaiting;
    TSteady::time_point FLast;
    std::optional<std::uint64_t> FNext;
};

// Lines from a descriptor, each handed out as soon as its newline arrives. Each byte
// is looked at once and moved at most once, so a line costs what it is long; a line
// longer than the bound is skipped as it arrives, never held.
class TLineReader {
public:
    // Called before each read that may block, with the descriptor.
    using TBeforeRead = std::function<void(int Fd)>;
    TLineReader(int Fd, TBeforeRead BeforeRead) : FFd(Fd), FBeforeRead(std::move(BeforeRead)) {}

    std::optional<std::string> Next() {
        for (;;) {
            std::size_t End = FBuffer.find('\n', FScanned);
            if (End != std::string::npos) {
                std::size_t Start = FStart;
                FStart = FScanned = End + 1;
                if (FSkipping) {
                    FSkipping = false;
                    continue;
                }
                return FBuffer.substr(Start, End - Start);
            }
            FScanned = FBuffer.size();
            if (!FSkipping && FScanned - FStart > Scenario::MaxLineBytes) {
                FSkipping = true;
                FBuffer.clear();
                FStart = FScanned = 0;
                throw ELineTooLong(Scenario::LineTooLong);
            }
            if (FSkipping) {
                FBuffer.clear();
                FStart = FScanned = 0;
            }
            if (FEof) {
                if (FSkipping || FStart >= FBuffer.size())
                    return std::nullopt;
                std::string Line = FBuffer.substr(FStart);
                FStart = FScanned = FBuffer.size();
                return Line;
            }
            // What was handed out goes once it is half the buffer: each byte moves at
            // most once.
            if (FStart > 0 && FStart * 2 >= FBuffer.size()) {
                FBuffer.erase(0, FStart);
                FScanned -= FStart;
                FStart = 0;
            }
            Read();
        }
    }

private:
    void Read() {
        if (FBeforeRead)
            FBeforeRead(FFd);
        constexpr std::size_t Chunk = 65536;
        std::size_t Had = FBuffer.size();
        FBuffer.resize(Had + Chunk);
        ssize_t N = ::read(FFd, FBuffer.data() + Had, Chunk);
        FBuffer.resize(Had + static_cast<std::size_t>(std::max<ssize_t>(N, 0)));
        if (N == 0)
            FEof = true;
        else if (N < 0 && errno != EINTR)
            throw std::system_error(errno, std::generic_category());
    }

    int FFd;
    TBeforeRead FBeforeRead;
    std::string FBuffer;
    std::size_t FStart = 0;   // where the next line begins
    std::size_t FScanned = 0; // up to here the buffer holds no newline after FStart
    bool FSkipping = false;   // within a line too long to take
    bool FEof = false;
};

// Plain lines; on a terminal without line editing, after a prompt.
class TPlainSource : public TLineSource {
public:
    TPlainSource(int Fd, int PromptFd, TWaitingTime Waiting)
        : FReader(Fd, [this](int In) { AwaitInput(In); }), FPromptFd(PromptFd),
          FClock(std::move(Waiting)) {}
    std::optional<std::string> Next() override {
        if (FClock.Follows() && FClock.Begin())
            FClock.ShowNews();
        WritePrompt();
        auto Line = FReader.Next();
        if (FClock.Follows() && FClock.Pass())
            FClock.ShowNews();
        return Line;
    }

private:
    void WritePrompt() {
        if (FPromptFd >= 0)
            WriteAll(FPromptFd, Prompt);
    }
    // While the session's clock follows the wall clock, waiting for input is waiting
    // for the next due timer too; what it shows comes above a prompt of its own.
    void AwaitInput(int Fd) {
        if (!FClock.Follows())
            return;
        for (;;) {
            pollfd P{Fd, POLLIN, 0};
            int Ready = ::poll(&P, 1, FClock.Timeout());
            if (Ready > 0)
                return;
            if (Ready < 0 && errno != EINTR)
                return; // the read says why
            if (Ready == 0 && FClock.Pass()) {
                // Below what the user may have begun to type.
                if (FPromptFd >= 0)
                    WriteAll(FPromptFd, "\n");
                FClock.ShowNews();
                WritePrompt();
            }
        }
    }

    TLineReader FReader;
    int FPromptFd;
    TWallClock FClock;
};

#ifdef LUMIVEX_HAVE_READLINE

constexpr int HistoryLines = 1000;

// Readline's completion is a plain function: what the source being read completes with.
const TCompleter* Completing = nullptr;
std::vector<std::string> Matches;

char* NextMatch(const char*, int State) {
    if (static_cast<std::size_t>(State) >= Matches.size())
        return nullptr;
    // Readline frees what it is given.
    return ::strdup(Matches[static_cast<std::size_t>(State)].c_str());
}

// Ctrl-C drops the line being typed, as in a shell, instead of ending the session.
volatile std::sig_atomic_t Interrupted = 0;

void OnInterrupt(int) {
    Interrupted = 1;
}

// The line that readline's callback hands over, for the source that waits for it.
std::optional<std::string> TypedLine;
bool LineDone = false;

void OnLine(char* Line) {
    // Removed here, so that readline does not prompt for the next line before the
    // command has run and drawn.
    rl_callback_handler_remove();
    LineDone = true;
    if (Line == nullptr)
        return;
    TypedLine = Line;
    std::free(Line);
}

char** CompleteLine(const char*, int, int End) {
    // The whole line up to the cursor decides: captions and expressions hold blanks.
    rl_attempted_completion_over = 1;
    Matches = (*Completing)(std::string_view(rl_line_buffer, End));
    if (Matches.empty())
        return nullptr;
    // A folder completes to go on inside it, a word to be followed by the next.
    rl_completion_append_character = Matches.size() == 1 && Matches[0].ends_with('/') ? '\0' : ' ';
    return rl_completion_matches("", NextMatch);
}

// A stream on a descriptor of ours, closed with it; null for none.
struct TCloseFile {
    void operator()(std::FILE* F) const { std::fclose(F); }
};
using TFile = std::unique_ptr<std::FILE, TCloseFile>;

TFile OpenDuplicate(int Fd, const char* Mode) {
    int Copy = ::fcntl(Fd, F_DUPFD_CLOEXEC, 3);
    if (Copy < 0)
        return nullptr;
    TFile F(::fdopen(Copy, Mode));
    if (!F)
        ::close(Copy);
    return F;
}

class TReadlineSource : public TLineSource {
public:
    TReadlineSource(int InputFd, int TerminalFd, TCompleter Complete,
                    std::filesystem::path HistoryFile, TWaitingTime Waiting)
        : FComplete(std::move(Complete)), FHistoryFile(std::move(HistoryFile)),
          FClock(std::move(Waiting)) {
        if (InputFd != STDIN_FILENO)
            FInput = OpenDuplicate(InputFd, "r");
        if (TerminalFd != STDOUT_FILENO)
            FTerminal = OpenDuplicate(TerminalFd, "w");
        rl_instream = FInput ? FInput.get() : stdin;
        rl_outstream = FTerminal ? FTerminal.get() : stdout;
        Completing = &FComplete;
        rl_readline_name = "lumivex";
        rl_completer_word_break_characters = "";
        rl_attempted_completion_function = CompleteLine;
        // The session handles Ctrl-C itself, between the keys it reads.
        rl_catch_signals = 0;
        struct sigaction Action = {};
        Action.sa_handler = OnInterrupt;
        sigemptyset(&Action.sa_mask);
        sigaction(SIGINT, &Action, &FOldInterrupt);
        using_history();
        if (!FHistoryFile.empty()) {
            std::error_code Ec;
            std::filesystem::create_directories(FHistoryFile.parent_path(), Ec);
            // Lines are appended as they are typed, to a file that must be there.
            if (read_history(FHistoryFile.c_str()) != 0)
                write_history(FHistoryFile.c_str());
        }
    }
    ~TReadlineSource() override {
        sigaction(SIGINT, &FOldInterrupt, nullptr);
        if (!FHistoryFile.empty())
            history_truncate_file(FHistoryFile.c_str(), HistoryLines);
        Completing = nullptr;
        // Readline keeps the streams; the descriptors go with this source.
        rl_instream = stdin;
        rl_outstream = stdout;
    }
    std::optional<std::string> Next() override {
        Interrupted = 0;
        TypedLine.reset();
        LineDone = false;
        if (FClock.Follows() && FClock.Begin())
            FClock.ShowNews();
        rl_callback_handler_install(Prompt, OnLine);
        int Fd = fileno(rl_instream);
        // Ctrl-C is heard only while waiting for a key, so that none is missed
        // between looking at the flag and waiting.
        sigset_t Blocked, Waiting;
        sigemptyset(&Blocked);
        sigaddset(&Blocked, SIGINT);
        sigprocmask(SIG_BLOCK, &Blocked, &Waiting);
        sigdelset(&Waiting, SIGINT);
        while (!LineDone) {
            if (Interrupted) {
                Interrupted = 0;
                rl_replace_line("", 0);
                rl_crlf();
                rl_on_new_line();
                rl_redisplay();
            }
            // Waiting for the user to type, as long as they take, or for the next
            // timer of the session's clock.
            int Ms = FClock.Follows() ? FClock.Timeout() : -1;
            timespec Timeout{Ms / 1000, (Ms % 1000) * 1'000'000L};
            pollfd P{Fd, POLLIN, 0};
            int Ready = ::ppoll(&P, 1, Ms < 0 ? nullptr : &Timeout, &Waiting);
            if (Ready < 0) {
                if (errno != EINTR)
                    break;
                continue;
            }
            if (Ready == 0) {
                if (FClock.Pass())
                    ShowNewsAboveTheLine();
                continue;
            }
            rl_callback_read_char();
        }
        sigprocmask(SIG_UNBLOCK, &Blocked, nullptr);
        if (!LineDone)
            rl_callback_handler_remove();
        if (!TypedLine) {
            // The end of input leaves the cursor after the prompt.
            std::fputs("\n", rl_outstream);
            std::fflush(rl_outstream);
            return std::nullopt;
        }
        std::fflush(rl_outstream);
        // The time it took to finish the line has passed too, before the command runs.
        if (FClock.Follows() && FClock.Pass())
            FClock.ShowNews();
        Remember(*TypedLine);
        return TypedLine;
    }

private:
    void Remember(const std::string& Text) {
        if (Text.find_first_not_of(" \t") == std::string::npos)
            return;
        // A line typed again right after itself is kept once.
        if (history_length > 0) {
            HIST_ENTRY* Last = history_get(history_base + history_length - 1);
            if (Last != nullptr && Text == Last->line)
                return;
        }
        add_history(Text.c_str());
        // Written at once, so that a session that ends abruptly keeps its lines.
        if (!FHistoryFile.empty())
            append_history(1, FHistoryFile.c_str());
    }

    // What the session's clock brought comes above the prompt, which is drawn again
    // below it with what the user has typed so far.
    void ShowNewsAboveTheLine() {
        rl_clear_visible_line();
        std::fflush(rl_outstream);
        FClock.ShowNews();
        rl_on_new_line();
        rl_redisplay();
    }

    TCompleter FComplete;
    std::filesystem::path FHistoryFile;
    TWallClock FClock;
    TFile FInput;    // the input when it is not standard input
    TFile FTerminal; // the terminal when it is not standard output
    struct sigaction FOldInterrupt = {};
};

#endif

} // namespace

std::unique_ptr<TLineSource> PlainLines(int Fd, int PromptFd, TWaitingTime Waiting) {
    return std::make_unique<TPlainSource>(Fd, PromptFd, std::move(Waiting));
}

std::unique_ptr<TLineSource> EditedLines(int InputFd, int TerminalFd, TCompleter Complete,
                                         std::filesystem::path HistoryFile, TWaitingTime Waiting) {
#ifdef LUMIVEX_HAVE_READLINE
    return std::make_unique<TReadlineSource>(InputFd, TerminalFd, std::move(Complete),
                                             std::move(HistoryFile), std::move(Waiting));
#else
    (void)InputFd;
    (void)TerminalFd;
    (void)Complete;
    (void)HistoryFile;
    (void)Waiting;
    return nullptr;
#endif
}

bool HasLineEditing() {
#ifdef LUMIVEX_HAVE_READLINE
    return true;
#else
    return false;
#endif
}

std::filesystem::path DefaultHistoryFile() {
    // The XDG base directory rules: a relative path in the variable is ignored.
    const char* State = std::getenv("XDG_STATE_HOME");
    std::filesystem::path Dir;
    if (State != nullptr && State[0] == '/') {
        Dir = State;
    } else if (const char* Home = std::getenv("HOME"); Home != nullptr && Home[0] == '/') {
        Dir = std::filesystem::path(Home) / ".local" / "state";
    } else {
        return {};
    }
    return Dir / "lumivex" / "history";
}

} // namespace LumivexIde
