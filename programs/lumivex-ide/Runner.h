#pragma once
// Runs scenario commands against an emulated IDE, as a user would act on its
// windows, through the host's objects only.

#include "Scenario.h"

#include <Ide/EmulatedIde.h>

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <stdexcept>

namespace Scenario {

// An expect that did not hold: "FILE:LINE: expected ..., got ...". A command that
// the IDE's state does not allow (no such watch, no dialog to type into) is reported
// and the run goes on, as the IDE goes on after a refused action.
class ECheckFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TRunOptions {
    // Where deliverable names (Lumivex110) are found.
    std::filesystem::path PackageDir;
    // Writes comments and commands to the output as they run, as the demo does.
    bool Echo = false;
};

class TRunner {
public:
    TRunner(TRunOptions Options, std::ostream& Out, std::ostream& Err);
    TRunner(const TRunner&) = delete;
    TRunner& operator=(const TRunner&) = delete;

    // Runs a script from a fresh start (no IDE yet, en-US settings) and shuts its IDE
    // down at the end. Raises ECheckFailed at the first expect that does not hold.
    void Run(const TScript& Script);
    // How many commands so far could not be done (reported on the error stream).
    int ErrorCount() const { return FErrorCount; }

private:
    // Lets the message loop run until idle; what an event handler raises there is
    // reported like a command's error.
    void ProcessMessages(int Line);
    void Execute(const TCommand& C);
    [[noreturn]] void Fail(const std::string& What) const;
    void Expect(bool Held, const std::string& Expected, const std::string& Got) const;

    // The current IDE; a script that starts without "ide" gets a 2007 one.
    Ide::TEmulatedIde& CurrentIde();
    void StartIde(Ide::TIdeVersion Version);
    Ide::TWatchWindow& Watches();
    Ide::TEvalDialog& Dialog();
    Vcl::TCustomForm& IdeForm(std::u16string_view Which);

    TRunOptions FOptions;
    std::ostream& FOut;
    std::ostream& FErr;
    const TScript* FScript = nullptr;
    const TCommand* FCommand = nullptr;
    std::unique_ptr<Ide::TEmulatedIde> FIde;
    // The watches outlive the watch window, as the IDE's do: a window opened again
    // lists them.
    std::vector<std::u16string> FWatches;
    int FErrorCount = 0;
};

} // namespace Scenario
