// lumivex-exec: the start-up "shell" through which gdb runs a debuggee whose arguments
// hold blanks. gdb without a shell splits the arguments at blanks; with one, it runs
// SHELL -c "exec PROGRAM ARGS". This program stands in for that shell without being
// one: it reads the words of that line as gdb and the engine quote them (in single
// quotes, or a character after a backslash) and runs the program with them. Nothing
// is expanded, and nothing but one exec happens, as gdb counts on.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

bool IsBlank(char C) {
    return C == ' ' || C == '\t' || C == '\n';
}

// The words of Line; false when a quote is not closed or a backslash ends it.
bool Words(std::string_view Line, std::vector<std::string>& R) {
    std::size_t I = 0;
    while (I < Line.size()) {
        if (IsBlank(Line[I])) {
            ++I;
            continue;
        }
        std::string Word;
        while (I < Line.size() && !IsBlank(Line[I])) {
            char C = Line[I++];
            if (C == '\\') {
                if (I == Line.size())
                    return false;
                Word += Line[I++];
            } else if (C == '\'') {
                for (;;) {
                    if (I == Line.size())
                        return false;
                    C = Line[I++];
                    if (C == '\'')
                        break;
                    // gdb writes a '!' of the program's path as "\!", inside the quotes.
                    if (C == '\\' && I < Line.size() && Line[I] == '!')
                        C = Line[I++];
                    Word += C;
                }
            } else {
                Word += C;
            }
        }
        R.push_back(std::move(Word));
    }
    return true;
}

} // namespace

int main(int Argc, char** Argv) {
    std::vector<std::string> W;
    if (Argc != 3 || std::string_view(Argv[1]) != "-c" || !Words(Argv[2], W) || W.size() < 2 ||
        W[0] != "exec") {
        std::fprintf(stderr,
                     "lumivex-exec: expected -c \"exec PROGRAM [ARGS]\" as gdb writes it\n");
        return 2;
    }
    std::vector<char*> Args;
    for (std::size_t I = 1; I < W.size(); ++I)
        Args.push_back(W[I].data());
    Args.push_back(nullptr);
    ::execv(Args[0], Args.data());
    std::fprintf(stderr, "lumivex-exec: cannot run %s: %s\n", Args[0], std::strerror(errno));
    return 127;
}
