#pragma once
// The IDE services object with its notifier list.

#include <Ide/IdeVersions.h>
#include <ToolsApi/ToolsAPI.h>

#include <map>
#include <string>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Ide {

class TIdeServices : public Rtl::TInterfacedObject, public virtual ToolsApi::IOTAServices {
public:
    explicit TIdeServices(TIdeVersion Version) : FVersion(Version) {}

    int AddNotifier(ToolsApi::IOTAIDENotifier* Notifier) override;
    void RemoveNotifier(int Index) override;

    // Calls FileNotification of every registered notifier, in index order.
    void NotifyFile(ToolsApi::TOTAFileNotification Code, const std::u16string& FileName);

    int NotifierCount() const { return static_cast<int>(FNotifiers.size()); }
    // The notifier registered under Index, or null; the services keep their reference,
    // so it lives until RemoveNotifier.
    ToolsApi::IOTAIDENotifier* Notifier(int Index) const;
    // Every call a package made into the services, for tests of what a package does.
    int AddNotifierCalls() const { return FAddNotifierCalls; }
    int RemoveNotifierCalls() const { return FRemoveNotifierCalls; }

protected:
    // Each version answers its own identifier and those of the versions before it.
    bool GetInterface(const Rtl::TGUID& IID, void** Obj) override;

private:
    TIdeVersion FVersion;
    std::map<int, Rtl::TInterfacePtr<ToolsApi::IOTAIDENotifier>> FNotifiers;
    int FNextIndex = 0;
    int FAddNotifierCalls = 0;
    int FRemoveNotifierCalls = 0;
};

} // namespace Ide

#pragma GCC visibility pop
