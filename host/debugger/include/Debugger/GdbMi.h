#pragma once
// gdb's machine interface (MI): one output line read into a record. Pure functions;
// a line that is not MI raises EMiSyntaxError naming where it went wrong.
//
// The output grammar, as read here (one record a line; "(gdb)" ends a batch):
//
//   output                -> ( out-of-band-record )* [ result-record ] "(gdb)" nl
//   result-record         -> [ token ] "^" result-class ( "," result )* nl
//   out-of-band-record    -> async-record | stream-record
//   async-record          -> exec-async-output | status-async-output | notify-async-output
//   exec-async-output     -> [ token ] "*" async-output nl
//   status-async-output   -> [ token ] "+" async-output nl
//   notify-async-output   -> [ token ] "=" async-output nl
//   async-output          -> async-class ( "," result )*
//   result-class          -> "done" | "running" | "connected" | "error" | "exit"
//   async-class           -> "stopped" | "running" | "thread-group-started" | ...
//   stream-record         -> console-stream-output | target-stream-output | log-stream-output
//   console-stream-output -> "~" c-string nl
//   target-stream-output  -> "@" c-string nl
//   log-stream-output     -> "&" c-string nl
//   result                -> variable "=" value
//   variable              -> string (any characters but = , { } [ ] ")
//   value                 -> const | tuple | list
//   const                 -> c-string
//   tuple                 -> "{}" | "{" result ( "," result )* "}"
//   list                  -> "[]" | "[" value ( "," value )* "]" | "[" result ( "," result )* "]"
//   token                 -> any sequence of digits
//   nl                    -> LF | CR LF
//
// Any class is taken, not only those listed: gdb adds classes between versions. A
// stream record takes no token.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Debugger {

class EMiSyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A c-string, a tuple {name=value,...} or a list [value,...] / [name=value,...].
struct TMiValue {
    enum class TKind { String, Tuple, List };
    TKind Kind = TKind::String;
    std::string Text;                                    // a String's text, unescaped
    std::vector<std::pair<std::string, TMiValue>> Items; // a list's values have no name

    // The first item named Name, or null.
    const TMiValue* Find(std::string_view Name) const;
    // The text of the string item Name; empty when there is none.
    std::string Get(std::string_view Name) const;
    friend bool operator==(const TMiValue&, const TMiValue&) = default;
};

enum class TMiRecordKind {
    Result,      // [token]^class,results
    ExecAsync,   // [token]*class,results
    StatusAsync, // [token]+class,results
    NotifyAsync, // [token]=class,results
    Console,     // ~"text"
    Target,      // @"text"
    Log,         // &"text"
    Prompt,      // (gdb)
};

struct TMiRecord {
    TMiRecordKind Kind = TMiRecordKind::Prompt;
    std::optional<unsigned long> Token;
    std::string Class;  // "done", "error", "stopped", "thread-group-started", ...
    TMiValue Results;   // a tuple of the results
    std::string Stream; // a stream record's text, unescaped

    friend bool operator==(const TMiRecord&, const TMiRecord&) = default;
};

// Reads one line (without its line end; a trailing '\r' is ignored).
TMiRecord ParseMiRecord(std::string_view Line);
// Reads a c-string at the start of Text ("..." with \n \t \r \" \\ \a \b \f \v \e, octal
// \NNN and hexadecimal \xHH escapes); Used is set to the characters it took.
std::string ParseMiCString(std::string_view Text, std::size_t& Used);
// The reverse, for commands: Text in double quotes with what needs it escaped.
std::string QuoteMiCString(std::string_view Text);

} // namespace Debugger

#pragma GCC visibility pop
