// lumivex-ide shell as its users meet it: typed at a terminal (a pseudo-terminal here:
// lines, completion, history) and driven through a pipe, a line and its answer at a
// time. Every wait on the child is bounded; a child still there at the end is killed.

#include "Commands.h"
#include "Completion.h"
#include "LineSources.h"
#include "Runner.h"
#include "TextWidth.h"

#include <ScriptedStartUp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace LumivexIde;

namespace {

using TClock = std::chrono::steady_clock;
constexpr auto Bound = std::chrono::seconds(20);

// A folder of the test's own for the history, removed afterwards.
class TStateDir {
public:
    TStateDir() {
        std::string Template = (fs::temp_directory_path() / "lumivex-shell-XXXXXX").string();
        FPath = ::mkdtemp(Template.data());
    }
    ~TStateDir() {
        std::error_code Ec;
        fs::remove_all(FPath, Ec);
    }
    const fs::path& Path() const { return FPath; }
    fs::path History() const { return FPath / "lumivex" / "history"; }

private:
    fs::path FPath;
};

// The program's environment: a state folder of the test's, a plain terminal unless
// another is named, no readline settings of the user's.
std::vector<std::string> Environment(const fs::path& State, const char* Term = "dumb") {
    return {"XDG_STATE_HOME=" + State.string(), "HOME=" + State.string(),
            std::string("TERM=") + Term, "INPUTRC=/dev/null", "LC_ALL=C.UTF-8"};
}

std::vector<char*> Pointers(std::vector<std::string>& Strings) {
    std::vector<char*> R;
    for (auto& S : Strings)
        R.push_back(S.data());
    R.push_back(nullptr);
    return R;
}

// The shell on one end of a descriptor pair; reads what it writes with bounded waits.
class TShellChild {
public:
    ~TShellChild() {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
        if (FOut >= 0)
            ::close(FOut);
        if (FIn >= 0 && FIn != FOut)
            ::close(FIn);
        if (FPiped >= 0)
            ::close(FPiped);
    }

    // Options of the program's, before "shell"; set before starting.
    void SetArguments(std::vector<std::string> Options) { FOptions = std::move(Options); }

    // Through a pseudo-terminal: its standard input, output and error. Columns 0
    // leaves it without a size, as a new pseudo-terminal is. With PipedOutput,
    // standard output is a pipe to us instead (lumivex-ide shell | tee). Extra adds to
    // the environment.
    void StartOnTerminal(const fs::path& State, unsigned short Columns = 0,
                         bool PipedOutput = false, const char* Term = "dumb",
                         const std::vector<std::string>& Extra = {}) {
        int Piped[2] = {-1, -1};
        if (PipedOutput) {
            ASSERT_EQ(::pipe2(Piped, O_CLOEXEC), 0);
        }
        int Master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(Master, 0);
        if (Columns != 0) {
            winsize Size{24, Columns, 0, 0};
            ASSERT_EQ(::ioctl(Master, TIOCSWINSZ, &Size), 0);
        }
        ASSERT_EQ(::grantpt(Master), 0);
        ASSERT_EQ(::unlockpt(Master), 0);
        char Name[128];
        ASSERT_EQ(::ptsname_r(Master, Name, sizeof Name), 0);
        auto Env = Environment(State, Term);
        Env.insert(Env.end(), Extra.begin(), Extra.end());
        auto Args = Arguments();
        auto EnvP = Pointers(Env);
        auto ArgP = Pointers(Args);
        pid_t Pid = ::fork();
        ASSERT_GE(Pid, 0);
        if (Pid == 0) {
            // Only async-signal-safe calls from here to exec.
            ::setsid();
            int Slave = ::open(Name, O_RDWR);
            if (Slave < 0)
                ::_exit(127);
            ::ioctl(Slave, TIOCSCTTY, 0);
            ::dup2(Slave, 0);
            ::dup2(Piped[1] >= 0 ? Piped[1] : Slave, 1);
            ::dup2(Slave, 2);
            if (Slave > 2)
                ::close(Slave);
            ::execve(ArgP[0], ArgP.data(), EnvP.data());
            ::_exit(127);
        }
        FPid = Pid;
        FIn = FOut = Master;
        if (PipedOutput) {
            ::close(Piped[1]);
            FPiped = Piped[0];
        }
    }

