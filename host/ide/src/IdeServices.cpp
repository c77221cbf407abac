/*
 * Answers for the services interface and keeps a map of counted notifier references, keyed by the
 * index that registration returns. File events go out through a copy of those references, so
 * registrations may change during delivery.
 */
#include <Ide/IdeServices.h>

#include <vector>

namespace Ide {

using namespace ToolsApi;

bool TIdeServices::GetInterface(const Rtl::TGUID& IID, void** Obj) {
    if (AnswersServicesIID(FVersion, IID)) {
        *Obj = static_cast<IOTAServices*>(this);
        return true;
    }
    return TInterfacedObject::GetInterface(IID, Obj);
}

int TIdeServices::AddNotifier(IOTAIDENotifier* Notifier) {
    ++FAddNotifierCalls;
    // Indexes only go up, so an old one cannot hit a notifier added later.
    int Index = FNextIndex++;
    FNotifiers.emplace(Index, Rtl::TInterfacePtr<IOTAIDENotifier>(Notifier));
    return Index;
}

void TIdeServices::RemoveNotifier(int Index) {
    ++FRemoveNotifierCalls;
    auto It = FNotifiers.find(Index);
    if (It == FNotifiers.end())
        return;
    // Our reference goes before we return: the notifier may be destroyed right here.
    auto Notifier = std::move(It->second);
    // The entry goes before the reference is released, so a destructor that calls back in finds
    // the map already without it.
    FNotifiers.erase(It);
    Notifier.Reset();
}

IOTAIDENotifier* TIdeServices::Notifier(int Index) const {
    auto It = FNotifiers.find(Index);
    return It == FNotifiers.end() ? nullptr : It->second.Get();
}

void TIdeServices::NotifyFile(TOTAFileNotification Code, const std::u16string& FileName) {
    // A notifier may remove itself (or others) while it is told.
    std::vector<Rtl::TInterfacePtr<IOTAIDENotifier>> Snapshot;
    for (auto& [Index, N] : FNotifiers)
        Snapshot.push_back(N);
    // A notifier removed during this loop stays alive through its copy and is still told.
    for (auto& N : Snapshot) {
        bool Cancel = false;
        N->FileNotification(Code, FileName, Cancel);
    }
}

} // namespace Ide
