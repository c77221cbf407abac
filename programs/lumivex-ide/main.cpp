// lumivex-ide: the emulated IDE as a program. Without arguments it runs the demo:
// a Delphi 2007 IDE loads Lumivex110 and shows what the plug-in does to its windows.

#include <Ide/EmulatedIde.h>
#include <Rtl/SysUtils.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* Usage = R"(usage: lumivex-ide [--package-dir DIR]
       lumivex-ide --help | --version

Runs an emulated Delphi 2007 IDE, loads the Lumivex110 package into it and shows
what the plug-in adds to the IDE's debugger windows.

options:
  --package-dir DIR  where the package modules are (default: beside the program's
                     installation, in lib/lumivex)
  --help             show this help
  --version          show the version
)";

// The modules sit in lib/lumivex beside the program's bin, in the build as installed.
fs::path DefaultPackageDir() {
    std::error_code Ec;
    fs::path Exe = fs::read_symlink("/proc/self/exe", Ec);
    if (Ec)
        return "lib/lumivex";
    return Exe.parent_path().parent_path() / LUMIVEX_LIBDIR / "lumivex";
}

std::string U8(const std::u16string& S) {
    return Rtl::Utf16ToUtf8(S);
}

void ShowMenu(const Ide::TEmulatedIde& Ide) {
    auto* Items = Ide.WatchWindow()->WatchMenu()->Items();
    std::cout << "  watch list context menu:\n";
    for (int I = 0; I < Items->Count(); ++I)
        std::cout << "    " << U8(Items->Items(I)->Caption()) << "\n";
}

int RunDemo(const fs::path& PackageDir) {
    Ide::TEmulatedIde Ide(Ide::TIdeVersion::d2007);
    fs::path Module = PackageDir / "Lumivex110.so";
    std::cout << "Delphi 2007 (emulated) starts; loading " << Module.filename().string() << "\n";
    try {
        Ide.LoadPackage(Module.string());
    } catch (const Rtl::Exception& E) {
        std::cerr << "lumivex-ide: " << E.what() << "\n";
        return 1;
    }
    const auto* P = Ide.Package();
    std::cout << "  description: " << U8(P->Description()) << "\n"
              << "  version:     " << P->VersionText() << (P->DesignOnly() ? ", design-only" : "")
              << "\n  notifiers registered with the IDE: " << Ide.Services().NotifierCount()
              << "\n";
    Ide.Debugger().SetValue(u"Greeting", u"'Hello'#$D#$A'World'");
    Ide.WatchWindow()->AddWatch(u"Greeting");
    Ide.WatchWindow()->Show();
    std::cout << "A project desktop is loaded.\n";
    Ide.LoadProjectDesktop();
    Win::ProcessMessages();
    ShowMenu(Ide);
    auto& Dialog = Ide.ShowEvalDialog();
    Win::ProcessMessages();
    std::cout << "The Evaluate/Modify dialog opens; it carries "
              << (Dialog.FindComponent(u"Lumivex_Component") ? "the plug-in's handler"
                                                             : "no plug-in handler")
              << ".\n";
    std::cout << "The package is unloaded.\n";
    Ide.UnloadPackage();
    std::cout << "  notifiers registered with the IDE: " << Ide.Services().NotifierCount() << "\n";
    ShowMenu(Ide);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    fs::path PackageDir = DefaultPackageDir();
    for (int I = 1; I < argc; ++I) {
        std::string Arg = argv[I];
        if (Arg == "--help") {
            std::cout << Usage;
            return 0;
        }
        if (Arg == "--version") {
            std::cout << "lumivex-ide " LUMIVEX_VERSION "\n";
            return 0;
        }
        if (Arg == "--package-dir" && I + 1 < argc) {
            PackageDir = argv[++I];
            continue;
        }
        std::cerr << "lumivex-ide: unknown argument '" << Arg << "'\n" << Usage;
        return 2;
    }
    return RunDemo(PackageDir);
}
