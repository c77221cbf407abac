// The build cache with real Free Pascal and gdb: a second start without the compiler
// (which counts its builds), a rebuild for every input that changed, the compiler's
// environment and configuration among them, builds that are not kept, damaged entries
// ignored, two writers at once (threads, and two lumivex-ide processes), and the size
// bound.
#include <Debugger/BuildCache.h>
#include <Debugger/ChildProcess.h>
#include <Debugger/DebugSession.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Debugger;
namespace fs = std::filesystem;

namespace {

const std::string Compiler = LUMIVEX_COUNTING_COMPILER;

// As if written a while ago: a build that read a file written just before it is not
// kept (the file may have changed while it was read).
void WriteFile(const fs::path& Path, const std::string& Text) {
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Text;
    fs::last_write_time(Path, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

// The configuration the compiler reads by default, found by a build of its own: a
// test's configuration includes it and adds its own lines.
const fs::path& SystemConfiguration() {
    static const fs::path Found = [] {
        TBuildFolder Folder;
        WriteFile(Folder.Path() / "Empty.pas", "program Empty;\nbegin\nend.\n");
        TBuildInputs Inputs;
        BuildPascalProgram(Folder.Path() / "Empty.pas", Folder.Path(), LUMIVEX_FPC,
                           std::chrono::seconds(60), &Inputs);
        return Inputs.Configuration.empty() ? fs::path() : Inputs.Configuration.front();
    }();
    return Found;
}

void WriteConfiguration(const fs::path& Path, const std::string& Lines) {
    fs::create_directories(Path.parent_path());
    WriteFile(Path, "#INCLUDE " + SystemConfiguration().string() + "\n" + Lines);
}

// An environment variable set for a test and given back after it.
class TScopedVariable {
public:
    explicit TScopedVariable(const char* Name) : FName(Name) {
        if (const char* Old = std::getenv(Name))
            FOld = Old;
    }
    TScopedVariable(const char* Name, const std::optional<std::string>& Value)
        : TScopedVariable(Name) {
        Set(Value);
    }
    ~TScopedVariable() { Set(FOld); }
    TScopedVariable(const TScopedVariable&) = delete;
    TScopedVariable& operator=(const TScopedVariable&) = delete;
    void Set(const std::optional<std::string>& Value) const {
        if (Value)
            ::setenv(FName.c_str(), Value->c_str(), 1);
        else
            ::unsetenv(FName.c_str());
    }

private:
    std::string FName;
    std::optional<std::string> FOld;
};

std::uintmax_t FolderSize(const fs::path& Folder) {
    std::uintmax_t N = 0;
    for (const auto& F : fs::directory_iterator(Folder))
        N += F.file_size();
    return N;
}

// The inputs live under In: the sources, a home folder, a working folder and a
// configuration folder, each the compiler's for the test alone.
class BuildCache : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(SystemConfiguration().empty()) << "the compiler reads no configuration";
        ::setenv("LUMIVEX_COMPILER_LOG", (Scratch.Path() / "log").c_str(), 1);
        fs::create_directories(Src / "inc");
        fs::create_directories(In / "home");
        fs::create_directories(In / "work");
        fs::create_directories(In / "cfg");
        Home.Set((In / "home").string());
        ConfigPath.Set(std::nullopt);
        fs::current_path(In / "work");
        // FOO, which a test's configuration defines, changes the program.
        WriteFile(In / "src" / "Main.pas",
                  "program Main;\nuses Helper, ctypes;\nvar N: cint;\nbegin\n"
                  "  N := Answer;{$IFDEF FOO} N := N + 100;{$ENDIF}\n"
                  "  WriteLn(N); { STOP }\nend.\n");
        WriteFile(In / "src" / "Helper.pas",
                  "unit Helper;\ninterface\nfunction Answer: Integer;\n"
                  "implementation\n{$I inc/value.inc}\n"
                  "function Answer: Integer;\nbegin\n  Result := Value;\n"
                  "end;\nend.\n");
        WriteFile(In / "src" / "inc" / "value.inc", "const Value = 41;\n");
        Cache.Folder = Scratch.Path() / "cache";
    }
    void TearDown() override {
        ::unsetenv("LUMIVEX_COMPILER_LOG");
        fs::current_path(Before);
    }

    // A build keeps nothing that changed about its start: waits until the newest
    // change under In is older than that (a fraction of a second at most).
    void Settle() const {
        std::timespec Newest = {};
        for (const auto& F : fs::recursive_directory_iterator(In)) {
            struct stat S = {};
            if (::lstat(F.path().c_str(), &S) == 0 &&
                (S.st_ctim.tv_sec > Newest.tv_sec ||
                 (S.st_ctim.tv_sec == Newest.tv_sec && S.st_ctim.tv_nsec > Newest.tv_nsec)))
                Newest = S.st_ctim;
        }
        auto Changed = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(Newest.tv_sec) + std::chrono::nanoseconds(Newest.tv_nsec)));
        auto Until = Changed + std::chrono::milliseconds(150);
        auto Now = std::chrono::system_clock::now();
        if (Until > Now)
            std::this_thread::sleep_for(std::min<std::chrono::system_clock::duration>(
                Until - Now, std::chrono::seconds(1)));
    }

    // The compiler's builds so far (its questions not counted).
    int Builds() const {
        std::ifstream In(Scratch.Path() / "log");
        int N = 0;
        for (std::string L; std::getline(In, L);)
            ++N;
        return N;
    }
    // A build for a session of its own folder.
    TCachedBuild Build(const std::string& Source = "Main.pas") {
        fs::path Out = Scratch.Path() / ("session" + std::to_string(++Sessions));
        fs::create_directory(Out);
        Settle();
        return BuildThroughCache(Src / Source, Out, Compiler, Cache);
    }
    std::vector<fs::path> Entries() const {
        std::vector<fs::path> R;
        for (const auto& E : fs::directory_iterator(Cache.Folder))
            if (!E.path().filename().string().starts_with("lumivex-"))
                R.push_back(E.path());
        return R;
    }
    TDebugOptions Options() const {
        TDebugOptions O;
        O.Gdb.GdbPath = LUMIVEX_GDB;
        O.CompilerPath = Compiler;
        O.BuildCache = Cache;
        return O;
    }
    // A session of Main.pas stopped at its STOP line: N, and whether the cache gave it.
    std::pair<std::u16string, bool> RunToStop() {
        Settle();
        TDebugSession S(Options(), (Src / "Main.pas").string(), {});
        S.Break("6");
        EXPECT_EQ(S.Run().Line, 6);
        return {S.Evaluate(u"N"), S.ProgramFromCache()};
    }

    TBuildFolder Scratch;
    fs::path In = Scratch.Path() / "in";
    fs::path Src = In / "src";
    TBuildCacheOptions Cache;
    int Sessions = 0;
    fs::path Before = fs::current_path();
    TScopedVariable Home{"HOME"};
    TScopedVariable ConfigPath{"PPC_CONFIG_PATH"};
    TScopedVariable SearchPath{"PATH"};
    TScopedVariable Extra{"LVX_EXTRA"};
};

