// A gdb for tests, which answers from a transcript: the gdb session's protocol is
// tested without gdb or Free Pascal (tokens, early stops, async records, answers split
// across reads, a gdb that dies mid-answer or writes without end), and a session that
// LUMIVEX_MI_LOG logged can be replayed, since the log is a transcript.
//
//   lumivex-scripted-gdb [OPTION]... TRANSCRIPT
//
// gdb's options, which the session passes, are ignored; the last argument is the
// transcript, one directive a line:
//
//   > PATTERN     the next command read must match PATTERN, in which * is any run of
//                 characters; a PATTERN that starts with a digit is matched against the
//                 command with its token, any other against the command after it
//   < LINE        LINE and a line end, to standard output
//   ! LINE        LINE and a line end, to standard error
//   # TEXT        a comment (in a log, the session's notes)
//   part TEXT     TEXT without a line end, to standard output
//   flush         what standard output has gathered goes out, in one write
//   sleep MS      flush, then sleep MS milliseconds
//   exit CODE     flush, then exit with CODE
//   die SIGNAL    flush, then be ended by SIGNAL (KILL, SEGV, ...)
//   flood LINE    LINE and a line end, written without end
//   flood-bytes   zero bytes written without end: a line that never ends
//   ignore-term   SIGTERM ignored from here on, as by a gdb that does not leave
//   inferior      a debuggee started as gdb starts one, in a session and process group
//                 of its own; it forks a child, as a program may, and both sleep
//   pid FILE      the debuggee's pid written to FILE, for a test that waits for it
//   end-inferior  the debuggee (not its child) ended and reaped, as when it exits
//   child FILE    a child that sleeps in our own process group, its pid written to FILE
//                 (what a compiler's driver leaves when its assembler hangs)
//   tty LINE      LINE and a line end written to the terminal that -inferior-tty-set
//                 named, as the program would write it
//   await-signal SIGNAL  flush, then wait (30 s at most) for the debuggee to be ended by
//                 SIGNAL (INT, ...), as gdb waits for a stop: the session paused it
//
// In the text of <, !, part and flood, {T} stands for the token of the last command
// read and {PID} for the debuggee's pid. Standard output gathers what is written until
// the next > or flush. A command that does not match, or one after the transcript's end
// (but -gdb-exit, answered ^exit), is named on standard error and ends the program with
// status 3; the end of its input ends it with status 0. Every sleeper ends within a
// minute by itself, so that a failing test leaves nothing for long.
#include <Debugger/WriteAll.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string TranscriptName;
std::string Out; // standard output, gathered until a flush
std::string Token;
std::string InferiorPid;
pid_t Inferior = 0;
std::string Terminal; // as -inferior-tty-set named it

void WriteAll(int Fd, std::string_view Text) {
    if (!Debugger::WriteAll(Fd, Text))
        std::_Exit(4); // the session has gone
}

void Flush() {
    WriteAll(1, Out);
    Out.clear();
}

[[noreturn]] void Fail(int Line, const std::string& What) {
    Flush();
    WriteAll(2,
             "scripted gdb: " + TranscriptName + ":" + std::to_string(Line) + ": " + What + "\n");
    std::exit(3);
}

std::string Expand(std::string_view Text) {
    std::string R;
    for (std::size_t I = 0; I < Text.size();) {
        if (Text.substr(I).starts_with("{T}")) {
            R += Token;
            I += 3;
        } else if (Text.substr(I).starts_with("{PID}")) {
            R += InferiorPid;
            I += 5;
        } else {
            R += Text[I++];
        }
    }
    return R;
}

bool Matches(std::string_view Pattern, std::string_view Text) {
    std::size_t P = 0, T = 0, Star = std::string_view::npos, Resume = 0;
    while (T < Text.size()) {
        if (P < Pattern.size() && Pattern[P] == '*') {
            Star = P++;
            Resume = T;
        } else if (P < Pattern.size() && Pattern[P] == Text[T]) {
            ++P;
            ++T;
        } else if (Star != std::string_view::npos) {
            P = Star + 1;
            T = ++Resume;
        } else {
            return false;
        }
    }
    while (P < Pattern.size() && Pattern[P] == '*')
        ++P;
    return P == Pattern.size();
}

