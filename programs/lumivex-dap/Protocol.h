#pragma once
// The Debug Adapter Protocol's messages as this adapter reads and writes them: a
// request read once into its sequence number, command and arguments, the arguments
// read by name and kind, and the responses and events made from bodies.

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Dap {

using TJson = nlohmann::json;

// A message that is no request we can read. Seq is set when the message had one, so
// that the error can be its response.
class EBadRequest : public std::runtime_error {
public:
    EBadRequest(const std::string& What, std::optional<long long> Seq = std::nullopt,
                std::string Command = {})
        : std::runtime_error(What), Seq(Seq), Command(std::move(Command)) {}
    std::optional<long long> Seq;
    std::string Command;
};

// A request's arguments that are not what it takes: the error becomes its response.
class EArgumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An argument missing or of another kind: the message itself is malformed, which is
// also reported on standard error, as other malformed input is.
class EMalformedArgument : public EArgumentError {
public:
    using EArgumentError::EArgumentError;
};

struct TRequest {
    long long Seq = 0;
    std::string Command;
    TJson Arguments = TJson::object();
};

// Reads a message's body. Raises EBadRequest for invalid JSON, a message that is no
// request, or a request without a sequence number or command.
TRequest ReadRequest(std::string_view Body);

// The arguments of one request, read by name: a missing required one, or one of
// another kind, raises EMalformedArgument naming the request and the argument.
class TArguments {
public:
    TArguments(const TRequest& Request) : FCommand(Request.Command), FArgs(Request.Arguments) {}

    std::string String(const char* Name) const;
    std::optional<std::string> OptionalString(const char* Name) const;
    bool Bool(const char* Name, bool Default) const;
    long long Integer(const char* Name) const;
    std::optional<long long> OptionalInteger(const char* Name) const;
    std::vector<std::string> Strings(const char* Name) const; // empty when absent
    // An object argument; an empty object when absent.
    TArguments Object(const char* Name) const;
    // An array argument of objects; empty when absent.
    std::vector<TArguments> Objects(const char* Name) const;
    bool Has(const char* Name) const { return FArgs.contains(Name) && !FArgs[Name].is_null(); }

private:
    TArguments(std::string Command, TJson Args)
        : FCommand(std::move(Command)), FArgs(std::move(Args)) {}
    [[noreturn]] void Wrong(const char* Name, const char* Kind) const;
    const TJson* Find(const char* Name) const;

    std::string FCommand;
    TJson FArgs;
};

// The messages we send; Seq is filled in when they go out.
TJson Response(const TRequest& Request, TJson Body);
TJson ErrorResponse(long long RequestSeq, const std::string& Command, const std::string& Message);
TJson Event(const std::string& Name, TJson Body);

// The message as UTF-8 JSON; text that is no UTF-8 (a program's own bytes) becomes
// U+FFFD rather than an error.
std::string Serialized(const TJson& Message);

} // namespace Dap
