// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "relaunch.h"

#include "switchtransaction.h"

#include <QEvent>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace lumivar {
namespace {

constexpr char kReadyVariable[] = "LUMIVAR_READY_FD";
constexpr std::string_view kDeletedMark = " (deleted)";

// Starts the program with no arguments and this process's environment, in
// which `readyFd` is named (an inherited name dropped); in a session of its
// own, with default signal handling. 0 or an errno value.
int Spawn(const std::string& programFile, int readyFd, pid_t& pid) {
    const std::string assignment = std::string(kReadyVariable) + '=';
    std::string ready = assignment + std::to_string(readyFd);
    std::vector<char*> envp;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (!std::string_view(*variable).starts_with(assignment))
            envp.push_back(*variable);
    }
    envp.push_back(ready.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(programFile.c_str()), nullptr};

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigmask(&attributes, &mask);
    sigfillset(&mask);
    posix_spawnattr_setsigdefault(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int error = ::posix_spawn(&pid, programFile.c_str(), nullptr, &attributes, argv, envp.data());
    posix_spawnattr_destroy(&attributes);
    return error;
}

// Writes the handshake once the window has been painted.
class ReadyReporter : public QObject {
public:
    ReadyReporter(int fd, std::string_view language, QObject* window)
        : QObject(window), fd_(fd), word_(ReadyWord(language)) {}
    ~ReadyReporter() override {
        if (fd_ >= 0)
            ::close(fd_); // the window is gone unpainted: not ready
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The timer fires once the event loop is back after the paint.
        if (fd_ >= 0 && event->type() == QEvent::Paint)
            QTimer::singleShot(0, this, &ReadyReporter::report);
        return false;
    }

private:
    void report() {
        if (fd_ < 0)
            return;
        // The instance that waited may be gone (its window was closed
        // meanwhile): a pipe nobody reads must not end this one.
        std::signal(SIGPIPE, SIG_IGN);
        // Shorter than PIPE_BUF: written whole or not at all.
        (void)TEMP_FAILURE_RETRY(::write(fd_, word_.data(), word_.size()));
        ::close(std::exchange(fd_, -1));
        deleteLater();
    }

    int fd_;
    std::string word_;
};

} // namespace

std::string ProgramToRelaunch(const std::string& reported, const std::string& running) {
    std::error_code error;
    if (reported.empty() || std::filesystem::equivalent(reported, running, error))
        return reported;
    std::string path = reported;
    if (path.size() > kDeletedMark.size() && path.ends_with(kDeletedMark))
        path.resize(path.size() - kDeletedMark.size());
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK) != 0)
        return {};
    return path;
}

int LaunchInstance(const std::string& programFile, pid_t& pid, int& readyFd) {
    // The read end stays here; the write end is inherited by the new instance.
    int ready[2] = {-1, -1};
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return errno;
    int error = ::fcntl(ready[1], F_SETFD, 0) == 0 ? 0 : errno;
    if (error == 0)
        error = Spawn(programFile, ready[1], pid);
    ::close(ready[1]);
    if (error != 0) {
        ::close(ready[0]);
        return error;
    }
    ::fcntl(ready[0], F_SETFL, O_NONBLOCK);
    readyFd = ready[0];
    return 0;
}

void ReportReadyWhenShown(QObject& window, std::string_view language) {
    const QByteArray value = qgetenv(kReadyVariable);
    if (value.isEmpty())
        return;
    qunsetenv(kReadyVariable); // for this instance only, not for what it starts
    bool ok = false;
    const int fd = value.toInt(&ok);
    struct stat info {};
    if (!ok || fd <= 2 || ::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode))
        return;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    window.installEventFilter(new ReadyReporter(fd, language, &window));
}

} // namespace lumivar
