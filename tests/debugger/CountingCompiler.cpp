// Stands in for Free Pascal and counts its builds: every call that is not a question
// (-i...) adds a line to the file LUMIVEX_COMPILER_LOG names, then the real compiler
// (LUMIVEX_FPC, fixed when this is built) does the work. With LUMIVEX_COMPILER_REPLACE
// naming a file, that file's .new is renamed over it once the compiler has ended, as
// rsync does: an input replaced while the build is still running, its time kept.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

int main(int Argc, char** Argv) {
    bool Question = Argc == 2 && std::strncmp(Argv[1], "-i", 2) == 0;
    if (const char* Log = std::getenv("LUMIVEX_COMPILER_LOG"); Log != nullptr && !Question) {
        if (std::FILE* F = std::fopen(Log, "a")) {
            std::fputs("build\n", F);
            std::fclose(F);
        }
    }
    Argv[0] = const_cast<char*>(LUMIVEX_FPC);
    const char* Replace = std::getenv("LUMIVEX_COMPILER_REPLACE");
    if (Replace == nullptr || Question) {
        ::execv(LUMIVEX_FPC, Argv);
        std::perror(LUMIVEX_FPC);
        return 127;
    }
    // The compiler is our child; whoever started us ends our process group with us.
    pid_t Pid = ::fork();
    if (Pid == 0) {
        ::execv(LUMIVEX_FPC, Argv);
        std::perror(LUMIVEX_FPC);
        ::_exit(127);
    }
    int Status = 0;
    if (Pid < 0 || ::waitpid(Pid, &Status, 0) != Pid)
        return 127;
    if (std::rename((std::string(Replace) + ".new").c_str(), Replace) != 0)
        std::perror(Replace);
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
}
