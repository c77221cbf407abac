#include <Debugger/BuildCache.h>
#include <Debugger/ChildProcess.h>
#include <Debugger/Sha256.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace Debugger {

namespace {

namespace fs = std::filesystem;
using TNanos = long long;

// A file changed this close to the build's start, or after it, may have changed while
// the compiler read it (file times are only as fine as the kernel's coarse clock): such
// a build is not kept. Its change time tells, not its modification time, which cp -p,
// rsync -a or tar x set back to the old file's.
constexpr TNanos FreshMargin = 100'000'000;
// A private folder this old belongs to a writer that died: no build takes so long.
constexpr auto AbandonedAfter = std::chrono::hours(1);
constexpr std::string_view Format = "lumivex build cache 2";
constexpr std::string_view WriterPrefix = "lumivex-debug-"; // TBuildFolder's names
constexpr std::string_view EvictedPrefix = "lumivex-evict-";
constexpr std::size_t KeyDigits = 32;

TNanos Nanos(const timespec& T) {
    return static_cast<TNanos>(T.tv_sec) * 1'000'000'000 + T.tv_nsec;
}

TNanos Now() {
    timespec T = {};
    ::clock_gettime(CLOCK_REALTIME, &T);
    return Nanos(T);
}

// What stat says of a file; equal fingerprints of a file are taken for equal content,
// its change time being older than FreshMargin before the build (any write or
// replacement since would have moved it on).
struct TFingerprint {
    std::uintmax_t Size = 0;
    TNanos Modified = 0;
    TNanos Changed = 0;
    std::uintmax_t Inode = 0;
    std::uintmax_t Device = 0;
    bool operator==(const TFingerprint&) const = default;
};

TFingerprint FingerprintOf(const struct stat& S) {
    return {static_cast<std::uintmax_t>(S.st_size), Nanos(S.st_mtim), Nanos(S.st_ctim),
            static_cast<std::uintmax_t>(S.st_ino), static_cast<std::uintmax_t>(S.st_dev)};
}

struct THashedFile {
    std::string Digest;
    TFingerprint Print;
};

// The digest of a regular file's content; none when it cannot be read or changed while
// it was read. With Text, also the content itself when it is text (holds no NUL byte),
// else Text is left empty: what was read is what was hashed.
std::optional<THashedFile> HashFile(const fs::path& Path, std::string* Text = nullptr) {
    int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return std::nullopt;
    struct stat Before = {}, After = {};
    bool Ok = ::fstat(Fd, &Before) == 0 && S_ISREG(Before.st_mode);
    TSha256 H;
    static thread_local char Buffer[1 << 16];
    while (Ok) {
        ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0) {
            Ok = N == 0;
            break;
        }
        H.Add(Buffer, static_cast<std::size_t>(N));
        if (Text != nullptr) {
            std::string_view Piece(Buffer, static_cast<std::size_t>(N));
            if (Piece.find('\0') != std::string_view::npos) {
                Text->clear();
                Text = nullptr;
            } else {
                Text->append(Piece);
            }
        }
    }
    Ok = Ok && ::fstat(Fd, &After) == 0 && FingerprintOf(Before) == FingerprintOf(After);
    ::close(Fd);
    if (!Ok)
        return std::nullopt;
    return THashedFile{H.FinishHex(), FingerprintOf(Before)};
}

// The program that starting CompilerPath runs: PATH searched as exec does.
fs::path ResolveProgram(const std::string& CompilerPath) {
    std::error_code Ec;
    if (CompilerPath.find('/') != std::string::npos)
        return fs::canonical(CompilerPath, Ec);
    const char* Path = std::getenv("PATH");
    std::string Dirs = Path != nullptr ? Path : "/bin:/usr/bin";
    for (std::size_t At = 0; At <= Dirs.size();) {
        std::size_t End = std::min(Dirs.find(':', At), Dirs.size());
        fs::path Candidate = fs::path(End == At ? "." : Dirs.substr(At, End - At)) / CompilerPath;
        if (::access(Candidate.c_str(), X_OK) == 0 && fs::is_regular_file(Candidate, Ec))
            return fs::canonical(Candidate, Ec);
        At = End + 1;
    }
    return {};
}

