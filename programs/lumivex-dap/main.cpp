// lumivex-dap: the emulated IDE as a Debug Adapter Protocol server. Requests come on
// standard input, responses and events go to standard output, both framed by
// Content-Length headers; an editor starts it and speaks to it there.

#include "Adapter.h"
#include "Framing.h"

#include <AnswerBound.h>
#include <Debugger/DebugSession.h>
#include <Debugger/WriteAll.h>
#include <EndOnSignals.h>
#include <PrivateFolder.h>
#include <ProgramInfo.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <getopt.h>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

constexpr const char* Usage = R"(Usage: lumivex-dap [OPTIONS]
       lumivex-dap --help | --version

Speaks the Debug Adapter Protocol on standard input and output, so that an editor
(VS Code, Neovim's nvim-dap, Emacs' dap-mode) debugs Free Pascal programs through
an emulated Delphi IDE with the real Lumivex package module loaded: values in the
IDE's notation, the watch list's "Show as TDateTime" and "Show Multiline String",
and the Evaluate/Modify dialog's modifiers. A launch request names the program (an
Object Pascal source, built by Free Pascal, or an executable); gdb runs it.

Options:
  --log FILE         write every message in and out to FILE
  --package-dir DIR  where the package modules are found (default: the private
                     folder of the host libraries, lib/lumivex)
  -h, --help         show this help and exit
  -V, --version      show the version and exit

Input that is no message is reported on standard error and skipped. Exit status: 0
when the client disconnects or closes the input, 1 when the output cannot be
written, 2 for bad usage.
)";

int UsageError(const std::string& What) {
    std::cerr << "lumivex-dap: " << What << "\n" << Programs::UsageHint("lumivex-dap");
    return ExitUsage;
}

// gdb and Free Pascal as found on PATH, unless the environment names others; gdb's
// answers awaited LUMIVEX_ANSWER_BOUND ms (std::invalid_argument when that is no bound).
Debugger::TDebugOptions DebugOptions() {
    Debugger::TDebugOptions O;
    if (auto Bound = Programs::AnswerBoundFromEnvironment(std::getenv("LUMIVEX_ANSWER_BOUND")))
        O.Gdb.AnswerBound = *Bound;
    if (const char* Gdb = std::getenv("LUMIVEX_GDB"); Gdb != nullptr && *Gdb != '\0')
        O.Gdb.GdbPath = Gdb;
    if (const char* Fpc = std::getenv("LUMIVEX_FPC"); Fpc != nullptr && *Fpc != '\0')
        O.CompilerPath = Fpc;
    return O;
}

