#include <Debugger/GdbSession.h>
#include <Debugger/ProgramTerminal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace Debugger {

namespace {

// What one Drain takes at most: a program that writes without end does not keep the
// session from gdb.
constexpr std::size_t DrainCap = std::size_t(1) << 20;
// How long the input may wait for the terminal to take it.
constexpr int InputWaitMs = 1000;
constexpr char EndOfInput = '\x04';

[[noreturn]] void Failed(const std::string& What) {
    throw EDebuggerError("the program's terminal: " + What + ": " + std::strerror(errno));
}

} // namespace

TProgramTerminal::TProgramTerminal(std::size_t KeptLines, std::size_t KeptBytes)
    : FKeptLines(std::max<std::size_t>(KeptLines, 1)),
      FKeptBytes(std::max<std::size_t>(KeptBytes, 1)) {
    FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FMaster < 0)
        Failed("no pseudo-terminal");
    char Name[128];
    if (::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0 ||
        ::ptsname_r(FMaster, Name, sizeof Name) != 0) {
        int E = errno;
        ::close(FMaster);
        errno = E;
        Failed("cannot open its slave");
    }
    FName = Name;
    // Never our controlling terminal: it is the program's.
    FSlave = ::open(Name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios T = {};
    if (FSlave < 0 || ::tcgetattr(FSlave, &T) != 0) {
        int E = errno;
        ::close(FMaster);
        if (FSlave >= 0)
            ::close(FSlave);
        errno = E;
        Failed("cannot set " + FName + " up");
    }
    // Lines, ended by a line end or ^D; every other byte reaches the program as typed:
    // no echo, no signals or flow control from the input, no erase or kill characters,
    // no CR turned into a line end; and its output as written, no CR added.
    T.c_lflag |= ICANON;
    T.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOKE | ISIG | IEXTEN);
    T.c_iflag &= ~tcflag_t(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP);
    T.c_oflag &= ~tcflag_t(ONLCR | OCRNL | ONOCR | ONLRET);
    T.c_cc[VERASE] = T.c_cc[VKILL] = T.c_cc[VEOL] = _POSIX_VDISABLE;
    T.c_cc[VEOF] = EndOfInput;
    if (::tcsetattr(FSlave, TCSANOW, &T) != 0) {
        int E = errno;
        ::close(FMaster);
        ::close(FSlave);
        errno = E;
        Failed("cannot set " + FName + " up");
    }
    ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
}

TProgramTerminal::~TProgramTerminal() {
    ::close(FSlave);
    ::close(FMaster);
}

bool TProgramTerminal::Drain() {
    bool Got = Read();
    if (Got && FOnOutput)
        FOnOutput();
    return Got;
}

bool TProgramTerminal::Read() {
    std::size_t Got = 0;
    char Buffer[65536];
    while (Got < DrainCap) {
        ssize_t N = ::read(FMaster, Buffer, sizeof Buffer);
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            break; // EAGAIN: nothing more written yet
        Keep(std::string_view(Buffer, static_cast<std::size_t>(N)));
        Got += static_cast<std::size_t>(N);
    }
    return Got > 0;
}

void TProgramTerminal::Keep(std::string_view Bytes) {
    FKept.append(Bytes);
    FKeptEnds += static_cast<std::size_t>(std::count(Bytes.begin(), Bytes.end(), '\n'));
    // Dropped now and then, not at every line: a quarter over the limits.
    if (FKeptEnds <= FKeptLines + FKeptLines / 4 && FKept.size() <= FKeptBytes + FKeptBytes / 4)
        return;
    std::size_t Start = KeptStart();
    FKeptEnds -= static_cast<std::size_t>(
        std::count(FKept.begin(), FKept.begin() + static_cast<std::ptrdiff_t>(Start), '\n'));
    FKept.erase(0, Start);
    FKeptFrom += Start;
}

std::size_t TProgramTerminal::KeptStart() const {
    std::size_t Lines = FKeptEnds + (!FKept.empty() && FKept.back() != '\n' ? 1 : 0);
    std::size_t Start = 0;
    for (std::size_t Excess = Lines > FKeptLines ? Lines - FKeptLines : 0; Excess > 0; --Excess)
        Start = FKept.find('\n', Start) + 1;
    if (FKept.size() - Start > FKeptBytes) {
        Start = FKept.size() - FKeptBytes;
        // Not in the middle of a character.
        for (int I = 0; I < 3 && Start < FKept.size() &&
                        (static_cast<unsigned char>(FKept[Start]) & 0xC0) == 0x80;
             ++I)
            ++Start;
    }
    return Start;
}

std::string TProgramTerminal::Take() {
    // Its caller is given what came: no call of the handler, which may Take.
    Read();
    std::uint64_t From = std::max(FTaken, FKeptFrom + KeptStart());
    FTaken = FKeptFrom + FKept.size();
    return FKept.substr(static_cast<std::size_t>(From - FKeptFrom));
}

std::string TProgramTerminal::Output() {
    Read();
    return FKept.substr(KeptStart());
}

void TProgramTerminal::Write(std::string_view Bytes) {
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(InputWaitMs);
    const std::size_t Size = Bytes.size();
    while (!Bytes.empty()) {
        ssize_t N = ::write(FMaster, Bytes.data(), Bytes.size());
        if (N > 0) {
            Bytes.remove_prefix(static_cast<std::size_t>(N));
            continue;
        }
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0 && errno != EAGAIN)
            Failed("cannot type the input");
        // Full: the program has not read what it was given before.
        auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
            Deadline - std::chrono::steady_clock::now());
        pollfd P = {FMaster, POLLOUT, 0};
        if (Left.count() <= 0 || ::poll(&P, 1, static_cast<int>(Left.count())) == 0)
            throw EDebuggerError(
                "the program's terminal took only " + std::to_string(Size - Bytes.size()) + " of " +
                std::to_string(Size) + " bytes of input: the program has not read its input");
    }
}

void TProgramTerminal::Type(std::string_view Text) {
    if (FInputClosed)
        throw EDebuggerError("the program's input is closed");
    for (std::size_t At = 0;;) {
        std::size_t End = std::min(Text.find('\n', At), Text.size());
        if (End - At > MaxInputLine)
            throw EDebuggerError("a line of input holds at most " + std::to_string(MaxInputLine) +
                                 " bytes, as the terminal takes it; this one has " +
                                 std::to_string(End - At));
        if (End == Text.size())
            break;
        At = End + 1;
    }
    if (Text.find(EndOfInput) != std::string_view::npos)
        throw EDebuggerError("a line of input cannot hold ^D, which ends the input ('close "
                             "input' does)");
    Write(std::string(Text) + "\n");
}

void TProgramTerminal::CloseInput() {
    if (FInputClosed)
        throw EDebuggerError("the program's input is closed already");
    Write(std::string_view(&EndOfInput, 1));
    FInputClosed = true;
}

void TProgramTerminal::ProgramEnded() {
    ::tcflush(FSlave, TCIFLUSH);
    FInputClosed = false;
}

} // namespace Debugger