TEST_F(BuildCache, SecondStartWithoutTheCompiler) {
    EXPECT_EQ(RunToStop(), std::pair(std::u16string(u"41"), false));
    EXPECT_EQ(RunToStop(), std::pair(std::u16string(u"41"), true));
    EXPECT_EQ(Builds(), 1);
    ASSERT_EQ(Entries().size(), 1U);
}

// The compiler's warnings are the build's, also when the cache gives it.
TEST_F(BuildCache, WarningsKeptWithTheEntry) {
    WriteFile(Src / "Warns.pas", "program Warns;\nprocedure Show;\nvar\n  Unset: Integer;\n"
                                 "begin\n  WriteLn(Unset);\nend;\nbegin\n  Show;\nend.\n");
    TCachedBuild First = Build("Warns.pas");
    EXPECT_FALSE(First.FromCache);
    EXPECT_EQ(First.Messages,
              "Warns.pas:6: Warning: Local variable \"Unset\" does not seem to be initialized\n");
    TCachedBuild Again = Build("Warns.pas");
    EXPECT_TRUE(Again.FromCache);
    EXPECT_EQ(Again.Messages, First.Messages);
    EXPECT_EQ(Build().Messages, "");
}

// In is the folder of the sources (src), the home (home), working (work) and
// configuration (cfg) folders.
struct TChange {
    const char* Name;
    std::function<void(const fs::path& In)> Make;
    bool Rebuilt;
    const char16_t* N; // at the stop, after the change
};
void PrintTo(const TChange& C, std::ostream* Out) {
    *Out << C.Name;
}

