#include <Rtl/Package.h>
#include <Rtl/SysUtils.h>
#include <Rtl/System.h>

#include <dlfcn.h>

#include <map>

namespace Rtl {

namespace {

// Loaded modules by their base address, for resource look-ups.
std::map<const void*, const TPackageInfoTable*>& LoadedModules() {
    static std::map<const void*, const TPackageInfoTable*> M;
    return M;
}

const void* ModuleBase(const void* Address) {
    Dl_info Info{};
    if (dladdr(Address, &Info) == 0)
        return nullptr;
    return Info.dli_fbase;
}

std::u16string U16(const std::string& S) {
    return Utf8ToUtf16(S);
}

// What is wrong with a module's package information, or null. The host reads the
// lists by their counts; a count without its entries would be read from nowhere.
const char16_t* InfoFault(const TPackageInfoTable& Info) {
    if (Info.RequiresCount != 0 && Info.Requires == nullptr)
        return u"its required packages are counted but not listed";
    for (std::size_t I = 0; I < Info.RequiresCount; ++I)
        if (Info.Requires[I] == nullptr)
            return u"a required package has no name";
    if (Info.ResourceCount != 0 && Info.Resources == nullptr)
        return u"its resources are counted but not listed";
    for (std::size_t I = 0; I < Info.ResourceCount; ++I) {
        const TPackageResource& R = Info.Resources[I];
        if (R.Name == nullptr || (R.Size != 0 && R.Data == nullptr))
            return u"a resource has no name or no data";
    }
    return nullptr;
}

} // namespace

TPackageModule::TPackageModule(const std::string& Path) : FPath(Path) {
    // Bind everything now: a module that does not link fails here, not later.
    FHandle = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (FHandle == nullptr) {
        const char* Why = dlerror();
        throw EPackageError(u"Can't load package " + U16(Path) + u": " +
                            U16(Why ? Why : "unknown error"));
    }
    auto GetInfo = reinterpret_cast<const TPackageInfoTable* (*)()>(Entry(PackageInfoEntry));
    if (GetInfo == nullptr || (FInfo = GetInfo()) == nullptr) {
        dlclose(FHandle);
        throw EPackageError(U16(Path) + u" is not a valid package: it has no package information");
    }
    if (const char16_t* Why = InfoFault(*FInfo)) {
        dlclose(FHandle);
        throw EPackageError(U16(Path) + u" is not a valid package: " + Why);
    }
    LoadedModules()[ModuleBase(reinterpret_cast<const void*>(GetInfo))] = FInfo;
}

TPackageModule::~TPackageModule() {
    // Whoever wants to hear of a failing finalization calls Finalize first.
    try {
        Finalize();
    } catch (...) {
    }
    std::erase_if(LoadedModules(), [&](const auto& E) { return E.second == FInfo; });
    dlclose(FHandle);
}

void* TPackageModule::Entry(const char* Name) const {
    return dlsym(FHandle, Name);
}

std::u16string TPackageModule::Description() const {
    return FInfo->Description ? std::u16string(FInfo->Description) : std::u16string();
}

std::vector<std::string> TPackageModule::Requires() const {
    return std::vector<std::string>(FInfo->Requires, FInfo->Requires + FInfo->RequiresCount);
}

std::string TPackageModule::VersionText() const {
    const auto* V = FInfo->Version;
    return std::to_string(V[0]) + "." + std::to_string(V[1]) + "." + std::to_string(V[2]) + "." +
           std::to_string(V[3]);
}

void TPackageModule::Initialize() {
    if (FInitialized)
        return;
    // Set first: a start-up that fails half-way is finalized as far as it got.
    FInitialized = true;
    if (auto* Init = reinterpret_cast<void (*)()>(Entry(InitializeEntry)))
        Init();
}

void TPackageModule::Register() {
    auto* Reg = reinterpret_cast<void (*)()>(Entry(RegisterEntry));
    if (Reg == nullptr)
        throw EPackageError(U16(FPath) + u" has no registration procedure");
    Reg();
}

void TPackageModule::Finalize() {
    if (!FInitialized)
        return;
    FInitialized = false;
    if (auto* Fin = reinterpret_cast<void (*)()>(Entry(FinalizeEntry)))
        Fin();
}

const TPackageResource* FindResource(const void* Address, std::string_view Name) {
    auto It = LoadedModules().find(ModuleBase(Address));
    if (It == LoadedModules().end())
        return nullptr;
    const auto* T = It->second;
    for (std::size_t I = 0; I < T->ResourceCount; ++I)
        if (SameClassName(T->Resources[I].Name, Name))
            return &T->Resources[I];
    return nullptr;
}

} // namespace Rtl