// The next command from standard input, without its line end; false at its end.
bool ReadCommand(std::string& Command) {
    static std::string Pending;
    for (;;) {
        std::size_t End = Pending.find('\n');
        if (End != std::string::npos) {
            Command = Pending.substr(0, End);
            Pending.erase(0, End + 1);
            return true;
        }
        char Buffer[4096];
        ssize_t N = ::read(0, Buffer, sizeof Buffer);
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            return false;
        Pending.append(Buffer, static_cast<std::size_t>(N));
    }
}

// Reads a command; its token is kept for {T}. False at the end of the input.
bool NextCommand(std::string& Command, std::string& WithoutToken) {
    if (!ReadCommand(Command))
        return false;
    std::size_t Digits = 0;
    while (Digits < Command.size() && Command[Digits] >= '0' && Command[Digits] <= '9')
        ++Digits;
    Token = Command.substr(0, Digits);
    WithoutToken = Command.substr(Digits);
    return true;
}

[[noreturn]] void Sleeper() {
    for (int I = 0; I < 60; ++I)
        ::sleep(1);
    std::_Exit(0);
}

void QuietStandardFiles() {
    int Null = ::open("/dev/null", O_RDWR);
    for (int Fd = 0; Fd < 3; ++Fd)
        ::dup2(Null, Fd);
    if (Null > 2)
        ::close(Null);
}

void StartInferior(int Line) {
    Flush();
    int Ready[2];
    if (::pipe(Ready) != 0)
        Fail(Line, "cannot make a pipe");
    pid_t Pid = ::fork();
    if (Pid < 0)
        Fail(Line, "cannot fork");
    if (Pid == 0) {
        // As gdb starts a program: a session of its own, no pipe of ours.
        ::close(Ready[0]);
        std::signal(SIGTERM, SIG_DFL);
        ::setsid();
        QuietStandardFiles();
        pid_t Child = ::fork();
        if (Child == 0) {
            ::close(Ready[1]);
            Sleeper();
        }
        // Ready once both are in the group, so that a test finds both.
        WriteAll(Ready[1], "+");
        ::close(Ready[1]);
        Sleeper();
    }
    ::close(Ready[1]);
    char C;
    while (::read(Ready[0], &C, 1) < 0 && errno == EINTR) {
    }
    ::close(Ready[0]);
    Inferior = Pid;
    InferiorPid = std::to_string(Pid);
}

// Written whole or not at all, for a test that waits for it.
void WritePid(const std::string& File, pid_t Pid) {
    std::string Temporary = File + ".part";
    std::ofstream(Temporary) << Pid << "\n";
    std::rename(Temporary.c_str(), File.c_str());
}

void StartChild(int Line, const std::string& File) {
    Flush();
    pid_t Pid = ::fork();
    if (Pid < 0)
        Fail(Line, "cannot fork");
    if (Pid == 0) {
        QuietStandardFiles();
        Sleeper();
    }
    WritePid(File, Pid);
}

int SignalNamed(int Line, const std::string& Name) {
    for (int S = 1; S < NSIG; ++S)
        if (const char* Abbrev = ::sigabbrev_np(S); Abbrev != nullptr && Name == Abbrev)
            return S;
    Fail(Line, "no signal " + Name);
}

void AwaitSignal(int Line, int Signal) {
    if (Inferior <= 0)
        Fail(Line, "there is no inferior");
    for (int Waited = 0; Waited < 30'000; Waited += 10) {
        int Status = 0;
        pid_t W = ::waitpid(Inferior, &Status, WNOHANG);
        if (W == Inferior) {
            Inferior = 0;
            if (!WIFSIGNALED(Status) || WTERMSIG(Status) != Signal)
                Fail(Line, "the inferior ended otherwise than by the signal awaited");
            return;
        }
        ::usleep(10'000);
    }
    Fail(Line, "no signal came to the inferior");
}

[[noreturn]] void Flood(std::string_view Text) {
    Flush();
    std::string Block;
    while (Block.size() < 65536)
        Block += Text;
    for (;;)
        WriteAll(1, Block);
}

// After the transcript: gdb leaves when asked to, and nothing else is expected.
[[noreturn]] void AfterTheEnd(int Line) {
    Flush();
    std::string Command, Bare;
    while (NextCommand(Command, Bare)) {
        if (Bare == "-gdb-exit") {
            Out = Token + "^exit\n";
            Flush();
            std::exit(0);
        }
        Fail(Line, "the transcript has ended, got '" + Command + "'");
    }
    std::exit(0);
}

} // namespace

