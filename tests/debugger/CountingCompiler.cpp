// Stands in for Free Pascal and counts its builds: every call that is not a question
// (-i...) adds a line to the file LUMIVEX_COMPILER_LOG names, then the real compiler
// (LUMIVEX_FPC, fixed when this is built) does the work.
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    ::execv(LUMIVEX_FPC, Argv);
    std::perror(LUMIVEX_FPC);
    return 127;
}
