/*
 * Keeps watches in the order they were added, under ids that only increase. The list is therefore
 * always sorted by id, which the binary search in Delete relies on.
 */
#include <Ide/WatchList.h>

#include <algorithm>

namespace Ide {

TWatchList::TWatchId TWatchList::Add(const std::u16string& Expression) {
    TWatchId Id = FNextId++;
    FWatches.push_back(TWatch{Id, Expression});
    return Id;
}

bool TWatchList::Delete(TWatchId Id) {
    auto It = std::lower_bound(FWatches.begin(), FWatches.end(), Id,
                               [](const TWatch& W, TWatchId I) { return W.Id < I; });
    // The search stops at the first id not below the one asked for: with ids 1 and 3, asking for 2
    // lands on 3.
    if (It == FWatches.end() || It->Id != Id)
        return false;
    FWatches.erase(It);
    return true;
}

const TWatchList::TWatch* TWatchList::Find(std::u16string_view Expression) const {
    auto It = std::find_if(FWatches.begin(), FWatches.end(),
                           [&](const TWatch& W) { return W.Expression == Expression; });
    // Points into the vector, so adding or deleting a watch can invalidate it.
    return It == FWatches.end() ? nullptr : &*It;
}

std::vector<std::u16string> TWatchList::Expressions() const {
    std::vector<std::u16string> R;
    R.reserve(FWatches.size());
    for (const auto& W : FWatches)
        R.push_back(W.Expression);
    return R;
}

} // namespace Ide
