// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "localestore.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumivar {
namespace localestore_detail {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                out += "\\x";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

// Reads a quoted string at text[pos]; on success pos is past the closing quote.
bool Unquote(std::string_view text, std::size_t& pos, std::string& out) {
    if (pos >= text.size() || text[pos] != '"')
        return false;
    out.clear();
    for (++pos; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++pos >= text.size())
            return false;
        switch (text[pos]) {
        case '\\':
            out += '\\';
            break;
        case '"':
            out += '"';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x': {
            if (pos + 2 >= text.size())
                return false;
            const int high = HexDigit(text[pos + 1]);
            const int low = HexDigit(text[pos + 2]);
            if (high < 0 || low < 0)
                return false;
            out += static_cast<char>(high * 16 + low);
            pos += 2;
            break;
        }
        default:
            return false;
        }
    }
    return false; // no closing quote
}

void SkipBlanks(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
}

} // namespace

std::string EscapeName(std::string_view name) {
    return name.empty() ? "@" : Quote(name);
}

bool ParseValueLine(std::string_view line, std::string& name, std::string& value) {
    std::size_t pos = 0;
    SkipBlanks(line, pos);
    if (pos < line.size() && line[pos] == '@') {
        name.clear();
        ++pos;
    } else if (!Unquote(line, pos, name)) {
        return false;
    }
    SkipBlanks(line, pos);
    if (pos >= line.size() || line[pos] != '=')
        return false;
    ++pos;
    SkipBlanks(line, pos);
    if (!Unquote(line, pos, value))
        return false;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r'))
        ++pos;
    return pos == line.size();
}

} // namespace localestore_detail

namespace {

using localestore_detail::EscapeName;
using localestore_detail::ParseValueLine;

// Larger files are not ours to read or rewrite.
constexpr off_t kMaxStoreSize = 16 * 1024 * 1024;

constexpr std::string_view kHeader = "; Per-user language overrides: one value per program file.\n"
                                     "[HKEY_CURRENT_USER\\Software\\Borland\\Locales]\n";

// Closes a descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

int LastError() {
    return errno != 0 ? errno : EIO;
}

// Reads the whole store file. ENOENT when it is not there.
int ReadStore(const std::string& file, std::string& content) {
    content.clear();
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0)
        return LastError();
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return LastError();
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    if (!S_ISREG(info.st_mode))
        return EINVAL;
    if (info.st_size > kMaxStoreSize)
        return EFBIG;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return LastError();
        }
        if (n == 0)
            return 0;
        content.append(buffer, static_cast<std::size_t>(n));
        if (static_cast<off_t>(content.size()) > kMaxStoreSize)
            return EFBIG;
    }
}

std::vector<std::string> SplitLines(const std::string& content) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        lines.emplace_back(content, start, end - start);
        start = end + 1;
    }
    return lines;
}

// Creates the folder and its missing parents.
int MakeFolders(const std::string& folder) {
    if (folder.empty())
        return 0;
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    const std::size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        if (const int error = MakeFolders(folder.substr(0, slash)))
            return error;
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return LastError();
    return 0;
}

int WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return LastError();
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// Replaces `file` with `content`: written to a temporary file beside it,
// flushed to disk and renamed over it, so that either the old or the new file
// is there, never a part of one.
int ReplaceFile(const std::string& folder, const std::string& file, std::string_view content,
                mode_t mode) {
    std::string temp = folder + "/.Locales.XXXXXX";
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return LastError();
    int error = WriteAll(fd.get(), content);
    if (error == 0 && ::fchmod(fd.get(), mode) != 0)
        error = LastError();
    if (error == 0 && ::fsync(fd.get()) != 0)
        error = LastError();
    if (error == 0 && ::close(fd.release()) != 0)
        error = LastError();
    if (error == 0 && ::rename(temp.c_str(), file.c_str()) != 0)
        error = LastError();
    if (error != 0)
        ::unlink(temp.c_str());
    // The folder is not flushed: after a crash the rename may be lost, but
    // then the old file is there, whole.
    return error;
}