int main(int Argc, char** Argv) {
    if (Argc < 2) {
        std::fprintf(stderr, "usage: lumivex-scripted-gdb [OPTION]... TRANSCRIPT\n");
        return 2;
    }
    TranscriptName = Argv[Argc - 1];
    std::ifstream In(TranscriptName);
    if (!In) {
        std::fprintf(stderr, "scripted gdb: cannot read %s\n", TranscriptName.c_str());
        return 2;
    }
    std::vector<std::string> Lines;
    for (std::string L; std::getline(In, L);)
        Lines.push_back(L);

    int Number = 0;
    for (const std::string& L : Lines) {
        ++Number;
        std::string_view Line = L;
        std::size_t Space = Line.find(' ');
        std::string_view Word = Line.substr(0, Space);
        std::string_view Rest = Space == std::string_view::npos ? "" : Line.substr(Space + 1);
        if (Line.empty() || Word == "#") {
            continue;
        } else if (Word == ">") {
            Flush();
            std::string Command, Bare;
            if (!NextCommand(Command, Bare))
                std::exit(0);
            bool WithToken = !Rest.empty() && Rest[0] >= '0' && Rest[0] <= '9';
            if (!Matches(Rest, WithToken ? Command : Bare))
                Fail(Number, "expected '" + std::string(Rest) + "', got '" + Command + "'");
            // -inferior-tty-set "PATH": a path without quotes or escapes in it.
            if (std::string_view Set = "-inferior-tty-set \""; Bare.starts_with(Set))
                Terminal = Bare.substr(Set.size(), Bare.size() - Set.size() - 1);
        } else if (Word == "<") {
            Out += Expand(Rest) + "\n";
        } else if (Word == "!") {
            WriteAll(2, Expand(Rest) + "\n");
        } else if (Word == "part") {
            Out += Expand(Rest);
        } else if (Word == "flush") {
            Flush();
        } else if (Word == "sleep") {
            Flush();
            ::usleep(static_cast<useconds_t>(std::atoi(std::string(Rest).c_str())) * 1000);
        } else if (Word == "exit") {
            Flush();
            std::exit(std::atoi(std::string(Rest).c_str()));
        } else if (Word == "die") {
            Flush();
            int Signal = SignalNamed(Number, std::string(Rest));
            std::signal(Signal, SIG_DFL);
            ::raise(Signal);
            Sleeper();
        } else if (Word == "flood") {
            Flood(Expand(Rest) + "\n");
        } else if (Word == "flood-bytes") {
            Flood(std::string(4096, '\0'));
        } else if (Word == "ignore-term") {
            std::signal(SIGTERM, SIG_IGN);
        } else if (Word == "inferior") {
            StartInferior(Number);
        } else if (Word == "pid") {
            Flush();
            WritePid(std::string(Rest), Inferior);
        } else if (Word == "end-inferior") {
            if (Inferior <= 0)
                Fail(Number, "there is no inferior");
            ::kill(Inferior, SIGKILL);
            ::waitpid(Inferior, nullptr, 0);
            Inferior = 0;
        } else if (Word == "child") {
            StartChild(Number, std::string(Rest));
        } else if (Word == "await-signal") {
            Flush();
            AwaitSignal(Number, SignalNamed(Number, std::string(Rest)));
        } else if (Word == "tty") {
            Flush();
            int Fd = ::open(Terminal.c_str(), O_WRONLY | O_NOCTTY);
            if (Fd < 0)
                Fail(Number, "cannot open the terminal '" + Terminal + "'");
            WriteAll(Fd, Expand(Rest) + "\n");
            ::close(Fd);
        } else {
            Fail(Number, "unknown directive '" + std::string(Word) + "'");
        }
    }
    AfterTheEnd(Number);
}