class ChangedInput : public BuildCache, public testing::WithParamInterface<TChange> {};

TEST_P(ChangedInput, RebuiltWhenItsContentChanged) {
    Build();
    GetParam().Make(In);
    EXPECT_EQ(RunToStop(), std::pair(std::u16string(GetParam().N), !GetParam().Rebuilt));
    EXPECT_EQ(Builds(), GetParam().Rebuilt ? 2 : 1);
    // The earlier build stays for the earlier content: changed back, it is used again.
    EXPECT_EQ(Entries().size(), GetParam().Rebuilt ? 2U : 1U);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ChangedInput,
    testing::Values(
        TChange{"Source",
                [](const fs::path& In) {
                    WriteFile(In / "src" / "Main.pas",
                              "program Main;\nuses Helper, ctypes;\nvar N: cint;\nbegin\n"
                              "  N := Answer + 1;\n  WriteLn(N); { STOP }\nend.\n");
                },
                true, u"42"},
        TChange{"Unit",
                [](const fs::path& In) {
                    WriteFile(In / "src" / "Helper.pas",
                              "unit Helper;\ninterface\nfunction Answer: Integer;\n"
                              "implementation\n{$I inc/value.inc}\n"
                              "function Answer: Integer;\nbegin\n  Result := Value + 2;\n"
                              "end;\nend.\n");
                },
                true, u"43"},
        TChange{"Include",
                [](const fs::path& In) {
                    WriteFile(In / "src" / "inc" / "value.inc", "const Value = 50;\n");
                },
                true, u"50"},
        // A unit of the program's folder that now comes before the system's.
        TChange{"NewUnitShadowsASystemUnit",
                [](const fs::path& In) {
                    WriteFile(In / "src" / "ctypes.pas",
                              "unit ctypes;\ninterface\ntype cint = Int64;\n"
                              "implementation\nend.\n");
                },
                true, u"41"},
        // Its times moved, its content the same.
        TChange{"UnitTouchedOnly",
                [](const fs::path& In) {
                    fs::last_write_time(In / "src" / "Helper.pas",
                                        fs::file_time_type::clock::now() -
                                            std::chrono::minutes(30));
                },
                false, u"41"},
        // A configuration that the compiler now finds before the one it read.
        TChange{"ConfigurationInTheHomeFolder",
                [](const fs::path& In) { WriteConfiguration(In / "home" / ".fpc.cfg", "-dFOO\n"); },
                true, u"141"},
        TChange{"ConfigurationInTheWorkingFolder",
                [](const fs::path& In) { WriteConfiguration(In / "work" / "fpc.cfg", "-dFOO\n"); },
                true, u"141"},
        // The environment the compiler reads.
        TChange{"ConfigurationFolderInTheEnvironment",
                [](const fs::path& In) {
                    WriteConfiguration(In / "cfg" / "fpc.cfg", "-dFOO\n");
                    ::setenv("PPC_CONFIG_PATH", (In / "cfg").c_str(), 1);
                },
                true, u"141"},
        TChange{"ToolsSearchPath",
                [](const fs::path& In) {
                    ::setenv("PATH", ((In / "bin").string() + ":" + std::getenv("PATH")).c_str(),
                             1);
                },
                true, u"41"}),
    [](const auto& Info) { return Info.param.Name; });

// A variable that the configuration refers to ($NAME$) is part of the build: a new
// value is a new build, the old value's build stays.
TEST_F(BuildCache, VariableOfTheConfiguration) {
    WriteConfiguration(In / "home" / ".fpc.cfg", "#INCLUDE $LVX_EXTRA$\n");
    WriteFile(In / "cfg" / "bar.cfg", "-dBAR\n");
    WriteFile(In / "cfg" / "foo.cfg", "-dFOO\n");
    Extra.Set((In / "cfg" / "bar.cfg").string());
    EXPECT_EQ(RunToStop(), std::pair(std::u16string(u"41"), false));
    Extra.Set((In / "cfg" / "foo.cfg").string());
    EXPECT_EQ(RunToStop(), std::pair(std::u16string(u"141"), false));
    Extra.Set((In / "cfg" / "bar.cfg").string());
    EXPECT_EQ(RunToStop(), std::pair(std::u16string(u"41"), true));
    EXPECT_EQ(Builds(), 2);
}

