#include "Shell.h"
#include "Commands.h"
#include "IdeLookup.h"

#include <Rtl/SysUtils.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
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

using IdeLookup::Captions;
using IdeLookup::ModifiersMenu;
using IdeLookup::StripAccessKeys;

constexpr const char* Prompt = "lumivex> ";
constexpr int HistoryLines = 1000;

// Lines from a descriptor, each handed out as soon as its newline arrives.
class TLineReader {
public:
    explicit TLineReader(int Fd) : FFd(Fd) {}
    // The next line without its newline; none at the end. Raises std::system_error
    // with the system's reason when the input cannot be read.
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

class TLineSource {
public:
    virtual ~TLineSource() = default;
    virtual std::optional<std::string> Next() = 0;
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

// Readline's completion is a plain function: the session it completes for.
const TRunner* CompletingRunner = nullptr;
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
    Matches = Completions(*CompletingRunner, std::string_view(rl_line_buffer, End));
    if (Matches.empty())
        return nullptr;
    return rl_completion_matches("", NextMatch);
}

class TReadlineSource : public TLineSource {
public:
    TReadlineSource(const TRunner& Runner, std::filesystem::path HistoryFile)
        : FHistoryFile(std::move(HistoryFile)) {
        CompletingRunner = &Runner;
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
        CompletingRunner = nullptr;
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

    std::filesystem::path FHistoryFile;
    struct sigaction FOldInterrupt = {};
};

#endif

void AddIfStarts(std::vector<std::string>& R, const std::string& Candidate, std::string_view Line) {
    if (Candidate.starts_with(Line) && std::find(R.begin(), R.end(), Candidate) == R.end())
        R.push_back(Candidate);
}

std::vector<std::u16string> ItemCaptions(const Vcl::TMenuItem* Items) {
    std::vector<std::u16string> R;
    for (const auto& C : Captions(Items))
        R.push_back(StripAccessKeys(C));
    return R;
}

// The texts a row's argument may be, from what the IDE shows now.
std::vector<std::u16string> ArgumentsOf(const TRunner& Runner, const TCommandRow& Row) {
    const auto* Ide = Runner.IdeOrNull();
    switch (Row.Completion) {
    case TCompletion::None:
        return {};
    case TCompletion::Keywords: {
        std::vector<std::u16string> R;
        for (auto W : Row.Syntax.Keywords())
            R.push_back(Rtl::Utf8ToUtf16(W));
        return R;
    }
    case TCompletion::Commands: {
        std::vector<std::u16string> R;
        for (const auto& Other : Commands())
            R.push_back(Rtl::Utf8ToUtf16(Other.Syntax.Words));
        return R;
    }
    case TCompletion::Watches:
        if (Ide != nullptr)
            return Ide->Watches().Expressions();
        return {};
    case TCompletion::MenuItems:
        if (Ide != nullptr && Ide->WatchWindow() != nullptr && Ide->WatchWindow()->PopupMenu())
            return ItemCaptions(Ide->WatchWindow()->PopupMenu()->Items());
        return {};
    case TCompletion::Modifiers:
        if (auto* Menu = ModifiersMenu(Ide))
            return ItemCaptions(Menu->Items());
        return {};
    case TCompletion::ToolButtons:
        if (Ide != nullptr && Ide->EvalDialog() != nullptr) {
            std::vector<std::u16string> R;
            for (const auto& C : Captions(Ide->EvalDialog()->ToolBar()))
                R.push_back(StripAccessKeys(C));
            return R;
        }
        return {};
    }
    return {};
}

} // namespace

std::vector<std::string> Completions(const TRunner& Runner, std::string_view Line) {
    std::vector<std::string> R;
    for (const auto& Row : Commands()) {
        std::string_view Words = Row.Syntax.Words;
        if (Words.starts_with(Line)) {
            // Still in the command's words: complete the word under the cursor.
            std::size_t End = Words.find(' ', Line.size());
            AddIfStarts(R, std::string(Words.substr(0, End)), Line);
        } else if (Line.starts_with(Words) && Line.size() > Words.size() &&
                   Line[Words.size()] == ' ') {
            for (const auto& A : ArgumentsOf(Runner, Row))
                AddIfStarts(R, std::string(Words).append(" ").append(Rtl::Utf16ToUtf8(A)), Line);
        }
    }
    return R;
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

int RunShell(const TShellOptions& Options, std::ostream& Out, std::ostream& Err) {
    TRunOptions RunOptions = Options.Run;
    RunOptions.AutoShow = RunOptions.AutoShow || Options.Terminal;
    TRunner Runner(RunOptions, Out, Err);
    const std::string Name = Options.Terminal ? "shell" : "<stdin>";
    Runner.Begin(Name);

    std::unique_ptr<TLineSource> Source;
#ifdef LUMIVEX_HAVE_READLINE
    if (Options.Terminal)
        Source = std::make_unique<TReadlineSource>(Runner, Options.HistoryFile);
#endif
    if (!Source)
        Source = std::make_unique<TPlainSource>(Options.InputFd, Options.Terminal ? &Out : nullptr);
    if (Options.Terminal)
        Out << "lumivex-ide shell: 'help' lists the commands; Ctrl-D or 'quit' ends.\n"
            << std::flush;

    int Status = 0;
    int LineNumber = 0;
    for (;;) {
        std::optional<std::string> Text;
        try {
            Text = Source->Next();
        } catch (const std::system_error& E) {
            Err << Name << ": cannot read the commands: " << std::strerror(E.code().value())
                << "\n";
            Status = 2;
            break;
        }
        if (!Text)
            break;
        ++LineNumber;
        std::string_view Line = *Text;
        if (LineNumber == 1 && Line.starts_with("\xEF\xBB\xBF"))
            Line.remove_prefix(3);
        TCommand Command;
        try {
            Command = ParseLine(Name, LineNumber, Line);
        } catch (const Scenario::EScriptError& E) {
            Err << E.what() << "\n" << std::flush;
            if (Options.Terminal)
                continue;
            Status = 2;
            break;
        }
        try {
            Runner.Step(Command);
        } catch (const ECheckFailed& E) {
            Out.flush();
            Err << E.what() << "\n" << std::flush;
            if (!Options.Terminal) {
                Status = 1;
                break;
            }
        }
        if (Runner.QuitRequested())
            break;
    }
    Runner.End();
    return Status;
}

} // namespace LumivexIde