// The compiler's identity: the file it resolved to and what it says its version, its
// build and its target are. Empty when it cannot tell.
std::string CompilerIdentity(const std::string& CompilerPath) {
    fs::path Resolved = ResolveProgram(CompilerPath);
    if (Resolved.empty())
        return {};
    try {
        TChildProcess Compiler({CompilerPath, "-iVWTPTO"}, true);
        std::string Output, Ignored;
        auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        Compiler.ReadAll(Output, Ignored, Deadline);
        if (!Compiler.WaitExit(Deadline) || Compiler.ExitStatus() != 0 || Output.empty())
            return {};
        return Resolved.string() + "\n" + Output;
    } catch (const EChildProcessError&) {
        return {};
    }
}

std::optional<std::string> ReadWhole(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        return std::nullopt;
    std::ostringstream Text;
    Text << In.rdbuf();
    if (In.bad())
        return std::nullopt;
    return std::move(Text).str();
}

// An environment variable as "NAME=VALUE", or "NAME" alone when it is not set.
std::string VariableText(const std::string& Name) {
    const char* Value = std::getenv(Name.c_str());
    return Value != nullptr ? Name + "=" + Value : Name;
}

struct TManifest {
    struct TRead {
        TFingerprint Print;
        std::string Digest;
        fs::path Path;
    };
    std::uintmax_t ProgramSize = 0;
    std::string ProgramDigest;
    std::vector<TRead> Read;
    std::vector<fs::path> Absent;
    std::vector<std::string> Environment; // VariableText of those the configuration read

    // The inputs alone, which name the entry among those of one key.
    std::string InputsDigest() const {
        TSha256 H;
        for (const auto& R : Read)
            H.Add("read " + R.Digest + " " + R.Path.string() + "\n");
        for (const auto& A : Absent)
            H.Add("absent " + A.string() + "\n");
        for (const auto& E : Environment)
            H.Add("env " + E + "\n");
        return H.FinishHex().substr(0, KeyDigits);
    }

    std::string Text() const {
        std::ostringstream Out;
        Out << Format << "\nprogram " << ProgramSize << " " << ProgramDigest << "\n";
        for (const auto& R : Read)
            Out << "read " << R.Print.Size << " " << R.Print.Modified << " " << R.Print.Changed
                << " " << R.Print.Inode << " " << R.Print.Device << " " << R.Digest << " "
                << R.Path.string() << "\n";
        for (const auto& A : Absent)
            Out << "absent " << A.string() << "\n";
        for (const auto& E : Environment)
            Out << "env " << E << "\n";
        Out << "end\n";
        return std::move(Out).str();
    }

    // None for a text that is not a whole manifest of this format.
    static std::optional<TManifest> Parse(const std::string& Text) {
        TManifest M;
        std::istringstream In(Text);
        std::string Line;
        if (!std::getline(In, Line) || Line != Format)
            return std::nullopt;
        bool HasProgram = false;
        while (std::getline(In, Line)) {
            std::istringstream Fields(Line);
            std::string Kind;
            Fields >> Kind;
            // A path or a variable is the rest of the line after one blank: it may hold
            // blanks.
            auto Rest = [&](std::string& Into) {
                return Fields.get() == ' ' && std::getline(Fields, Into) && !Into.empty();
            };
            auto RestPath = [&](fs::path& Into) {
                std::string P;
                if (!Rest(P) || P[0] != '/')
                    return false;
                Into = P;
                return true;
            };
            if (Kind == "program") {
                HasProgram = static_cast<bool>(Fields >> M.ProgramSize >> M.ProgramDigest);
            } else if (Kind == "read") {
                TRead R;
                if (!(Fields >> R.Print.Size >> R.Print.Modified >> R.Print.Changed >>
                      R.Print.Inode >> R.Print.Device >> R.Digest) ||
                    !RestPath(R.Path))
                    return std::nullopt;
                M.Read.push_back(std::move(R));
            } else if (Kind == "absent") {
                fs::path P;
                if (!RestPath(P))
                    return std::nullopt;
                M.Absent.push_back(std::move(P));
            } else if (Kind == "env") {
                std::string E;
                if (!Rest(E) || E[0] == '=')
                    return std::nullopt;
                M.Environment.push_back(std::move(E));
            } else if (Kind == "end") {
                if (!HasProgram || M.ProgramDigest.size() != 64)
                    return std::nullopt;
                return M;
            } else {
                return std::nullopt;
            }
        }
        return std::nullopt; // no end: not whole
    }
};

