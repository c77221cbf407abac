#pragma once
// What the component-library tests share: the host fixture, and a component that
// logs what it hears.

#include <Rtl/Classes.h>
#include <Rtl/SysUtils.h>
#include <Vcl/Forms.h>
#include <Win/Windows.h>

#include <gtest/gtest.h>

#include <HostScene.h>
#include <TestText.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace HostTests {

using TLog = std::vector<std::string>;

using ::Utf8;

// The entries of Log that start with Prefix, in order.
inline TLog Only(const TLog& Log, std::string_view Prefix) {
    TLog R;
    std::copy_if(Log.begin(), Log.end(), std::back_inserter(R),
                 [&](const std::string& E) { return E.starts_with(Prefix); });
    return R;
}

// Where Entry is in Log, or -1.
inline std::ptrdiff_t IndexIn(const TLog& Log, const std::string& Entry) {
    auto It = std::find(Log.begin(), Log.end(), Entry);
    return It == Log.end() ? -1 : It - Log.begin();
}

using ::THostScene;

// A component that writes into a log what it is told: removals it hears, its own
// end, and events bound to Hit.
template <class TBase = Rtl::TComponent> class TProbe : public TBase {
public:
    TProbe(Rtl::TComponent* AOwner, std::u16string_view AName, TLog& ALog)
        : TBase(AOwner), Log(ALog) {
        this->SetName(AName);
    }
    ~TProbe() override { Log.push_back("destroy " + Utf8(this->Name())); }
    void Notification(Rtl::TComponent* AComponent, Rtl::TOperation Operation) override {
        TBase::Notification(AComponent, Operation);
        if (Operation == Rtl::TOperation::opRemove && AComponent != this)
            Log.push_back(Utf8(this->Name()) + " hears " + Utf8(AComponent->Name()));
    }
    void Hit(Rtl::TObject* Sender) {
        auto* C = dynamic_cast<Rtl::TComponent*>(Sender);
        Log.push_back(Utf8(this->Name()) + " hit by " + (C ? Utf8(C->Name()) : "?"));
    }

    TLog& Log;
};

} // namespace HostTests
