// Stands in for a gdb that never answers and does not leave when asked to: it reads its
// commands, says nothing and ignores SIGTERM, so only the bound and SIGKILL end it.
#include <csignal>
#include <cstdio>

int main() {
    std::signal(SIGTERM, SIG_IGN);
    while (std::getchar() != EOF) {
    }
    for (;;)
        std::getchar();
}
