// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// reaper LOG PROGRAM [ARG...]
//
// Runs PROGRAM as a child and stays around as a child subreaper: a process
// orphaned below it (such as the detached new instance a program starts of
// itself) becomes its child. Every child's end is appended to LOG as
// "PID exit CODE" or "PID signal NUMBER"; the first line is "started PID".
// Ends when no child is left. SIGTERM or SIGINT passes SIGTERM on to every
// child, so a test can clean up whatever is still running below it.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Sends SIGTERM to every process whose parent is this one.
void TerminateChildren() {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...: comm may hold blanks and parentheses.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        long ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 && ppid == self)
            ::kill(static_cast<pid_t>(pid), SIGTERM);
    }
    ::closedir(proc);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: reaper LOG PROGRAM [ARG...]\n");
        return 2;
    }
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::perror("reaper: prctl");
        return 2;
    }
    FILE* log = std::fopen(argv[1], "a");
    if (log == nullptr) {
        std::perror("reaper: log");
        return 2;
    }
    std::setvbuf(log, nullptr, _IOLBF, 0);

    // Signals are taken one at a time with sigwaitinfo, so none is missed
    // between two waits.
    sigset_t handled;
    sigemptyset(&handled);
    sigaddset(&handled, SIGCHLD);
    sigaddset(&handled, SIGTERM);
    sigaddset(&handled, SIGINT);
    sigprocmask(SIG_BLOCK, &handled, nullptr);

    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("reaper: fork");
        return 2;
    }
    if (child == 0) {
        sigprocmask(SIG_UNBLOCK, &handled, nullptr);
        ::execv(argv[2], argv + 2);
        std::_Exit(127);
    }
    std::fprintf(log, "started %d\n", static_cast<int>(child));

    for (;;) {
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, WNOHANG);
        if (pid > 0) {
            if (WIFEXITED(status))
                std::fprintf(log, "%d exit %d\n", static_cast<int>(pid), WEXITSTATUS(status));
            else if (WIFSIGNALED(status))
                std::fprintf(log, "%d signal %d\n", static_cast<int>(pid), WTERMSIG(status));
            continue;
        }
        if (pid < 0 && errno == ECHILD)
            break; // nothing left below
        siginfo_t info{};
        if (::sigwaitinfo(&handled, &info) > 0 && info.si_signo != SIGCHLD)
            TerminateChildren();
    }
    std::fclose(log);
    return 0;
}