// What the client sends, framed by a thread that reads standard input, for the main
// thread to take: its eventfd reads while frames, or the end, wait.
class TInbox {
public:
    TInbox()
        : FWake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
          FStop(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~TInbox() {
        Stop();
        ::close(FWake);
        ::close(FStop);
    }
    TInbox(const TInbox&) = delete;
    TInbox& operator=(const TInbox&) = delete;

    int Fd() const { return FWake; }
    void Start() {
        FThread = std::thread([this] { ReadInput(); });
    }
    // Ends the reader, which may wait for input that never comes.
    void Stop() {
        if (!FThread.joinable())
            return;
        std::uint64_t One = 1;
        [[maybe_unused]] auto N = ::write(FStop, &One, sizeof One);
        FThread.join();
    }
    // Waits until something has come.
    void Wait() {
        pollfd P = {FWake, POLLIN, 0};
        while (::poll(&P, 1, -1) < 0 && errno == EINTR) {
        }
    }
    // The next frame; none when none waits, Ended then telling whether the input has
    // ended.
    std::optional<Dap::TFrame> Next(bool& Ended) {
        std::uint64_t Count = 0;
        [[maybe_unused]] auto N = ::read(FWake, &Count, sizeof Count);
        std::lock_guard Lock(FMutex);
        // What is left, and the end, keep the descriptor readable.
        if (FFrames.size() > 1 || FEnded)
            Wake();
        Ended = FEnded && FFrames.empty();
        if (FFrames.empty())
            return std::nullopt;
        Dap::TFrame F = std::move(FFrames.front());
        FFrames.pop_front();
        return F;
    }

private:
    void Wake() {
        std::uint64_t One = 1;
        [[maybe_unused]] auto N = ::write(FWake, &One, sizeof One);
    }
    void Put(std::optional<Dap::TFrame> F, bool End) {
        std::lock_guard Lock(FMutex);
        if (F)
            FFrames.push_back(std::move(*F));
        FEnded = FEnded || End;
        Wake();
    }
    void ReadInput() {
        Dap::TFrameReader Reader;
        char Buffer[65536];
        for (;;) {
            pollfd Fds[2] = {{STDIN_FILENO, POLLIN, 0}, {FStop, POLLIN, 0}};
            if (::poll(Fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (Fds[1].revents != 0)
                return;
            ssize_t N = ::read(STDIN_FILENO, Buffer, sizeof Buffer);
            if (N < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (N <= 0) {
                if (N < 0)
                    std::cerr << "lumivex-dap: cannot read the input: " << std::strerror(errno)
                              << "\n";
                Put(Reader.Finish(), true);
                return;
            }
            Reader.Feed(std::string_view(Buffer, static_cast<std::size_t>(N)));
            while (auto F = Reader.Next())
                Put(std::move(F), false);
        }
        Put(std::nullopt, true);
    }

    int FWake;
    int FStop;
    std::mutex FMutex;
    std::deque<Dap::TFrame> FFrames;
    bool FEnded = false;
    std::thread FThread;
};

} // namespace

int main(int argc, char** argv) {
    Dap::TAdapterOptions Options;
    Options.PackageDir = Programs::PrivateFolder();
    try {
        Options.Debug = DebugOptions();
    } catch (const std::invalid_argument& E) {
        return UsageError(E.what());
    }
    std::string LogFile;

    enum { OptLog = 256, OptPackageDir };
    static const option Long[] = {{"help", no_argument, nullptr, 'h'},
                                  {"version", no_argument, nullptr, 'V'},
                                  {"log", required_argument, nullptr, OptLog},
                                  {"package-dir", required_argument, nullptr, OptPackageDir},
                                  {nullptr, 0, nullptr, 0}};
    opterr = 0;
    for (int C; (C = ::getopt_long(argc, argv, ":hV", Long, nullptr)) != -1;) {
        switch (C) {
        case 'h':
            std::cout << Usage;
            return std::cout.flush() ? 0 : ExitFailed;
        case 'V':
            std::cout << Programs::VersionText("lumivex-dap");
            return std::cout.flush() ? 0 : ExitFailed;
        case OptLog:
            LogFile = optarg;
            break;
        case OptPackageDir:
            Options.PackageDir = optarg;
            break;
        case ':':
            return UsageError(std::string("option '") + argv[optind - 1] + "' needs a value");
        default:
            return UsageError(std::string("unknown option '") + argv[optind - 1] + "'");
        }
    }
    if (optind < argc)
        return UsageError(std::string("unexpected argument '") + argv[optind] +
                          "' (the protocol comes on standard input)");

    std::unique_ptr<std::ofstream> Log;
    if (!LogFile.empty()) {
        Log = std::make_unique<std::ofstream>(LogFile, std::ios::app);
        if (!*Log) {
            std::cerr << "lumivex-dap: cannot write the log " << LogFile << ": "
                      << std::strerror(errno) << "\n";
            return ExitFailed;
        }
    }
    Programs::EndCleanlyOnSignals();
    // A client that has gone is seen as a failed write, not as a signal.
    ::signal(SIGPIPE, SIG_IGN);

    // The protocol has standard output to itself: whatever else writes there (a
    // library, a plug-in) goes to standard error instead.
    int Protocol = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (Protocol < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::cerr << "lumivex-dap: cannot keep standard output: " << std::strerror(errno) << "\n";
        return ExitFailed;
    }

    bool WriteFailed = false;
    auto Send = [&](const Dap::TJson& Message) {
        std::string Body = Dap::Serialized(Message);
        if (Log)
            *Log << "<-- " << Body << std::endl;
        if (!WriteFailed && !Debugger::WriteAll(Protocol, Dap::FrameMessage(Body))) {
            WriteFailed = true;
            std::cerr << "lumivex-dap: cannot write to the client: " << std::strerror(errno)
                      << "\n";
        }
    };

    // The input is read by a thread of its own, so that requests are heard while the
    // program runs (a pause); the adapter takes them on this thread, between its
    // commands or from its wait for a running program.
    TInbox Inbox;
    Dap::TAdapter Adapter(Options, Send, std::cerr);
    auto Take = [&](const Dap::TFrame& F) {
        if (F.Broken()) {
            if (Log)
                *Log << "--> (skipped) " << F.Error << std::endl;
            Adapter.Broken(F.Error);
            return;
        }
        if (Log)
            *Log << "--> " << F.Body << std::endl;
        Adapter.Receive(F.Body);
    };
    bool Ended = false;
    // Everything that has come, in order, until the adapter has finished.
    auto TakeAll = [&] {
        for (;;) {
            if (Adapter.Finished() || WriteFailed)
                return;
            auto F = Inbox.Next(Ended);
            if (!F)
                break;
            Take(*F);
        }
        if (Ended && !Adapter.Finished())
            Adapter.InputEnded();
    };
    Adapter.ReadWhileRunning(Inbox.Fd(), TakeAll);
    Inbox.Start();
    while (!Adapter.Finished() && !WriteFailed) {
        Inbox.Wait();
        TakeAll();
    }
    Inbox.Stop();
    return WriteFailed ? ExitFailed : 0;
}
