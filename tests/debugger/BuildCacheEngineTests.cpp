// The build cache with real Free Pascal and gdb: a second start without the compiler
// (which counts its builds), a rebuild for every input that changed, damaged entries
// ignored, two writers at once, and the size bound.
#include <Debugger/BuildCache.h>
#include <Debugger/DebugSession.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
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

std::uintmax_t FolderSize(const fs::path& Folder) {
    std::uintmax_t N = 0;
    for (const auto& F : fs::directory_iterator(Folder))
        N += F.file_size();
    return N;
}

class BuildCache : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("LUMIVEX_COMPILER_LOG", (Scratch.Path() / "log").c_str(), 1);
        fs::create_directories(Src / "inc");
        WriteFile(Src / "Main.pas", "program Main;\nuses Helper, ctypes;\nvar N: cint;\nbegin\n"
                                    "  N := Answer;\n  WriteLn(N); { STOP }\nend.\n");
        WriteFile(Src / "Helper.pas", "unit Helper;\ninterface\nfunction Answer: Integer;\n"
                                      "implementation\n{$I inc/value.inc}\n"
                                      "function Answer: Integer;\nbegin\n  Result := Value;\n"
                                      "end;\nend.\n");
        WriteFile(Src / "inc" / "value.inc", "const Value = 41;\n");
        Cache.Folder = Scratch.Path() / "cache";
    }
    void TearDown() override { ::unsetenv("LUMIVEX_COMPILER_LOG"); }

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
        TDebugSession S(Options(), (Src / "Main.pas").string(), {});
        S.Break("6");
        EXPECT_EQ(S.Run().Line, 6);
        return {S.Evaluate(u"N"), S.ProgramFromCache()};
    }

    TBuildFolder Scratch;
    fs::path Src = Scratch.Path() / "src";
    TBuildCacheOptions Cache;
    int Sessions = 0;
};

TEST_F(BuildCache, SecondStartWithoutTheCompiler) {
    EXPECT_EQ(RunToStop(), std::pair(std::u16string(u"41"), false));
    EXPECT_EQ(RunToStop(), std::pair(std::u16string(u"41"), true));
    EXPECT_EQ(Builds(), 1);
    ASSERT_EQ(Entries().size(), 1U);
}

struct TChange {
    const char* Name;
    std::function<void(const fs::path& Src)> Make;
    bool Rebuilt;
    const char16_t* N; // at the stop, after the change
};
void PrintTo(const TChange& C, std::ostream* Out) {
    *Out << C.Name;
}

class ChangedInput : public BuildCache, public testing::WithParamInterface<TChange> {};

TEST_P(ChangedInput, RebuiltWhenItsContentChanged) {
    Build();
    GetParam().Make(Src);
    EXPECT_EQ(RunToStop(), std::pair(std::u16string(GetParam().N), !GetParam().Rebuilt));
    EXPECT_EQ(Builds(), GetParam().Rebuilt ? 2 : 1);
    // The earlier build stays for the earlier content: changed back, it is used again.
    EXPECT_EQ(Entries().size(), GetParam().Rebuilt ? 2U : 1U);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ChangedInput,
    testing::Values(
        TChange{"Source",
                [](const fs::path& Src) {
                    WriteFile(Src / "Main.pas",
                              "program Main;\nuses Helper, ctypes;\nvar N: cint;\nbegin\n"
                              "  N := Answer + 1;\n  WriteLn(N); { STOP }\nend.\n");
                },
                true, u"42"},
        TChange{"Unit",
                [](const fs::path& Src) {
                    WriteFile(Src / "Helper.pas",
                              "unit Helper;\ninterface\nfunction Answer: Integer;\n"
                              "implementation\n{$I inc/value.inc}\n"
                              "function Answer: Integer;\nbegin\n  Result := Value + 2;\n"
                              "end;\nend.\n");
                },
                true, u"43"},
        TChange{"Include",
                [](const fs::path& Src) {
                    WriteFile(Src / "inc" / "value.inc", "const Value = 50;\n");
                },
                true, u"50"},
        // A unit of the program's folder that now comes before the system's.
        TChange{"NewUnitShadowsASystemUnit",
                [](const fs::path& Src) {
                    WriteFile(Src / "ctypes.pas", "unit ctypes;\ninterface\ntype cint = Int64;\n"
                                                  "implementation\nend.\n");
                },
                true, u"41"},
        // Its times moved, its content the same.
        TChange{"UnitTouchedOnly",
                [](const fs::path& Src) {
                    fs::last_write_time(Src / "Helper.pas", fs::file_time_type::clock::now() -
                                                                std::chrono::minutes(30));
                },
                false, u"41"}),
    [](const auto& Info) { return Info.param.Name; });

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
    testing::Values(TDamage{"ProgramCutShort",
                            [](const fs::path& E) {
                                fs::resize_file(E / "program", fs::file_size(E / "program") / 2);
                            }},
                    TDamage{"ProgramAltered",
                            [](const fs::path& E) {
                                std::fstream F(E / "program",
                                               std::ios::in | std::ios::out | std::ios::binary);
                                F.seekp(
                                    static_cast<std::streamoff>(fs::file_size(E / "program") / 2));
                                F.put('\x5a');
                            }},
                    TDamage{"ProgramMissing", [](const fs::path& E) { fs::remove(E / "program"); }},
                    TDamage{"ManifestCutShort",
                            [](const fs::path& E) {
                                fs::resize_file(E / "manifest", fs::file_size(E / "manifest") / 2);
                            }},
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
    WriteFile(Src / "Helper.pas", "unit Helper;\ninterface\nimplementation\nend.\n");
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
