// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Another process that holds a folder's lock (as a second writer, a program
// stopped with Ctrl-Z or a hung network home would) until it is killed.
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

namespace lumivar::test {

// Forks a child that takes the exclusive flock on `folder` and waits; returns
// once the lock is taken, with the child's pid (-1 when it could not be
// started or did not get the lock). The caller kills and reaps it.
inline pid_t HoldFolderLock(const std::string& folder) {
    int ready[2] = {-1, -1};
    if (::pipe(ready) != 0)
        return -1;
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(ready[0]);
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            std::_Exit(1);
        ::close(ready[1]); // the lock is taken
        ::pause();
        std::_Exit(0);
    }
    ::close(ready[1]);
    char byte;
    const bool locked = holder > 0 && ::read(ready[0], &byte, 1) == 0;
    ::close(ready[0]);
    return locked ? holder : -1;
}

} // namespace lumivar::test