// An input replaced while the compiler runs, its size and modification time those of
// the file it replaces (rsync -a, cp -p, tar x): the build read the old content, so it
// is not kept under the new one.
TEST_F(BuildCache, InputReplacedDuringTheBuildWithItsTimeKept) {
    fs::path Include = Src / "inc" / "value.inc";
    WriteFile(fs::path(Include) += ".new", "const Value = 50;\n");
    fs::last_write_time(fs::path(Include) += ".new", fs::last_write_time(Include));
    {
        TScopedVariable Replace("LUMIVEX_COMPILER_REPLACE", Include.string());
        EXPECT_EQ(RunToStop(), std::pair(std::u16string(u"41"), false));
    }
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(RunToStop(), std::pair(std::u16string(u"50"), false));
    EXPECT_EQ(RunToStop(), std::pair(std::u16string(u"50"), true));
    EXPECT_EQ(Builds(), 2);
}

// A source that inserts the build's date, time or environment is built every time.
TEST_F(BuildCache, CompileTimeTextIsNotKept) {
    WriteFile(Src / "inc" / "value.inc", "const Value = 41;\nconst Built = {$I %DATE%};\n");
    EXPECT_FALSE(Build().FromCache);
    EXPECT_FALSE(Build().FromCache);
    EXPECT_EQ(Builds(), 2);
    EXPECT_TRUE(Entries().empty());
}

struct TDamage {
    const char* Name;
    std::function<void(const fs::path& Entry)> Make;
};
void PrintTo(const TDamage& D, std::ostream* Out) {
    *Out << D.Name;
}

class DamagedEntry : public BuildCache, public testing::WithParamInterface<TDamage> {};

// A damaged entry is never used: it is taken away and the program built again, and
// that build is kept in its place.
TEST_P(DamagedEntry, IsRebuilt) {
    Build();
    ASSERT_EQ(Entries().size(), 1U);
    GetParam().Make(Entries().front());
    EXPECT_EQ(RunToStop(), std::pair(std::u16string(u"41"), false));
    EXPECT_EQ(Builds(), 2);
    EXPECT_EQ(Entries().size(), 1U);
    EXPECT_TRUE(Build().FromCache);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DamagedEntry,
    testing::Values(
        TDamage{"ProgramCutShort",
                [](const fs::path& E) {
                    fs::resize_file(E / "program", fs::file_size(E / "program") / 2);
                }},
        TDamage{"ProgramAltered",
                [](const fs::path& E) {
                    std::fstream F(E / "program", std::ios::in | std::ios::out | std::ios::binary);
                    F.seekp(static_cast<std::streamoff>(fs::file_size(E / "program") / 2));
                    F.put('\x5a');
                }},
        TDamage{"ProgramMissing", [](const fs::path& E) { fs::remove(E / "program"); }},
        TDamage{"ManifestCutShort",
                [](const fs::path& E) {
                    fs::resize_file(E / "manifest", fs::file_size(E / "manifest") / 2);
                }},
        TDamage{"MessagesMissing", [](const fs::path& E) { fs::remove(E / "messages"); }},
        TDamage{"ManifestOfAnotherFormat",
                [](const fs::path& E) { WriteFile(E / "manifest", "ccache 4\n"); }}),
    [](const auto& Info) { return Info.param.Name; });

// A writer that died leaves its private folder, which no reader takes for an entry;
// once it is old, the next writer removes it.
TEST_F(BuildCache, LeftoversOfAWriterThatDied) {
    fs::create_directories(Cache.Folder / "lumivex-debug-Old123");
    fs::create_directories(Cache.Folder / "lumivex-debug-New123");
    WriteFile(Cache.Folder / "lumivex-debug-Old123" / "program", "half");
    fs::last_write_time(Cache.Folder / "lumivex-debug-Old123",
                        fs::file_time_type::clock::now() - std::chrono::hours(2));
    EXPECT_FALSE(Build().FromCache);
    EXPECT_FALSE(fs::exists(Cache.Folder / "lumivex-debug-Old123"));
    EXPECT_TRUE(fs::exists(Cache.Folder / "lumivex-debug-New123")); // may be writing still
    EXPECT_TRUE(Build().FromCache);
}

