#pragma once
// Package modules: a shared object that carries its package properties, readable
// before any of its code runs, and the entry points the host calls to start, to
// register and to finish it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The platform is shared by every module that links it.
#pragma GCC visibility push(default)

namespace Rtl {

// The platform's values, so that a module's flags read as the platform's tools
// write them ($1, never-build, and $8, ignore-duplicate-units, mean nothing here).
enum TPackageFlag : std::uint32_t {
    pfDesignOnly = 0x2,
    pfRunOnly = 0x4,
};

struct TPackageResource {
    const char* Name; // upper case, as resource names are compared
    const unsigned char* Data;
    std::size_t Size;
};

// What a module exports as its package properties. Plain data, so that the host can
// read it without running anything of the module.
struct TPackageInfoTable {
    std::uint32_t Flags;
    std::uint16_t Version[4];
    const char16_t* Description;
    const char* const* Requires;
    std::size_t RequiresCount;
    const TPackageResource* Resources;
    std::size_t ResourceCount;
};

// The names of a module's entry points (extern "C", default visibility).
inline constexpr const char* PackageInfoEntry = "GetPackageInfo"; // const TPackageInfoTable* ()
inline constexpr const char* InitializeEntry = "Initialize";      // void ()
inline constexpr const char* RegisterEntry = "Register";          // void ()
inline constexpr const char* FinalizeEntry = "Finalize";          // void ()

// A loaded module. Opening it reads its properties only; the host decides whether
// to go on, then runs Initialize and Register. Destroying it runs Finalize (if
// Initialize ran) and unmaps the module.
class TPackageModule {
public:
    // Raises EPackageError naming the path when it is no loadable package.
    explicit TPackageModule(const std::string& Path);
    ~TPackageModule();
    TPackageModule(const TPackageModule&) = delete;
    TPackageModule& operator=(const TPackageModule&) = delete;

    const std::string& Path() const { return FPath; }
    const TPackageInfoTable& Info() const { return *FInfo; }
    bool DesignOnly() const { return (FInfo->Flags & pfDesignOnly) != 0; }
    bool RunOnly() const { return (FInfo->Flags & pfRunOnly) != 0; }
    // Whether the IDE may install it: only a run-only package is refused; one flagged
    // neither way serves at design and at run time alike.
    bool DesignTimeLoadable() const { return !RunOnly(); }
    std::u16string Description() const;
    std::vector<std::string> Requires() const;
    std::string VersionText() const; // "1.0.0.0"

    void Initialize();
    void Register();
    void Finalize();
    bool Initialized() const { return FInitialized; }

private:
    void* Entry(const char* Name) const;
    std::string FPath;
    void* FHandle = nullptr;
    const TPackageInfoTable* FInfo = nullptr; // lives in the module
    bool FInitialized = false;
};

// The named resource of the loaded package module that contains Address (any code
// or data address of that module); null when there is none.
const TPackageResource* FindResource(const void* Address, std::string_view Name);

} // namespace Rtl

#pragma GCC visibility pop
