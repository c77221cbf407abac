#pragma once
// The debugging session's watches, in the order they were added. The IDE holds them
// whether or not a watch list window shows them; the window's rows follow them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Ide {

class TWatchList {
public:
    // Two watches of one expression are two watches, each with an identity of its own;
    // identities grow with each watch added and are never given again.
    using TWatchId = std::uint64_t;
    struct TWatch {
        TWatchId Id;
        std::u16string Expression;
    };

    // At the end of the list.
    TWatchId Add(const std::u16string& Expression);
    // False when there is no such watch (any more).
    bool Delete(TWatchId Id);
    // The first watch of that expression, or null; valid until the list changes.
    const TWatch* Find(std::u16string_view Expression) const;
    // In order.
    const std::vector<TWatch>& Items() const { return FWatches; }
    std::vector<std::u16string> Expressions() const;
    int Count() const { return static_cast<int>(FWatches.size()); }

private:
    std::vector<TWatch> FWatches; // by growing identity, since they are only ever appended
    TWatchId FNextId = 1;
};

} // namespace Ide

#pragma GCC visibility pop