const fs::path ManifestName = "manifest";
const fs::path ProgramName = "program";
const fs::path MessagesName = "messages"; // the compiler's warnings and notes

bool IsEntryName(const std::string& Name) {
    return Name.size() == 2 * KeyDigits + 1 && Name[KeyDigits] == '-' &&
           Name.find_first_not_of("0123456789abcdef-") == std::string::npos;
}

// Takes an entry out of the cache: renamed away first, so no reader finds it half gone.
void Discard(const fs::path& Entry) {
    std::error_code Ec;
    fs::path Away = Entry.parent_path() / (std::string(EvictedPrefix) + Entry.filename().string() +
                                           "-" + std::to_string(::getpid()));
    if (::rename(Entry.c_str(), Away.c_str()) == 0)
        fs::remove_all(Away, Ec);
}

enum class TEntryState { Fits, Stale, Broken };

// Whether Entry is a build of what the build would read now.
TEntryState Check(const fs::path& Entry) {
    std::optional<std::string> Text = ReadWhole(Entry / ManifestName);
    std::optional<TManifest> M = Text ? TManifest::Parse(*Text) : std::nullopt;
    if (!M)
        return TEntryState::Broken;
    for (const auto& E : M->Environment)
        if (VariableText(E.substr(0, E.find('='))) != E)
            return TEntryState::Stale;
    for (const auto& A : M->Absent) {
        struct stat S = {};
        if (::stat(A.c_str(), &S) == 0 || (errno != ENOENT && errno != ENOTDIR))
            return TEntryState::Stale;
    }
    for (const auto& R : M->Read) {
        struct stat S = {};
        if (::stat(R.Path.c_str(), &S) != 0)
            return TEntryState::Stale;
        if (FingerprintOf(S) == R.Print)
            continue;
        std::optional<THashedFile> Now = HashFile(R.Path);
        if (!Now || Now->Digest != R.Digest)
            return TEntryState::Stale;
    }
    std::optional<THashedFile> Program = HashFile(Entry / ProgramName);
    if (!Program || Program->Print.Size != M->ProgramSize || Program->Digest != M->ProgramDigest)
        return TEntryState::Broken;
    return TEntryState::Fits;
}

// The program at To, sharing From's file where it can, a copy where it cannot.
bool Place(const fs::path& From, const fs::path& To) {
    if (::link(From.c_str(), To.c_str()) == 0)
        return true;
    std::error_code Ec;
    return fs::copy_file(From, To, fs::copy_options::overwrite_existing, Ec) && !Ec;
}

// The key of a build before its inputs are known: who compiles what, how, where and in
// which environment.
std::string KeyOf(const std::string& Identity, const fs::path& Source, const std::string& Text) {
    TSha256 H;
    H.Add(std::string(Format) + "\n" + Identity + "\n");
    for (const auto& O : PascalBuildOptions())
        H.Add(O + "\n");
    for (const auto& Name : CompilerEnvironment())
        H.Add("env " + VariableText(Name) + "\n");
    std::error_code Ec;
    // Relative paths in the compiler's search are the working folder's.
    H.Add("-vt\n" + fs::current_path(Ec).string() + "\n" + fs::absolute(Source).string() + "\n");
    H.Add(Text);
    return H.FinishHex().substr(0, KeyDigits);
}

// The entry of Key that fits, if any; broken ones are taken away.
std::optional<fs::path> Find(const fs::path& Folder, const std::string& Key) {
    std::error_code Ec;
    for (fs::directory_iterator It(Folder, Ec), End; !Ec && It != End; It.increment(Ec)) {
        std::string Name = It->path().filename().string();
        if (!IsEntryName(Name) || !Name.starts_with(Key))
            continue;
        switch (Check(It->path())) {
        case TEntryState::Fits:
            return It->path();
        case TEntryState::Broken:
            Discard(It->path());
            break;
        case TEntryState::Stale:
            break;
        }
    }
    return std::nullopt;
}

