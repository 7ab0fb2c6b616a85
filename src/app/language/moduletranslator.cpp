// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "moduletranslator.h"

#include "modulecheck.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivar {

bool ModuleTranslator::loadModule(const std::string& path) {
    // Opened by its bytes (any path, also one that is not UTF-8), and only
    // when it is a plain file: never waits on a pipe or device.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    QFile file;
    struct stat info {};
    constexpr off_t kMaxModuleSize = 64 * 1024 * 1024;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxModuleSize)
        return false;
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    return loadData(std::move(data));
}

bool ModuleTranslator::loadData(QByteArray data) {
    // QTranslator follows the offsets in the file unchecked: only a module
    // whose every lookup stays inside it is handed over.
    if (!IsSafeLanguageModule(reinterpret_cast<const unsigned char*>(data.constData()),
                              std::size_t(data.size())))
        return false;
    // The translator reads straight from the buffer: load first, then keep
    // the buffer. A module without a single text counts as not loading.
    if (!load(reinterpret_cast<const uchar*>(data.constData()), int(data.size())) || isEmpty())
        return false;
    data_ = std::move(data);
    return true;
}

} // namespace lumivar
