#pragma once
// The requests the adapter answers, one row each: the command, what it needs before it
// can run, and its handler, which reads its typed arguments once and gives the
// response's body. Dispatch, the needs' checks and the error path are the adapter's.

#include "Protocol.h"

#include <span>
#include <string_view>

namespace Dap {

class TAdapter;

enum TNeeds : unsigned {
    NeedsNothing = 0,
    NeedsLaunch = 1,  // a program launched (the IDE and the session exist)
    NeedsStopped = 2, // and stopped, not running or ended
};

struct THandlerRow {
    std::string_view Command;
    unsigned Needs;
    TJson (*Run)(TAdapter& Adapter, const TArguments& Arguments);
};

std::span<const THandlerRow> Handlers();
// The row of a command, or null.
const THandlerRow* FindHandler(std::string_view Command);

} // namespace Dap
