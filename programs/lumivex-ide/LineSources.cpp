#include "LineSources.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <system_error>

#include <unistd.h>

#ifdef LUMIVEX_HAVE_READLINE
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <readline/history.h>
#include <readline/readline.h>
#include <signal.h>
#endif

namespace LumivexIde {

namespace {

constexpr const char* Prompt = "lumivex> ";

// Lines from a descriptor, each handed out as soon as its newline arrives.
class TLineReader {
public:
    explicit TLineReader(int Fd) : FFd(Fd) {}
    std::optional<std::string> Next() {
        for (;;) {
            std::size_t End = FBuffer.find('\n', FStart);
            if (End != std::string::npos) {
                std::string Line = FBuffer.substr(FStart, End - FStart);
                FStart = End + 1;
                return Line;
            }
            if (FEof) {
                if (FStart >= FBuffer.size())
                    return std::nullopt;
                std::string Line = FBuffer.substr(FStart);
                FStart = FBuffer.size();
                return Line;
            }
            FBuffer.erase(0, FStart);
            FStart = 0;
            char Chunk[4096];
            ssize_t N = ::read(FFd, Chunk, sizeof Chunk);
            if (N > 0)
                FBuffer.append(Chunk, static_cast<std::size_t>(N));
            else if (N == 0)
                FEof = true;
            else if (errno != EINTR)
                throw std::system_error(errno, std::generic_category());
        }
    }

private:
    int FFd;
    std::string FBuffer;
    std::size_t FStart = 0;
    bool FEof = false;
};

// Plain lines; on a terminal without line editing, after a prompt.
class TPlainSource : public TLineSource {
public:
    TPlainSource(int Fd, std::ostream* PromptTo) : FReader(Fd), FPromptTo(PromptTo) {}
    std::optional<std::string> Next() override {
        if (FPromptTo != nullptr)
            *FPromptTo << Prompt << std::flush;
        return FReader.Next();
    }

private:
    TLineReader FReader;
    std::ostream* FPromptTo; // the session's output, which outlives the source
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
    return rl_completion_matches("", NextMatch);
}

class TReadlineSource : public TLineSource {
public:
    TReadlineSource(TCompleter Complete, std::filesystem::path HistoryFile)
        : FComplete(std::move(Complete)), FHistoryFile(std::move(HistoryFile)) {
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
    }
    std::optional<std::string> Next() override {
        Interrupted = 0;
        TypedLine.reset();
        LineDone = false;
        rl_callback_handler_install(Prompt, OnLine);
        int Fd = fileno(rl_instream != nullptr ? rl_instream : stdin);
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
            // Waiting for the user to type, as long as they take.
            pollfd P{Fd, POLLIN, 0};
            if (::ppoll(&P, 1, nullptr, &Waiting) < 0) {
                if (errno != EINTR)
                    break;
                continue;
            }
            rl_callback_read_char();
        }
        sigprocmask(SIG_UNBLOCK, &Blocked, nullptr);
        if (!LineDone)
            rl_callback_handler_remove();
        if (!TypedLine) {
            // The end of input leaves the cursor after the prompt.
            std::fputs("\n", rl_outstream != nullptr ? rl_outstream : stdout);
            return std::nullopt;
        }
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

    TCompleter FComplete;
    std::filesystem::path FHistoryFile;
    struct sigaction FOldInterrupt = {};
};

#endif

} // namespace

std::unique_ptr<TLineSource> PlainLines(int Fd, std::ostream* PromptTo) {
    return std::make_unique<TPlainSource>(Fd, PromptTo);
}

std::unique_ptr<TLineSource> EditedLines(TCompleter Complete, std::filesystem::path HistoryFile) {
#ifdef LUMIVEX_HAVE_READLINE
    return std::make_unique<TReadlineSource>(std::move(Complete), std::move(HistoryFile));
#else
    (void)Complete;
    (void)HistoryFile;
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