// Makes Writer (a finished build of Program, which read Inputs, said Messages, started at
// Start) an entry of Key. Nothing is kept when an input cannot be read or changed around the
// build's time, when a source inserts what holds only at that time ({$I %DATE%}), or
// when another writer put the same entry in first.
std::optional<fs::path> Store(TBuildFolder& Writer, const fs::path& Program, const std::string& Key,
                              const TBuildInputs& Inputs, const std::string& Messages,
                              TNanos Start) {
    TManifest M;
    std::set<std::string> Variables;
    for (const auto& P : Inputs.Read) {
        std::string Text;
        std::optional<THashedFile> F = HashFile(P, &Text);
        if (!F || F->Print.Modified >= Start - FreshMargin ||
            F->Print.Changed >= Start - FreshMargin || InsertsCompileTimeText(Text))
            return std::nullopt;
        if (std::find(Inputs.Configuration.begin(), Inputs.Configuration.end(), P) !=
            Inputs.Configuration.end())
            for (auto& Name : ConfigurationEnvironment(Text))
                Variables.insert(std::move(Name));
        M.Read.push_back({F->Print, F->Digest, P});
    }
    for (const auto& P : Inputs.Absent)
        M.Absent.push_back(P);
    for (const auto& Name : Variables)
        M.Environment.push_back(VariableText(Name));
    // One line each in the manifest.
    auto OneLine = [](const std::string& T) { return T.find('\n') == std::string::npos; };
    for (const auto& P : M.Read)
        if (!OneLine(P.Path.string()))
            return std::nullopt;
    for (const auto& A : M.Absent)
        if (!OneLine(A.string()))
            return std::nullopt;
    for (const auto& E : M.Environment)
        if (!OneLine(E))
            return std::nullopt;
    std::error_code Ec;
    // The entry holds the program and its messages alone: units, objects and the link
    // script go.
    for (fs::directory_iterator It(Writer.Path(), Ec), End; !Ec && It != End; It.increment(Ec))
        if (It->path() != Program)
            fs::remove(It->path(), Ec);
    fs::rename(Program, Writer.Path() / ProgramName, Ec);
    if (Ec)
        return std::nullopt;
    std::optional<THashedFile> Built = HashFile(Writer.Path() / ProgramName);
    if (!Built)
        return std::nullopt;
    {
        std::ofstream Out(Writer.Path() / MessagesName, std::ios::binary | std::ios::trunc);
        Out << Messages;
        Out.close();
        if (!Out)
            return std::nullopt;
    }
    M.ProgramSize = Built->Print.Size;
    M.ProgramDigest = Built->Digest;
    {
        std::ofstream Out(Writer.Path() / ManifestName, std::ios::binary | std::ios::trunc);
        Out << M.Text();
        Out.close();
        if (!Out)
            return std::nullopt;
    }
    fs::path Entry = Writer.Path().parent_path() / (Key + "-" + M.InputsDigest());
    // Atomic: the entry appears whole or not at all. A folder of that name already
    // there is the same build by another writer; ours goes with Writer.
    if (::rename(Writer.Path().c_str(), Entry.c_str()) != 0)
        return std::nullopt;
    return Entry;
}

