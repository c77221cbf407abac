#pragma once
// The IDE's Open Tools API, as far as a debugger plug-in uses it: the services
// object, notifier registration, and the notifier and wizard interfaces.

#include <Rtl/System.h>

#include <cstdint>
#include <string>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace ToolsApi {

using Rtl::IInterface;
using Rtl::TGUID;

enum class TOTAFileNotification : std::int32_t {
    ofnFileOpening = 0,
    ofnFileOpened = 1,
    ofnFileClosing = 2,
    ofnDefaultDesktopLoad = 3,
    ofnDefaultDesktopSave = 4,
    ofnProjectDesktopLoad = 5,
    ofnProjectDesktopSave = 6,
    ofnPackageInstalled = 7,
    ofnPackageUninstalled = 8,
    ofnActiveProjectChanged = 9,
};

enum class TWizardStateFlag : std::uint8_t { wsEnabled = 1, wsChecked = 2 };
using TWizardState = std::uint8_t; // a set of TWizardStateFlag
constexpr TWizardState WizardState(TWizardStateFlag F) {
    return static_cast<TWizardState>(F);
}

struct IOTANotifier : virtual IInterface {
    static constexpr TGUID IID = {
        0xF17A7BCF, 0xE07D, 0x11D1, {0xAB, 0x0B, 0x00, 0xC0, 0x4F, 0xB1, 0x6F, 0xB3}};
    virtual void AfterSave() = 0;
    virtual void BeforeSave() = 0;
    virtual void Destroyed() = 0;
    virtual void Modified() = 0;
};

struct IOTAProject : virtual IInterface {
    virtual std::u16string FileName() = 0;
};

struct IOTAIDENotifier : virtual IOTANotifier {
    static constexpr TGUID IID = {
        0xE052204F, 0xECE9, 0x11D1, {0xAB, 0x19, 0x00, 0xC0, 0x4F, 0xB1, 0x6F, 0xB3}};
    virtual void FileNotification(TOTAFileNotification NotifyCode, const std::u16string& FileName,
                                  bool& Cancel) = 0;
    virtual void BeforeCompile(IOTAProject* Project, bool& Cancel) = 0;
    virtual void AfterCompile(bool Succeeded) = 0;
};

struct IOTAWizard : virtual IOTANotifier {
    static constexpr TGUID IID = {
        0xB75C0CE0, 0xEEA6, 0x11D1, {0x95, 0x04, 0x00, 0x60, 0x8C, 0xCB, 0xF1, 0x53}};
    virtual std::u16string GetIDString() = 0;
    virtual std::u16string GetName() = 0;
    virtual TWizardState GetState() = 0;
    virtual void Execute() = 0;
};

// The IDE services. Its identifier differs between IDE versions; the layout is one.
struct IOTAServices : virtual IInterface {
    // Delphi 2005 and 2006.
    static constexpr TGUID IID2005 = {
        0x33B33186, 0x3CEC, 0x4624, {0x97, 0x0E, 0x41, 0x7A, 0x8F, 0xE1, 0x40, 0x89}};
    // Delphi 2007.
    static constexpr TGUID IID2007 = {
        0x17A48937, 0x2C9C, 0x4543, {0xAB, 0x6D, 0x2C, 0xF1, 0x3B, 0xAE, 0x54, 0x4B}};

    // The IDE takes a reference to the notifier and holds it until RemoveNotifier;
    // returns the notifier's index.
    virtual int AddNotifier(IOTAIDENotifier* Notifier) = 0;
    // Releases the IDE's reference before it returns.
    virtual void RemoveNotifier(int Index) = 0;
};

// Set by the IDE before it loads any package; null outside an IDE.
extern IInterface* BorlandIDEServices;

// Reference counting and the four notifier operations, all empty. Like the
// platform's class it declares no interface of its own: a descendant answers
// IOTANotifier only when its own interface table lists it.
class TNotifierObject : public Rtl::TInterfacedObject, public virtual IOTANotifier {
public:
    void AfterSave() override {}
    void BeforeSave() override {}
    void Destroyed() override {}
    void Modified() override {}
};

} // namespace ToolsApi

#pragma GCC visibility pop
