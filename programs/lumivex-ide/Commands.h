#pragma once
// The commands of lumivex-ide's scenarios and shell, one row each: the reader, the
// runner, the help and the shell's completion all read this table. A new command is
// a row and its runner in Commands.cpp.

#include "Scenario.h"

#include <span>
#include <string>
#include <string_view>

namespace LumivexIde {

class TRunner;
using Scenario::TCommand;

// What the shell offers to complete a command's argument with.
enum class TCompletion {
    None,
    Keywords,
    Commands,
    Watches,
    MenuItems,
    Modifiers,
    ToolButtons,
    Packages, // the modules of the package folder
    Locales,
    Files, // names of files and folders, from the working folder
    // the names the program's source declares; with the watches' expressions first
    Identifiers,
    WatchesAndIdentifiers,
};

// The groups of help, as the man page groups the commands.
enum class TGroup { Ide, Session, Debugging, Expects };

// What a command needs of the IDE: checked before its runner runs, each with its own
// message, so that no runner checks it again.
enum class TNeeds : unsigned {
    Nothing = 0,
    WatchList = 1, // the watch list window open
    Dialog = 2,    // the Evaluate/Modify dialog open
    Session = 4,   // a program being debugged
    Stopped = 8,   // that program stopped at a place, to be looked at
};
constexpr TNeeds operator|(TNeeds A, TNeeds B) {
    return static_cast<TNeeds>(static_cast<unsigned>(A) | static_cast<unsigned>(B));
}
constexpr bool Has(TNeeds Set, TNeeds One) {
    return (static_cast<unsigned>(Set) & static_cast<unsigned>(One)) != 0;
}

struct TCommandRow {
    using TRun = void (*)(TRunner& R, const TCommand& C);

    // A row reads as the usage it stands for: words, shape, parser, then what the
    // program does with it.
    constexpr TCommandRow(std::string_view Words, std::string_view Shape,
                          Scenario::TSyntax::TParse Parse, TRun Run, std::string_view Help,
                          TNeeds Needs = TNeeds::Nothing,
                          TCompletion Completion = TCompletion::None)
        : Syntax{Words, Shape, Parse}, Run(Run), Help(Help), Needs(Needs), Completion(Completion) {}

    // How it is written: what the scenario reader reads.
    Scenario::TSyntax Syntax;
    TRun Run;
    std::string_view Help;
    TNeeds Needs;
    TCompletion Completion;
};

// The kinds of the keyword arguments, each in the order of its row's shape.
enum class TDesktop { Project, Default };              // desktop project|default
enum class TIdeForm { Watches, Eval };                 // activate watches|eval
enum class TShowWhat { Watches, Menu, Eval, Windows }; // show watches|menu|eval|windows
enum class TWindowState { Visible, Hidden, Absent };   // expect window EXPR visible|...
enum class TSwitch { On, Off };                        // autoshow on|off

std::span<const TCommandRow> Commands();
// The row that read a command (not a blank line or a comment).
const TCommandRow& RowOf(const TCommand& C);
// The group a row is listed in.
TGroup GroupOf(const TCommandRow& Row);
// "The IDE and its windows"
std::string_view GroupHeading(TGroup Group);

// The scenario reader with this table.
TCommand ParseLine(const std::string& FileName, int Line, std::string_view Text);
Scenario::TScript ParseScript(const std::string& FileName, std::string_view Text);

// Every command's usage and help line, one a line, aligned, by group under its
// heading.
std::string CommandList();
// The rows whose words begin with Prefix ("close", "exp"), in the table's order; empty
// when none.
std::string CommandHelp(std::string_view Prefix);

} // namespace LumivexIde
