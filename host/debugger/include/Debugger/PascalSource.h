#pragma once
// What the engine reads from the program's Object Pascal source: identifiers as the
// source spells them (gdb reports Free Pascal's in upper case) and the declared types
// of variables and fields. A scan, not a parser: comments and quoted texts are skipped,
// and what it does not understand it leaves out.

#include <map>
#include <string>
#include <string_view>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Debugger {

constexpr bool IsIdentifierStart(char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_';
}
constexpr bool IsIdentifierChar(char C) {
    return IsIdentifierStart(C) || (C >= '0' && C <= '9');
}
// An identifier's ASCII letters in upper case: Pascal's spelling-blind key.
std::string UpperCaseIdentifier(std::string_view Name);
// The same in lower case: how the evaluator's reserved words and intrinsics are known.
std::string LowerCaseIdentifier(std::string_view Name);

// The identifiers of Object Pascal source, by upper-case spelling, as first written.
std::map<std::string, std::string> SourceIdentifiers(std::string_view Source);
// The declared types of the source's variables and fields ("NAME: TYPE"), by upper-case
// name, in upper case, aliases ("TName = string") resolved. gdb's own type queries fail
// on some of Free Pascal's types, so nil strings and floats are told apart by these.
std::map<std::string, std::string> SourceDeclarations(std::string_view Source);
// The declared types of the same variables and fields as the source spells them, for
// display: "set of TColor", "array[0..2] of Integer", "TPoint3", blanks between words
// made one; an inline record, object or class by its first word.
std::map<std::string, std::string> SourceDeclaredSpellings(std::string_view Source);
// The name of a program's "program NAME;" line as written, or empty when Source has none
// (a unit, or a program without the line).
std::string ProgramName(std::string_view Source);
// The declared type of the variable or field that Expression ends in, or empty.
std::string DeclaredTypeOf(const std::map<std::string, std::string>& Declarations,
                           std::string_view Expression);

} // namespace Debugger

#pragma GCC visibility pop