// Two IDEs building the same program at once: both get a whole program, one entry is kept.
TEST_F(BuildCache, TwoWritersAtOnce) {
    TCachedBuild A, B;
    std::thread Other([&] { B = Build("Main.pas"); });
    A = Build("Main.pas");
    Other.join();
    for (const auto& Built : {A, B}) {
        EXPECT_FALSE(Built.FromCache);
        EXPECT_GT(fs::file_size(Built.Program), 0U);
    }
    EXPECT_EQ(fs::file_size(A.Program), fs::file_size(B.Program));
    EXPECT_EQ(Entries().size(), 1U);
    EXPECT_TRUE(Build().FromCache);
    EXPECT_EQ(Builds(), 2);
}

// Two IDEs building the same program at once, as two processes: each runs the whole
// program, one entry is kept, and a third start needs no compiler.
TEST_F(BuildCache, TwoProcessesAtOnce) {
    WriteFile(In / "debug.ide", "ide 2007\ndebug " + (Src / "Main.pas").string() +
                                    "\nbreak 6\nrun\nwatch N\nexpect cell N = 41\nstop\n");
    TScopedVariable Fpc("LUMIVEX_FPC", Compiler);
    TScopedVariable Gdb("LUMIVEX_GDB", std::string(LUMIVEX_GDB));
    TScopedVariable Xdg("XDG_CACHE_HOME", (Scratch.Path() / "xdg").string());
    Settle();
    auto Run = [&] {
        return std::make_unique<TChildProcess>(
            std::vector<std::string>{LUMIVEX_IDE, "run", (In / "debug.ide").string()}, true);
    };
    auto Finish = [](TChildProcess& Ide) {
        std::string Out, Ignored;
        auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        Ide.ReadAll(Out, Ignored, Deadline);
        EXPECT_TRUE(Ide.WaitExit(Deadline)) << Out;
        EXPECT_EQ(Ide.ExitStatus(), 0) << Out;
    };
    {
        auto A = Run(), B = Run();
        Finish(*A);
        Finish(*B);
    }
    // The second may have found the first's entry already.
    EXPECT_GE(Builds(), 1);
    EXPECT_LE(Builds(), 2);
    int Made = Builds();
    Cache.Folder = Scratch.Path() / "xdg" / "lumivex" / "builds";
    EXPECT_EQ(Entries().size(), 1U);
    auto C = Run();
    Finish(*C);
    EXPECT_EQ(Builds(), Made);
}

// Within the bound the least recently used entry goes first; the newest stays even
// when it alone is over the bound.
TEST_F(BuildCache, SizeBound) {
    for (const char* Name : {"A.pas", "B.pas", "C.pas"})
        fs::copy_file(Src / "Main.pas", Src / Name);
    for (const char* Name : {"A.pas", "B.pas", "C.pas"})
        fs::last_write_time(Src / Name, fs::file_time_type::clock::now() - std::chrono::hours(1));
    Build("A.pas");
    std::uintmax_t One = FolderSize(Entries().front());
    Cache.Limit = One * 5 / 2;
    Build("B.pas");
    EXPECT_TRUE(Build("A.pas").FromCache); // A is now the more recently used
    Build("C.pas");
    EXPECT_EQ(Entries().size(), 2U);
    EXPECT_TRUE(Build("A.pas").FromCache);
    EXPECT_TRUE(Build("C.pas").FromCache);
    EXPECT_FALSE(Build("B.pas").FromCache);
    Cache.Limit = 1;
    Build("Main.pas");
    EXPECT_EQ(Entries().size(), 1U);
    EXPECT_TRUE(Build("Main.pas").FromCache);
}

// Without a cache folder to be had, the build is made as without a cache.
TEST_F(BuildCache, NoFolderNoCache) {
    Cache.Folder = "/dev/null/builds";
    EXPECT_FALSE(Build().FromCache);
    EXPECT_FALSE(Build().FromCache);
    EXPECT_EQ(Builds(), 2);
}

// A program that does not compile is reported as without a cache, and nothing is kept.
TEST_F(BuildCache, CompileErrorKeepsNothing) {
    WriteFile(In / "src" / "Helper.pas", "unit Helper;\ninterface\nimplementation\nend.\n");
    try {
        RunToStop();
        FAIL() << "no error";
    } catch (const ECompileError& E) {
        EXPECT_NE(std::string(E.what()).find("Main.pas:5: Error: Identifier not found \"Answer\""),
                  std::string::npos)
            << E.what();
    }
    EXPECT_TRUE(Entries().empty());
}

} // namespace