void Trim(const TBuildCacheOptions& Cache, const fs::path& Keep) {
    struct TEntry {
        fs::path Path;
        std::uintmax_t Size = 0;
        TNanos Used = 0;
    };
    std::vector<TEntry> Entries;
    std::uintmax_t Total = 0;
    std::error_code Ec;
    auto Abandoned = fs::file_time_type::clock::now() - AbandonedAfter;
    for (fs::directory_iterator It(Cache.Folder, Ec), End; !Ec && It != End; It.increment(Ec)) {
        std::string Name = It->path().filename().string();
        std::error_code E;
        if (Name.starts_with(EvictedPrefix) ||
            (Name.starts_with(WriterPrefix) && fs::last_write_time(It->path(), E) < Abandoned &&
             !E)) {
            fs::remove_all(It->path(), E);
            continue;
        }
        if (!IsEntryName(Name))
            continue;
        TEntry Entry{It->path()};
        for (fs::directory_iterator F(It->path(), E), FEnd; !E && F != FEnd; F.increment(E)) {
            std::error_code S;
            std::uintmax_t Size = F->file_size(S);
            Entry.Size += S ? 0 : Size;
        }
        struct stat S = {};
        if (::stat((It->path() / ManifestName).c_str(), &S) == 0)
            Entry.Used = Nanos(S.st_mtim);
        Total += Entry.Size;
        Entries.push_back(std::move(Entry));
    }
    std::sort(Entries.begin(), Entries.end(),
              [](const TEntry& A, const TEntry& B) { return A.Used < B.Used; });
    for (const auto& E : Entries) {
        if (Total <= Cache.Limit)
            break;
        if (E.Path == Keep)
            continue;
        Discard(E.Path);
        Total -= E.Size;
    }
}

} // namespace

fs::path DefaultBuildCacheFolder() {
    // The XDG base directory rules: a relative path in the variable is ignored.
    fs::path Dir;
    if (const char* Cache = std::getenv("XDG_CACHE_HOME"); Cache != nullptr && Cache[0] == '/')
        Dir = Cache;
    else if (const char* Home = std::getenv("HOME"); Home != nullptr && Home[0] == '/')
        Dir = fs::path(Home) / ".cache";
    else
        return {};
    return Dir / "lumivex" / "builds";
}

void TrimBuildCache(const TBuildCacheOptions& Cache) {
    Trim(Cache, {});
}

TCachedBuild BuildThroughCache(const fs::path& Source, const fs::path& Folder,
                               const std::string& CompilerPath, const TBuildCacheOptions& Cache,
                               std::chrono::milliseconds Bound) {
    TCachedBuild R;
    auto Plain = [&] {
        R.Program = BuildPascalProgram(Source, Folder, CompilerPath, Bound, nullptr, &R.Messages);
        return R;
    };
    if (Cache.Folder.empty())
        return Plain();
    std::error_code Ec;
    std::optional<std::string> Text = ReadWhole(Source);
    if (!Text || !fs::is_regular_file(Source, Ec))
        return Plain(); // which says what is wrong with it
    std::string Identity = CompilerIdentity(CompilerPath);
    fs::create_directories(Cache.Folder, Ec);
    if (Identity.empty() || !fs::is_directory(Cache.Folder, Ec))
        return Plain();
    const std::string Key = KeyOf(Identity, Source, *Text);
    fs::path Program = Folder / Source.stem();
    try {
        if (std::optional<fs::path> Entry = Find(Cache.Folder, Key)) {
            // An entry from before the messages were kept cannot say them: built anew.
            std::optional<std::string> Messages = ReadWhole(*Entry / MessagesName);
            if (!Messages)
                Discard(*Entry);
            else if (Place(*Entry / ProgramName, Program)) {
                // Its last use, which trimming goes by.
                ::utimensat(AT_FDCWD, (*Entry / ManifestName).c_str(), nullptr, 0);
                R.Program = Program;
                R.FromCache = true;
                R.Messages = std::move(*Messages);
                return R;
            }
        }
    } catch (const std::exception&) {
        // A cache that cannot be read is one without the entry.
    }
    std::unique_ptr<TBuildFolder> Writer;
    try {
        Writer = std::make_unique<TBuildFolder>(Cache.Folder);
    } catch (const std::exception&) {
        return Plain();
    }
    TNanos Start = Now();
    TBuildInputs Inputs;
    fs::path Built =
        BuildPascalProgram(Source, Writer->Path(), CompilerPath, Bound, &Inputs, &R.Messages);
    if (!Place(Built, Program))
        return Plain();
    R.Program = Program;
    try {
        if (std::optional<fs::path> Entry = Store(*Writer, Built, Key, Inputs, R.Messages, Start))
            Trim(Cache, *Entry);
    } catch (const std::exception&) {
        // Not kept; the session has its program.
    }
    return R;
}

} // namespace Debugger