    // Through pipes: standard input from us, output and error to us, kept apart.
    void StartOnPipes(const fs::path& State) {
        int In[2], Out[2], Err[2];
        ASSERT_EQ(::pipe2(In, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(Out, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(Err, O_CLOEXEC), 0);
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_adddup2(&Actions, In[0], 0);
        posix_spawn_file_actions_adddup2(&Actions, Out[1], 1);
        posix_spawn_file_actions_adddup2(&Actions, Err[1], 2);
        auto Env = Environment(State);
        auto Args = Arguments();
        auto EnvP = Pointers(Env);
        auto ArgP = Pointers(Args);
        pid_t Pid = 0;
        int Rc = ::posix_spawn(&Pid, ArgP[0], &Actions, nullptr, ArgP.data(), EnvP.data());
        posix_spawn_file_actions_destroy(&Actions);
        ::close(In[0]);
        ::close(Out[1]);
        ::close(Err[1]);
        ASSERT_EQ(Rc, 0);
        FPid = Pid;
        FIn = In[1];
        FOut = Out[0];
        FErr = Err[0];
    }

    // The terminal's new size; the system tells the shell with SIGWINCH.
    void Resize(unsigned short Columns) {
        winsize Size{24, Columns, 0, 0};
        ASSERT_EQ(::ioctl(FOut, TIOCSWINSZ, &Size), 0);
    }

    void Write(std::string_view Text) {
        while (!Text.empty()) {
            ssize_t N = ::write(FIn, Text.data(), Text.size());
            ASSERT_GT(N, 0);
            Text.remove_prefix(static_cast<std::size_t>(N));
        }
    }
    // The same to a child that may stop reading: false once it has.
    bool TryWrite(std::string_view Text) {
        while (!Text.empty()) {
            ssize_t N = ::write(FIn, Text.data(), Text.size());
            if (N <= 0)
                return false;
            Text.remove_prefix(static_cast<std::size_t>(N));
        }
        return true;
    }
    void CloseInput() {
        ::close(FIn);
        FIn = -1;
    }

    // Reads until Needle has arrived after what earlier calls consumed; false when
    // the bound passes or the output ends first.
    bool ReadUntil(std::string_view Needle, TClock::duration Within = Bound) {
        auto Deadline = TClock::now() + Within;
        for (;;) {
            if (auto At = FSeen.find(Needle, FConsumed); At != std::string::npos) {
                FConsumed = At + Needle.size();
                return true;
            }
            if (!ReadSome(FOut, FSeen, Deadline))
                return false;
        }
    }
    // Everything after the last ReadUntil's match so far.
    std::string Unconsumed() const { return FSeen.substr(FConsumed); }
    const std::string& Seen() const { return FSeen; }

    // Waits, bounded, for the child to end; reads what is left meanwhile. The exit
    // status, or -1 when it had to be killed.
    int Wait() {
        auto Deadline = TClock::now() + Bound;
        while (ReadSome(FOut, FSeen, Deadline)) {
        }
        if (FErr >= 0)
            while (ReadSome(FErr, FErrText, Deadline)) {
            }
        if (FPiped >= 0)
            while (ReadSome(FPiped, FPipedText, Deadline)) {
            }
        // The child's process descriptor becomes readable when it ends.
        int Status = 0;
        int PidFd = static_cast<int>(::syscall(SYS_pidfd_open, FPid, 0));
        if (PidFd >= 0) {
            auto Left =
                std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now());
            pollfd P{PidFd, POLLIN, 0};
            ::poll(&P, 1, static_cast<int>(std::max<long long>(Left.count(), 0)));
            ::close(PidFd);
        }
        if (::waitpid(FPid, &Status, PidFd >= 0 ? WNOHANG : 0) != FPid) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
            FPid = -1;
            return -1;
        }
        FPid = -1;
        return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    }
    const std::string& ErrText() const { return FErrText; }
    // What went to standard output when it was a pipe, read by Wait.
    const std::string& PipedText() const { return FPipedText; }

private:
    std::vector<std::string> Arguments() const {
        std::vector<std::string> R = {LUMIVEX_IDE_PROGRAM, "--package-dir", LUMIVEX_PACKAGE_DIR};
        R.insert(R.end(), FOptions.begin(), FOptions.end());
        R.push_back("shell");
        return R;
    }

    // One read that the deadline bounds; false at the end of the output or the bound.
    static bool ReadSome(int Fd, std::string& Into, TClock::time_point Deadline) {
        auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now());
        if (Left.count() <= 0)
            return false;
        pollfd P{Fd, POLLIN, 0};
        if (::poll(&P, 1, static_cast<int>(Left.count())) <= 0)
            return false;
        char Buffer[4096];
        ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
        // A pseudo-terminal's master reads EIO once the child has closed its side.
        if (N <= 0)
            return false;
        Into.append(Buffer, static_cast<std::size_t>(N));
        return true;
    }

    std::vector<std::string> FOptions;
    pid_t FPid = -1;
    int FIn = -1;
    int FOut = -1;
    int FErr = -1;
    int FPiped = -1;
    std::string FSeen;
    std::string FPipedText;
    std::size_t FConsumed = 0;
    std::string FErrText;
};

