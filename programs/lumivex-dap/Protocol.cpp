/*
 * Turns message text into a checked request, gives handlers typed access to its arguments, and
 * builds the answers and events. Checks raise exceptions that carry what an error response needs:
 * EBadRequest the number and command as far as they were readable, EMalformedArgument a text
 * naming the request and the argument. Throughout, a JSON null argument counts as absent.
 */
#include "Protocol.h"

namespace Dap {

// The number and command are picked up leniently before the type is checked, so that the later
// errors can carry them. Text that does not parse, or is no object, yields neither.
TRequest ReadRequest(std::string_view Body) {
    TJson Message;
    try {
        Message = TJson::parse(Body);
    } catch (const TJson::exception& E) {
        // A syntax error, or a number out of range ("1e999999"), which is another kind.
        throw EBadRequest(std::string("a message that is no JSON: ") + E.what());
    }
    if (!Message.is_object())
        throw EBadRequest("a message that is no JSON object");
    // Only a JSON integer counts: with "seq": 1.5 or "1" this stays empty and the request is
    // refused below.
    std::optional<long long> Seq;
    if (auto It = Message.find("seq"); It != Message.end() && It->is_number_integer())
        Seq = It->get<long long>();
    std::string Command;
    if (auto It = Message.find("command"); It != Message.end() && It->is_string())
        Command = It->get<std::string>();
    auto Type = Message.find("type");
    if (Type == Message.end() || !Type->is_string())
        throw EBadRequest("a message without a \"type\"", Seq, Command);
    // A message of type "event" with seq 7 is refused with the 7 attached; one of type "response"
    // is refused without it, so no error response is addressed to a response.
    if (*Type != "request")
        throw EBadRequest("a message of type " + Type->dump() + ", where a request was expected",
                          Type->get<std::string>() == "response" ? std::nullopt : Seq, Command);
    if (!Seq)
        throw EBadRequest("a request without a whole-number \"seq\"", std::nullopt, Command);
    // A missing command, one that is no string and an empty one all end here.
    if (Command.empty())
        throw EBadRequest("a request without a \"command\"", Seq);
    TRequest R;
    R.Seq = *Seq;
    R.Command = std::move(Command);
    // Absent or null arguments leave the empty object that TRequest starts with, so TArguments has
    // an object to search in either case.
    if (auto It = Message.find("arguments"); It != Message.end() && !It->is_null()) {
        if (!It->is_object())
            throw EBadRequest(R.Command + ": \"arguments\" must be an object", R.Seq, R.Command);
        R.Arguments = std::move(*It);
    }
    return R;
}

// The pointer leads into FArgs and holds only as long as this object does.
const TJson* TArguments::Find(const char* Name) const {
    auto It = FArgs.find(Name);
    return It == FArgs.end() || It->is_null() ? nullptr : &*It;
}

// For a launch request this reads: launch: the argument 'program' must be a string.
void TArguments::Wrong(const char* Name, const char* Kind) const {
    throw EMalformedArgument(FCommand + ": the argument '" + Name + "' must be " + Kind);
}

// A wrong kind has already been raised by OptionalString, so an empty optional here means absent
// or null. An empty string is accepted.
std::string TArguments::String(const char* Name) const {
    auto S = OptionalString(Name);
    if (!S)
        throw EMalformedArgument(FCommand + ": the argument '" + Name + "' is missing");
    return *S;
}

std::optional<std::string> TArguments::OptionalString(const char* Name) const {
    const TJson* V = Find(Name);
    if (V == nullptr)
        return std::nullopt;
    if (!V->is_string())
        Wrong(Name, "a string");
    return V->get<std::string>();
}

// Nothing is converted: 0, 1 and "true" are refused, and the default stands in only for an absent
// or null value.
bool TArguments::Bool(const char* Name, bool Default) const {
    const TJson* V = Find(Name);
    if (V == nullptr)
        return Default;
    if (!V->is_boolean())
        Wrong(Name, "true or false");
    return V->get<bool>();
}

long long TArguments::Integer(const char* Name) const {
    auto N = OptionalInteger(Name);
    if (!N)
        throw EMalformedArgument(FCommand + ": the argument '" + Name + "' is missing");
    return *N;
}

// A number written with a fraction, even 3.0, is parsed as floating point and refused.
std::optional<long long> TArguments::OptionalInteger(const char* Name) const {
    const TJson* V = Find(Name);
    if (V == nullptr)
        return std::nullopt;
    if (!V->is_number_integer())
        Wrong(Name, "a whole number");
    return V->get<long long>();
}

// One item of another kind refuses the whole list: ["a", 1] raises rather than giving "a".
std::vector<std::string> TArguments::Strings(const char* Name) const {
    const TJson* V = Find(Name);
    std::vector<std::string> R;
    if (V == nullptr)
        return R;
    if (!V->is_array())
        Wrong(Name, "a list of strings");
    for (const auto& Item : *V) {
        if (!Item.is_string())
            Wrong(Name, "a list of strings");
        R.push_back(Item.get<std::string>());
    }
    return R;
}

// The nested arguments are a copy that keeps the request's command, so errors raised from them
// still name the request.
TArguments TArguments::Object(const char* Name) const {
    const TJson* V = Find(Name);
    if (V == nullptr)
        return TArguments(FCommand, TJson::object());
    if (!V->is_object())
        Wrong(Name, "an object");
    return TArguments(FCommand, *V);
}

std::vector<TArguments> TArguments::Objects(const char* Name) const {
    const TJson* V = Find(Name);
    std::vector<TArguments> R;
    if (V == nullptr)
        return R;
    if (!V->is_array())
        Wrong(Name, "a list of objects");
    for (const auto& Item : *V) {
        // A null item is refused as well; absence is allowed for the list, not for its items.
        if (!Item.is_object())
            Wrong(Name, "a list of objects");
        R.push_back(TArguments(FCommand, Item));
    }
    return R;
}

// A null Body leaves the "body" key out, while an empty object is sent as one.
TJson Response(const TRequest& Request, TJson Body) {
    TJson R = {{"type", "response"},
               {"request_seq", Request.Seq},
               {"success", true},
               {"command", Request.Command}};
    if (!Body.is_null())
        R["body"] = std::move(Body);
    return R;
}

// Takes the number and command rather than a TRequest, so that a message that never became a
// request can be answered from its EBadRequest.
TJson ErrorResponse(long long RequestSeq, const std::string& Command, const std::string& Message) {
    return {{"type", "response"},
            {"request_seq", RequestSeq},
            {"success", false},
            {"command", Command},
            {"message", Message},
            {"body", {{"error", {{"id", 1}, {"format", Message}, {"showUser", true}}}}}};
}

TJson Event(const std::string& Name, TJson Body) {
    TJson E = {{"type", "event"}, {"event", Name}};
    if (!Body.is_null())
        E["body"] = std::move(Body);
    return E;
}

std::string Serialized(const TJson& Message) {
    return Message.dump(-1, ' ', false, TJson::error_handler_t::replace);
}

} // namespace Dap
