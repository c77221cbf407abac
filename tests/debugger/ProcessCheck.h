#pragma once
// What the debugger's tests ask of the system's process table: whether a process is
// gone, which processes of a process group are alive, and the process table itself.
// Every wait is bounded.
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Gone: exited, reaped or not (a debuggee is gdb's child, and its zombie waits for
// whoever inherits it). Its exit is waited for on a pidfd, which signals the exit of
// any process, for up to five seconds.
inline bool Gone(pid_t Pid) {
    int Fd = static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0));
    if (Fd < 0)
        return errno == ESRCH;
    pollfd P = {Fd, POLLIN, 0};
    int R = ::poll(&P, 1, 5000);
    ::close(Fd);
    return R == 1;
}

// A process as /proc/PID/stat shows it.
struct TProcessEntry {
    pid_t Pid = 0;
    char State = 0; // Z or X: dead, not yet reaped or on its way out
    pid_t Parent = 0;
    pid_t Group = 0;
};

// Every process that /proc shows now; one that goes while it is read is left out.
inline std::vector<TProcessEntry> ProcessTable() {
    std::vector<TProcessEntry> R;
    for (const auto& Entry : std::filesystem::directory_iterator("/proc")) {
        std::string Name = Entry.path().filename().string();
        if (Name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream Stat(Entry.path() / "stat");
        std::string Line;
        if (!std::getline(Stat, Line) || Line.rfind(')') == std::string::npos)
            continue;
        // After the command's name, which may hold anything, even a ')'.
        std::istringstream Fields(Line.substr(Line.rfind(')') + 2));
        TProcessEntry P;
        P.Pid = std::stoi(Name);
        Fields >> P.State >> P.Parent >> P.Group;
        R.push_back(P);
    }
    return R;
}

// The live (not zombie) processes of a process group, from /proc.
inline std::vector<pid_t> GroupMembers(pid_t Group) {
    std::vector<pid_t> R;
    for (const TProcessEntry& P : ProcessTable())
        if (P.Group == Group && P.State != 'Z' && P.State != 'X')
            R.push_back(P.Pid);
    return R;
}

// What is left of a group after a while: a process takes a moment to die after
// SIGKILL, so the group is watched for up to five seconds.
inline std::vector<pid_t> GroupLeftAfterAWhile(pid_t Group) {
    auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<pid_t> Left;
    while (!(Left = GroupMembers(Group)).empty() && std::chrono::steady_clock::now() < Until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Left;
}

// The pid written into File by a scripted gdb, once the file is there (up to a
// minute: a program built and started first); 0 if it never comes.
inline pid_t PidWrittenTo(const std::filesystem::path& File,
                          std::chrono::seconds Bound = std::chrono::seconds(60)) {
    auto Until = std::chrono::steady_clock::now() + Bound;
    while (std::chrono::steady_clock::now() < Until) {
        std::ifstream In(File);
        pid_t Pid = 0;
        if (In >> Pid)
            return Pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}