constexpr std::string_view Prompt = "lumivex> ";

std::string ReadFile(const fs::path& Path) {
    std::ifstream In(Path);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

} // namespace

// ---- At a terminal ----------------------------------------------------------------

// With readline or without it: a build without it reads the terminal's plain lines.
TEST(ShellOnTerminal, EachLineRunsAsTypedAndErrorsDoNotEndTheSession) {
    TStateDir State;
    TShellChild Shell;
    ASSERT_NO_FATAL_FAILURE(Shell.StartOnTerminal(State.Path()));
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("watch Greeting = 'Hi'\r");
    // Autoshow draws the watch list that changed, then the next prompt.
    ASSERT_TRUE(Shell.ReadUntil("'Hi'")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("focus Nope\r");
    ASSERT_TRUE(Shell.ReadUntil("shell:2: there is no watch \"Nope\"")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("expect loaded\r");
    ASSERT_TRUE(Shell.ReadUntil("shell:3: expected loaded, got not loaded")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("frobnicate\r");
    ASSERT_TRUE(Shell.ReadUntil("shell:4: unknown command 'frobnicate'")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("help expect window\r");
    ASSERT_TRUE(Shell.ReadUntil("expect window EXPR visible|hidden|absent")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("\x04");
    EXPECT_EQ(Shell.Wait(), 0) << Shell.Seen();
}

// The lines of the last box in Text whose top line starts with Top, without the
// terminal's carriage returns.
std::vector<std::string> LastBox(const std::string& Text, const std::string& Top) {
    std::vector<std::string> Lines;
    std::istringstream In(Text);
    for (std::string L; std::getline(In, L);) {
        std::erase(L, '\r');
        if (L.starts_with(Top))
            Lines.clear();
        Lines.push_back(L);
    }
    auto End = std::find_if(Lines.begin(), Lines.end(),
                            [](const std::string& L) { return L.starts_with("└"); });
    return End == Lines.end() ? std::vector<std::string>{}
                              : std::vector<std::string>(Lines.begin(), End + 1);
}

std::size_t WidestLine(const std::vector<std::string>& Lines) {
    std::size_t R = 0;
    for (const auto& L : Lines)
        R = std::max(R, TextWidth(L));
    return R;
}

TEST(ShellOnTerminal, PicturesAreAsWideAsTheTerminalAfterEveryResize) {
    TStateDir State;
    TShellChild Shell;
    ASSERT_NO_FATAL_FAILURE(Shell.StartOnTerminal(State.Path(), 50));
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("watch Long = '" + std::string(100, 'x') + "'\r");
    ASSERT_TRUE(Shell.ReadUntil("┘")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    auto Box = LastBox(Shell.Seen(), "┌─ Watch List");
    ASSERT_FALSE(Box.empty()) << Shell.Seen();
    EXPECT_EQ(WidestLine(Box), 50u) << Shell.Seen();
    EXPECT_NE(Box[3].find("x… │"), std::string::npos) << Box[3];

    Shell.Resize(72);
    Shell.Write("show watches\r");
    ASSERT_TRUE(Shell.ReadUntil("┘")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Box = LastBox(Shell.Seen(), "┌─ Watch List");
    ASSERT_FALSE(Box.empty()) << Shell.Seen();
    EXPECT_EQ(WidestLine(Box), 72u) << Shell.Seen();
    Shell.Write("\x04");
    EXPECT_EQ(Shell.Wait(), 0) << Shell.Seen();
}

TEST(ShellOnTerminal, ColumnsChosenOnTheCommandLineStayPut) {
    TStateDir State;
    TShellChild Shell;
    Shell.SetArguments({"--columns", "40"});
    ASSERT_NO_FATAL_FAILURE(Shell.StartOnTerminal(State.Path(), 100));
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("watch Long = '" + std::string(100, 'x') + "'\r");
    ASSERT_TRUE(Shell.ReadUntil("┘")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    EXPECT_EQ(WidestLine(LastBox(Shell.Seen(), "┌─ Watch List")), 40u) << Shell.Seen();
    Shell.Resize(60);
    Shell.Write("show watches\r");
    ASSERT_TRUE(Shell.ReadUntil("┘")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    EXPECT_EQ(WidestLine(LastBox(Shell.Seen(), "┌─ Watch List")), 40u) << Shell.Seen();
    Shell.Write("\x04");
    EXPECT_EQ(Shell.Wait(), 0) << Shell.Seen();
}

TEST(ShellOnTerminal, CompletesCommandsExpressionsAndCaptions) {
    if (!HasLineEditing())
        GTEST_SKIP() << "built without GNU readline";
    TStateDir State;
    TShellChild Shell;
    ASSERT_NO_FATAL_FAILURE(Shell.StartOnTerminal(State.Path()));
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    for (const char* Line : {"load Lumivex110\r", "watch Greeting = 'Hi'\r", "desktop project\r",
                             "eval\r", "expression Greeting\r"}) {
        Shell.Write(Line);
        ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    }
    // A command word, then a watch expression: the focus mark shows it took.
    Shell.Write("foc\t");
    ASSERT_TRUE(Shell.ReadUntil("focus ")) << Shell.Seen();
    Shell.Write("Gr\t\r");
    ASSERT_TRUE(Shell.ReadUntil("▸ Greeting")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    // A modifier caption, read without its access key.
    Shell.Write("modifier Unq\t\r");
    ASSERT_TRUE(Shell.ReadUntil("Expression: Greeting,U")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    // A menu caption: picked, so nothing is reported.
    Shell.Write("menu Show Mul\t\r");
    ASSERT_TRUE(Shell.ReadUntil("Show Multiline String")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("expect window Greeting = Hi\\r\\n\r");
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    // Ctrl-C drops a half-typed line and the session goes on.
    Shell.Write("frobnicate\x03");
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("expect watches Greeting\r");
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("\x04");
    EXPECT_EQ(Shell.Wait(), 0);
    // Nothing reported: no "shell:LINE:" after the banner.
    EXPECT_EQ(Shell.Seen().find("shell:", Shell.Seen().find("Ctrl-D")), std::string::npos)
        << Shell.Seen();
}

// A program that runs without end: its output appears while it runs, and Ctrl-C pauses
// it. gdb is the scripted one, whose program stops only once SIGINT has ended it.
TEST(ShellOnTerminal, ShowsTheProgramsOutputAsItComesAndCtrlCPausesIt) {
    TStateDir State;
    fs::path Program = State.Path() / "forever.gdb";
    std::ofstream(Program)
        << ScriptedStartUp << ScriptedNoRtlStops
        << "> -exec-run\ninferior\n"
           "< =thread-group-started,id=\"i1\",pid=\"{PID}\"\n< {T}^running\n"
           "tty running on\nawait-signal INT\n"
           "< *stopped,reason=\"signal-received\",signal-name=\"SIGINT\","
           "signal-meaning=\"Interrupt\",frame={file=\"Forever.pas\",line=\"9\"}\n";
    TShellChild Shell;
    ASSERT_NO_FATAL_FAILURE(Shell.StartOnTerminal(
        State.Path(), 0, false, "dumb", {std::string("LUMIVEX_GDB=") + LUMIVEX_SCRIPTED_GDB}));
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("debug " + Program.string() + "\r");
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("run\r");
    // Before the program stops: it stops only for Ctrl-C, pressed after this.
    ASSERT_TRUE(Shell.ReadUntil("  | running on")) << Shell.Seen();
    Shell.Write("\x03");
    ASSERT_TRUE(Shell.ReadUntil("  stopped at Forever.pas:9")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("expect stopped = paused\r");
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    // At the prompt, Ctrl-C is the line's again.
    Shell.Write("frobnicate\x03");
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("\x04");
    EXPECT_EQ(Shell.Wait(), 0) << Shell.Seen();
    EXPECT_EQ(Shell.Seen().find("shell:", Shell.Seen().find("Ctrl-D")), std::string::npos)
        << Shell.Seen();
}

TEST(ShellOnTerminal, KeepsItsHistoryInTheStateFolder) {
    if (!HasLineEditing())
        GTEST_SKIP() << "built without GNU readline";
    TStateDir State;
    {
        TShellChild Shell;
        ASSERT_NO_FATAL_FAILURE(Shell.StartOnTerminal(State.Path()));
        ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
        for (const char* Line : {"watch Kept = 7\r", "autoshow off\r", "show watches\r"}) {
            Shell.Write(Line);
            ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
        }
        Shell.Write("\x04");
        EXPECT_EQ(Shell.Wait(), 0);
    }
    EXPECT_EQ(ReadFile(State.History()), "watch Kept = 7\nautoshow off\nshow watches\n");
    // A new session recalls them: three lines back is the watch, which autoshow then
    // draws; two back from there, "show watches".
    TShellChild Again;
    ASSERT_NO_FATAL_FAILURE(Again.StartOnTerminal(State.Path()));
    ASSERT_TRUE(Again.ReadUntil(Prompt)) << Again.Seen();
    Again.Write("\x10\x10\x10\r");
    ASSERT_TRUE(Again.ReadUntil("watch Kept = 7")) << Again.Seen();
    ASSERT_TRUE(Again.ReadUntil("│   Kept")) << Again.Seen();
    ASSERT_TRUE(Again.ReadUntil(Prompt)) << Again.Seen();
    Again.Write("\x10\x10\r");
    ASSERT_TRUE(Again.ReadUntil("show watches")) << Again.Seen();
    ASSERT_TRUE(Again.ReadUntil("│   Kept")) << Again.Seen();
    ASSERT_TRUE(Again.ReadUntil(Prompt)) << Again.Seen();
    Again.Write("\x04");
    EXPECT_EQ(Again.Wait(), 0);
    EXPECT_EQ(ReadFile(State.History()),
              "watch Kept = 7\nautoshow off\nshow watches\nwatch Kept = 7\nshow watches\n");
}

// The plug-in rewrites a ",U" result 100 ms after the evaluation. At a terminal the
// emulated clock follows the wall clock while the user thinks, so the rewrite comes by
// itself and autoshow draws it, above the prompt, with no "wait".
TEST(ShellOnTerminal, TimersFireWhileTheUserThinks) {
    TStateDir State;
    TShellChild Shell;
    ASSERT_NO_FATAL_FAILURE(Shell.StartOnTerminal(State.Path()));
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    for (const char* Line : {"load Lumivex110\r", "watch Greeting = 'Hello'#$D#$A'World'\r",
                             "eval\r", "expression Greeting\r", "modifier Unquote\r"}) {
        Shell.Write(Line);
        ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    }
    Shell.Write("evaluate\r");
    ASSERT_TRUE(Shell.ReadUntil("│   'Hello'#$D#$A'World'")) << "the result as evaluated";
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    // Bounded, but nothing is typed meanwhile: the timer alone brings it.
    ASSERT_TRUE(Shell.ReadUntil("│   Hello")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil("│   World")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << "the prompt drawn again below it";
    Shell.Write("expect result = Hello\\r\\nWorld\\r\\n\r");
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("\x04");
    EXPECT_EQ(Shell.Wait(), 0);
    // Nothing reported: no "shell:LINE:" after the banner.
    EXPECT_EQ(Shell.Seen().find("shell:", Shell.Seen().find("Ctrl-D")), std::string::npos)
        << Shell.Seen();
}

// What a user meets at first: one line saying what a command did, the debugger's
// aliases, a hint for a slip of the keys, help by prefix, one picture per "show",
// captions as the menu shows them, and completion of modules, locales, expressions
// and file names.
TEST(ShellOnTerminal, SaysWhatItDidAndMeetsTheUsersHabits) {
    if (!HasLineEditing())
        GTEST_SKIP() << "built without GNU readline";
    TStateDir State;
    std::ofstream(State.Path() / "Program.pas") << "begin end.\n";
    TShellChild Shell;
    ASSERT_NO_FATAL_FAILURE(Shell.StartOnTerminal(State.Path()));
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    // The first picture of a session, drawn once: "show" draws it, autoshow not again.
    Shell.Write("show watches\r");
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    std::string First = Shell.Seen();
    std::size_t Boxes = 0;
    for (std::size_t At = First.find("┌─ Watch List"); At != std::string::npos;
         At = First.find("┌─ Watch List", At + 1))
        ++Boxes;
    EXPECT_EQ(Boxes, 1u) << First;
    // The package folder's modules complete after "load".
    Shell.Write("load Lumivex11\t\r");
    ASSERT_TRUE(Shell.ReadUntil("loaded ")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil("Lumivex110.so (Tarrowby Debug Visualizer for Delphi 2007)\r\n"))
        << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("desktop project\r");
    ASSERT_TRUE(Shell.ReadUntil(
        "a project's desktop has loaded: file notification 5 went to every notifier"))
        << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("locale de\t\r");
    ASSERT_TRUE(Shell.ReadUntil("locale de-DE")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("sho watches\r");
    ASSERT_TRUE(Shell.ReadUntil("shell:5: unknown command 'sho': did you mean 'show'?"))
        << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("help exp\r");
    ASSERT_TRUE(Shell.ReadUntil("  expression TEXT ")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil("  expect modifiers LIST ")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("help\r");
    ASSERT_TRUE(Shell.ReadUntil("Debugging a real program:\r\n")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil("  n  ")) << "an alias, in help";
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    // An alias is a row of its own, with what it needs.
    Shell.Write("n\r");
    ASSERT_TRUE(Shell.ReadUntil("shell:8: there is no program being debugged")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("show menu\r");
    ASSERT_TRUE(Shell.ReadUntil("Copy Watch Value ")) << "drawn without its & mark";
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    // A script may list the captions as drawn or as the IDE holds them.
    Shell.Write("expect menu Edit Watch... | &Add Watch... | Delete Watch | Copy Watch Value | "
                "Show as TDateTime | Show Multiline String | Copy Watch &Name | Stay on Top | "
                "Dockable\r");
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    // The watches complete after "expression", as after "focus".
    Shell.Write("watch Greeting = 'Hi'\r");
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("eval\r");
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("expression Gre\t\r");
    ASSERT_TRUE(Shell.ReadUntil("Expression: Greeting")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("unload\r");
    ASSERT_TRUE(Shell.ReadUntil("Lumivex110.so: its finalization ran")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    // File names after "debug"; the line is dropped, as nothing is to be debugged here.
    Shell.Write("debug " + (State.Path() / "Prog").string() + "\t");
    ASSERT_TRUE(Shell.ReadUntil("Program.pas ")) << Shell.Seen();
    Shell.Write("\x03");
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("\x04");
    EXPECT_EQ(Shell.Wait(), 0);
    EXPECT_EQ(Shell.Seen().find("&Edit"), std::string::npos) << Shell.Seen();
    EXPECT_EQ(Shell.Seen().find("shell:10"), std::string::npos) << "the expect held";
}

// With standard output piped (lumivex-ide shell | tee log), the prompt and readline's
// escapes (an xterm's bracketed paste) stay on the terminal and the pipe gets the
// pictures alone. Control characters typed into a line come back escaped, so that a
// message cannot retitle the terminal.
TEST(ShellOnTerminal, KeepsItsPromptOutOfAPipedOutput) {
    TStateDir State;
    TShellChild Shell;
    ASSERT_NO_FATAL_FAILURE(Shell.StartOnTerminal(State.Path(), 0, true, "xterm"));
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("watch Greeting = 'Hi'\r");
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    // Ctrl-V takes the next key as it is: an escape, then a bell.
    Shell.Write("\x16\x1b]0;owned\x16\x07\r");
    ASSERT_TRUE(Shell.ReadUntil("shell:2: unknown command '\\u001B]0;owned\\u0007'"))
        << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil(Prompt)) << Shell.Seen();
    Shell.Write("\x04");
    EXPECT_EQ(Shell.Wait(), 0);
    EXPECT_EQ(Shell.Seen().find("\x1b]0;owned"), std::string::npos) << Shell.Seen();
    EXPECT_NE(Shell.PipedText().find("'Hi'"), std::string::npos) << Shell.PipedText();
    EXPECT_TRUE(Shell.PipedText().starts_with("┌─ Watch List")) << Shell.PipedText();
    EXPECT_EQ(Shell.PipedText().find(Prompt), std::string::npos) << Shell.PipedText();
    EXPECT_EQ(Shell.PipedText().find('\x1b'), std::string::npos) << Shell.PipedText();
}

// ---- Through a pipe ---------------------------------------------------------------

TEST(ShellOnPipe, AnswersEachLineBeforeTheNextIsWritten) {
    TStateDir State;
    TShellChild Shell;
    ASSERT_NO_FATAL_FAILURE(Shell.StartOnPipes(State.Path()));
    Shell.Write("watch Greeting = 'Hi'\n");
    Shell.Write("show watches\n");
    ASSERT_TRUE(Shell.ReadUntil("'Hi'")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil("┘\n")) << Shell.Seen();
    Shell.Write("value Greeting = 'Bye'\n");
    Shell.Write("show watches\n");
    ASSERT_TRUE(Shell.ReadUntil("'Bye'")) << Shell.Seen();
    ASSERT_TRUE(Shell.ReadUntil("┘\n")) << Shell.Seen();
    Shell.CloseInput();
    EXPECT_EQ(Shell.Wait(), 0);
    // No prompt and no drawing of its own: only what was asked for.
    EXPECT_TRUE(Shell.Seen().starts_with("┌─ Watch List")) << Shell.Seen();
    EXPECT_EQ(Shell.Seen().find(Prompt), std::string::npos);
    EXPECT_EQ(Shell.ErrText(), "");
}

// Through a pipe the clock moves only with "wait": a script's timing is exact however
// long the lines take to arrive. (The pause is the wall-clock time that must change
// nothing.)
TEST(ShellOnPipe, KeepsTheEmulatedClock) {
    TStateDir State;
    TShellChild Shell;
    ASSERT_NO_FATAL_FAILURE(Shell.StartOnPipes(State.Path()));
    Shell.Write("load Lumivex110\nwatch Greeting = 'Hello'#$D#$A'World'\neval\n"
                "expression Greeting,U\nevaluate\nshow eval\n");
    ASSERT_TRUE(Shell.ReadUntil("┘\n")) << Shell.Seen();
    EXPECT_FALSE(Shell.ReadUntil("never", std::chrono::milliseconds(300)));
    Shell.Write("expect result = 'Hello'#$D#$A'World'\nwait 100\n"
                "expect result = Hello\\r\\nWorld\\r\\n\n");
    Shell.CloseInput();
    EXPECT_EQ(Shell.Wait(), 0) << Shell.ErrText();
    EXPECT_EQ(Shell.ErrText(), "");
}

// A line over 64 MiB ends the session as an unusable line, named by its number; the
// reader does not hold it.
TEST(ShellOnPipe, RefusesALineOver64MiB) {
    ::signal(SIGPIPE, SIG_IGN); // the shell stops reading mid-line
    TStateDir State;
    TShellChild Shell;
    ASSERT_NO_FATAL_FAILURE(Shell.StartOnPipes(State.Path()));
    Shell.Write("watch A = 1\n");
    std::string Long((std::size_t{64} << 20) + 1, 'x');
    Shell.TryWrite(Long);
    Shell.TryWrite("\nexpect watches A\n");
    Shell.CloseInput();
    EXPECT_EQ(Shell.Wait(), 2);
    EXPECT_EQ(Shell.ErrText(), "<stdin>:2: the line is longer than 64 MiB\n");
}

namespace {

struct TPipeCase {
    const char* Name;
    const char* Input;
    int Status;
    const char* Err;
    const char* Out;
};

void PrintTo(const TPipeCase& C, std::ostream* Os) {
    *Os << C.Name;
}

class ShellStatuses : public testing::TestWithParam<TPipeCase> {};

} // namespace

TEST_P(ShellStatuses, AsAScenarioRunsThem) {
    const auto& P = GetParam();
    TStateDir State;
    TShellChild Shell;
    ASSERT_NO_FATAL_FAILURE(Shell.StartOnPipes(State.Path()));
    Shell.Write(P.Input);
    Shell.CloseInput();
    EXPECT_EQ(Shell.Wait(), P.Status);
    EXPECT_EQ(Shell.ErrText(), P.Err);
    EXPECT_EQ(Shell.Seen(), P.Out);
    // A session through a pipe keeps no history.
    EXPECT_FALSE(fs::exists(State.History()));
}

INSTANTIATE_TEST_SUITE_P(
    Shell, ShellStatuses,
    testing::Values(TPipeCase{"AllHeld", "watch A = 1\nexpect watches A\n", 0, "", ""},
                    TPipeCase{"NothingToActOnGoesOn", "focus Nope\nexpect windows 0\n", 0,
                              "<stdin>:1: there is no watch \"Nope\"\n", ""},
                    TPipeCase{"FirstFailedExpectEnds", "expect loaded\nhelp\n", 1,
                              "<stdin>:1: expected loaded, got not loaded\n", ""},
                    TPipeCase{"UnusableLineEnds", "watch A = 1\nfrobnicate\nhelp\n", 2,
                              "<stdin>:2: unknown command 'frobnicate'\n", ""},
                    TPipeCase{"QuitEnds", "quit\nexpect loaded\n", 0, "", ""},
                    TPipeCase{"ByteOrderMark", "\xEF\xBB\xBFquit\n", 0, "", ""},
                    TPipeCase{"LastLineWithoutNewline", "watch A = 1\nexpect watches B", 1,
                              "<stdin>:2: expected watches \"B\", got \"A\"\n", ""}),
    [](const auto& I) { return std::string(I.param.Name); });

// ---- Completion, without a terminal ---------------------------------------------

namespace {

struct TCompletionCase {
    const char* Name;
    const char* Line;
    std::vector<std::string> Expected;
};

void PrintTo(const TCompletionCase& C, std::ostream* Os) {
    *Os << C.Line;
}

class Completing : public testing::TestWithParam<TCompletionCase> {};

} // namespace

TEST_P(Completing, OffersWhatTheLineMayBecome) {
    const auto& P = GetParam();
    std::ostringstream Out, Err;
    TRunOptions Options;
    Options.PackageDir = LUMIVEX_PACKAGE_DIR;
    TRunner Runner(Options, Out, Err);
    Runner.Begin("t.ide");
    for (const char* Line : {"load Lumivex110", "watch Greeting = 'Hi'", "watch Great = 1",
                             "watch Started = 2", "desktop project", "eval"}) {
        TCommand C = ParseLine("t.ide", 1, Line);
        Runner.Step(C);
    }
    EXPECT_EQ(Completions(Runner, P.Line), P.Expected);
    Runner.End();
    EXPECT_EQ(Err.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Shell, Completing,
    testing::Values(
        TCompletionCase{"FirstWord", "clo", {"close"}},
        TCompletionCase{"SecondWord", "close w", {"close watches", "close window"}},
        TCompletionCase{"Expressions", "focus Gre", {"focus Greeting", "focus Great"}},
        TCompletionCase{"ExpressionsAndKeyword",
                        "focus ",
                        {"focus Greeting", "focus Great", "focus Started", "focus none"}},
        TCompletionCase{"Keywords", "show w", {"show watches", "show windows"}},
        TCompletionCase{"MenuCaptionsWithoutAccessKeys",
                        "menu Show ",
                        {"menu Show as TDateTime", "menu Show Multiline String"}},
        TCompletionCase{"ModifierCaptions",
                        "modifier D",
                        {"modifier Decimal", "modifier Dump", "modifier Date Time"}},
        TCompletionCase{"ToolButtons", "button M", {"button Modify", "button Modifiers"}},
        TCompletionCase{"HelpTakesCommands",
                        "help expect w",
                        {"help expect watches", "help expect window", "help expect windows"}},
        TCompletionCase{
            "PackageFolderModules", "load Lumivex1", {"load Lumivex100", "load Lumivex110"}},
        TCompletionCase{"Locales", "locale en", {"locale en-US", "locale en-GB"}},
        TCompletionCase{"ExpressionTakesWatches",
                        "expression Gre",
                        {"expression Greeting", "expression Great"}},
        TCompletionCase{"NoFileAmongTheArguments", "debug Program.pas ar", {}},
        TCompletionCase{"Nothing", "walk", {}}),
    [](const auto& I) { return std::string(I.param.Name); });

// While a program is debugged, watch, expression and focus offer the names its source
// declares, spelled as it first writes them, whatever the case typed; focus offers the
// watches first.
TEST(CompletingIdentifiers, AreTheSourcesDeclarations) {
    auto Source = std::filesystem::path(testing::TempDir()) / "Completed.pas";
    std::ofstream(Source) << "program Completed;\n"
                             "type TVisitor = record VisitorName: string; end;\n"
                             "var\n  Greeting: string;\n  GREAT: Integer;\n  Visitor: TVisitor;\n"
                             "begin great := 1; end.\n";
    std::ostringstream Out, Err;
    TRunner Runner(TRunOptions(), Out, Err);
    Runner.Begin("t.ide");
    Runner.Step(ParseLine("t.ide", 1, "watch Greeting = 'Hi'"));
    Runner.Step(ParseLine("t.ide", 2, "watch Gr,X = 1"));
    Runner.Step(ParseLine("t.ide", 3, "eval"));
    EXPECT_EQ(Completions(Runner, "watch Gr"), std::vector<std::string>{});
    Runner.SetProgramSource(Source);
    EXPECT_EQ(Completions(Runner, "watch Gr"),
              (std::vector<std::string>{"watch GREAT", "watch Greeting"}));
    EXPECT_EQ(Completions(Runner, "watch gree"), std::vector<std::string>{"watch Greeting"});
    EXPECT_EQ(Completions(Runner, "expression Vis"),
              (std::vector<std::string>{"expression Visitor", "expression VisitorName"}));
    EXPECT_EQ(Completions(Runner, "focus Gr"),
              (std::vector<std::string>{"focus Greeting", "focus Gr,X", "focus GREAT"}));
    Runner.End();
    EXPECT_EQ(Err.str(), "");
}

// The expressions are the IDE's watches, whether or not the watch list window is open.
TEST(CompletingWatches, AreTheIdesWithTheWindowClosed) {
    std::ostringstream Out, Err;
    TRunner Runner(TRunOptions(), Out, Err);
    Runner.Begin("t.ide");
    EXPECT_EQ(Completions(Runner, "focus G"), std::vector<std::string>{}) << "no IDE yet";
    for (const char* Line : {"watch Greeting = 'Hi'", "watch Gone = 1", "delete Gone",
                             "close watches", "watch Great = 1"}) {
        TCommand C = ParseLine("t.ide", 1, Line);
        Runner.Step(C);
    }
    EXPECT_EQ(Completions(Runner, "focus G"),
              (std::vector<std::string>{"focus Greeting", "focus Great"}));
    Runner.End();
    EXPECT_EQ(Err.str(), "");
}

TEST(HistoryFile, InTheXdgStateFolder) {
    const char* OldState = std::getenv("XDG_STATE_HOME");
    const char* OldHome = std::getenv("HOME");
    std::string KeepState = OldState ? OldState : "", KeepHome = OldHome ? OldHome : "";
    ::setenv("XDG_STATE_HOME", "/s", 1);
    ::setenv("HOME", "/h", 1);
    EXPECT_EQ(DefaultHistoryFile(), fs::path("/s/lumivex/history"));
    // A relative path there is no base directory, as the XDG rules say.
    ::setenv("XDG_STATE_HOME", "rel", 1);
    EXPECT_EQ(DefaultHistoryFile(), fs::path("/h/.local/state/lumivex/history"));
    ::unsetenv("XDG_STATE_HOME");
    ::unsetenv("HOME");
    EXPECT_EQ(DefaultHistoryFile(), fs::path());
    if (OldState)
        ::setenv("XDG_STATE_HOME", KeepState.c_str(), 1);
    if (OldHome)
        ::setenv("HOME", KeepHome.c_str(), 1);
}
