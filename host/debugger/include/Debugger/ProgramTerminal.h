#pragma once
// The debugged program's terminal: a pseudo-terminal of ours, whose slave gdb gives the
// program as its standard input, output and error, as a console would. The slave reads
// lines (canonical mode, so that ^D ends the input) but neither echoes them nor turns
// the program's line ends into CR LF, so the master reads the program's own bytes and
// nothing else. The master is read without blocking, whenever the session waits for
// gdb, so that the output arrives while the program runs; the last lines are kept.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Debugger {

class TProgramTerminal {
public:
    // The longest line the terminal takes as input: a longer one would be cut there.
    static constexpr std::size_t MaxInputLine = 4095;

    // Raises EDebuggerError when no pseudo-terminal can be had. Output keeps the last
    // KeptLines lines of the output, and at most KeptBytes bytes of it.
    TProgramTerminal(std::size_t KeptLines, std::size_t KeptBytes);
    ~TProgramTerminal();
    TProgramTerminal(const TProgramTerminal&) = delete;
    TProgramTerminal& operator=(const TProgramTerminal&) = delete;

    // The slave's name, for -inferior-tty-set.
    const std::string& Name() const { return FName; }
    // The master, to poll for the program's output.
    int Fd() const { return FMaster; }

    // Takes what the program has written; true when there was something. The kernel
    // hands the program's writes to the master later than they were made, and a read
    // waits for that: after a stop, one call has everything written before it.
    bool Drain();
    // Called on the thread that drains, whenever new output has come.
    void OnOutput(std::function<void()> Handler) { FOnOutput = std::move(Handler); }
    // What the program wrote since the last call (of what is still kept).
    std::string Take();
    // All that is kept of what the program wrote: its last lines.
    std::string Output();

    // Types Text and a line end (EDebuggerError when the input is closed, a line is
    // longer than MaxInputLine, or the terminal takes no more because the program has
    // not read what it was given).
    void Type(std::string_view Text);
    // Ends the input as ^D at the start of a line does: the program reads its end.
    void CloseInput();
    bool InputClosed() const { return FInputClosed; }
    // The program ended: what it did not read is no input of the next run's, whose
    // input is open again.
    void ProgramEnded();

private:
    // Drain without the handler.
    bool Read();
    void Write(std::string_view Bytes);
    void Keep(std::string_view Bytes);
    // Where the last KeptLines lines begin in FKept.
    std::size_t KeptStart() const;

    int FMaster = -1;
    int FSlave = -1; // held open, so that the master sees no hang-up between runs
    std::string FName;
    std::size_t FKeptLines;
    std::size_t FKeptBytes;
    std::string FKept;           // the output kept, from byte FKeptFrom of all it wrote
    std::uint64_t FKeptFrom = 0; // how many bytes were dropped before it
    std::size_t FKeptEnds = 0;   // line ends in FKept
    std::uint64_t FTaken = 0;    // how much of the output Take has given
    bool FInputClosed = false;
    std::function<void()> FOnOutput;
};

} // namespace Debugger

#pragma GCC visibility pop