std::string EnvOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

std::string LocaleStoreFile(const char* xdgConfigHome, const char* home) {
    std::string config;
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
        config = xdgConfigHome;
    } else if (home != nullptr && home[0] != '\0') {
        config = std::string(home) + "/.config";
    } else {
        return {};
    }
    while (config.size() > 1 && config.back() == '/')
        config.pop_back();
    if (config == "/")
        config.clear();
    return config + "/Borland/Locales";
}

std::string LocaleStoreFile() {
    std::string home = EnvOrEmpty("HOME");
    if (home.empty()) {
        if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir)
            home = entry->pw_dir;
    }
    return LocaleStoreFile(std::getenv("XDG_CONFIG_HOME"), home.c_str());
}

int WriteLocaleOverride(std::string_view valueName, std::string_view locale) {
    return WriteLocaleOverride(LocaleStoreFile(), valueName, locale);
}

int WriteLocaleOverride(const std::string& storeFile, std::string_view valueName,
                        std::string_view locale) {
    if (storeFile.empty())
        return ENOENT;
    const std::string folder = storeFile.substr(0, storeFile.find_last_of('/'));
    if (const int error = MakeFolders(folder))
        return error;

    // One writer at a time: the lock is on the folder, since the file itself
    // is replaced by every write.
    Fd lock(::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (lock.get() < 0)
        return LastError();
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return LastError();
    }

    std::string content;
    int error = ReadStore(storeFile, content);
    const bool exists = error != ENOENT;
    if (error != 0 && exists)
        return error; // never overwrite what could not be read
    mode_t mode = 0600;
    struct stat info {};
    if (exists && ::stat(storeFile.c_str(), &info) == 0)
        mode = info.st_mode & 07777;

    const bool set = locale.size() == 3;
    std::vector<std::string> lines =
        exists ? SplitLines(content) : SplitLines(std::string(kHeader));
    const std::string newLine = EscapeName(valueName) + "=" + EscapeName(locale);
    bool changed = !exists && set;
    bool placed = false;
    std::string name;
    std::string value;
    for (auto it = lines.begin(); it != lines.end();) {
        if (ParseValueLine(*it, name, value) && name == valueName) {
            if (set && !placed) {
                placed = true;
                if (*it != newLine) {
                    *it = newLine;
                    changed = true;
                }
                ++it;
            } else {
                it = lines.erase(it);
                changed = true;
            }
        } else {
            ++it;
        }
    }
    if (set && !placed) {
        lines.push_back(newLine);
        changed = true;
    }
    if (!changed)
        return 0;

    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += '\n';
    }
    return ReplaceFile(folder.empty() ? "/" : folder, storeFile, out, mode);
}

std::string ReadLocaleOverride(std::string_view valueName) {
    return ReadLocaleOverride(LocaleStoreFile(), valueName);
}

std::string ReadLocaleOverride(const std::string& storeFile, std::string_view valueName) {
    if (storeFile.empty())
        return {};
    std::string content;
    if (ReadStore(storeFile, content) != 0)
        return {};
    // A value is read into room for 4 bytes and its terminator; a longer one
    // does not count, and the key's default value is taken instead.
    constexpr std::size_t kRoom = 4;
    std::string named;
    std::string fallback;
    bool haveNamed = false;
    bool haveFallback = false;
    std::string name;
    std::string value;
    for (const std::string& line : SplitLines(content)) {
        if (!ParseValueLine(line, name, value) || value.size() > kRoom)
            continue;
        if (!haveNamed && name == valueName) {
            named = value;
            haveNamed = true;
        }
        if (!haveFallback && name.empty()) {
            fallback = value;
            haveFallback = true;
        }
    }
    return haveNamed ? named : fallback;
}

} // namespace lumivar
