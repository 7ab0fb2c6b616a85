// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "localestore.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lumivar {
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

// Reads the whole store file. ENOENT when it is not there, kStoreNotRegularFile
// when it is no plain file.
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
        return kStoreNotRegularFile;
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

// The lines of the file, each with its line end ("\n", or none for a last
// line without one). Views into `content`.
std::vector<std::string_view> SplitLines(std::string_view content) {
    std::vector<std::string_view> lines;
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        const std::size_t length = end == std::string_view::npos ? content.size() : end + 1;
        lines.push_back(content.substr(0, length));
        content.remove_prefix(length);
    }
    return lines;
}

// A line without its line end ("\n" or "\r\n"), and that line end.
std::string_view LineBody(std::string_view line) {
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// Creates the folder and its missing parents; the folders created are for
// this user only.
int MakeFolders(const std::string& folder) {
    if (folder.empty())
        return 0;
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<fs::path> missing;
    for (fs::path path = folder; !path.empty() && !fs::exists(fs::symlink_status(path, error));
         path = path.parent_path()) {
        missing.push_back(path);
        if (path == path.parent_path())
            break;
    }
    if (!fs::create_directories(folder, error) && error)
        return error.value();
    if (!fs::is_directory(folder, error))
        return error ? error.value() : ENOTDIR;
    for (const fs::path& path : missing)
        fs::permissions(path, fs::perms::owner_all, error);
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

// The temporary files of a write to `fileName`: "." + fileName + "." and six
// letters or digits (mkstemp's pattern).
std::string TempPrefix(std::string_view fileName) {
    return "." + std::string(fileName) + ".";
}

bool IsOurTempName(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix)
        return false;
    for (const char c : name.substr(prefix.size())) {
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alnum)
            return false;
    }
    return true;
}

// Removes what a writer that died between writing and renaming left behind:
// our own temporary files of `fileName` in `folder`, plain files of this
// user. Runs under the folder's lock, when no other writer is at work there.
void RemoveStaleTempFiles(const std::string& folder, std::string_view fileName) {
    const std::string prefix = TempPrefix(fileName);
    std::error_code error;
    std::vector<std::string> stale;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        struct stat info {};
        if (IsOurTempName(name, prefix) && ::lstat(entry.path().c_str(), &info) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
            stale.push_back(entry.path().string());
    }
    for (const std::string& file : stale)
        ::unlink(file.c_str());
}

// Replaces `file` with `content`: written to a temporary file beside it,
// flushed to disk and renamed over it, so that either the old or the new file
// is there, never a part of one.
int ReplaceFile(const std::string& folder, const std::string& file, std::string_view content,
                mode_t mode) {
    const std::string fileName = file.substr(file.find_last_of('/') + 1);
    std::string temp = folder + "/" + TempPrefix(fileName) + "XXXXXX";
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

// The file a store path stands for: symbolic links followed (also one whose
// target does not exist yet). ELOOP for a loop.
int ResolveStoreFile(const std::string& storeFile, std::string& target) {
    target = storeFile;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return 0;
        std::error_code error;
        const std::filesystem::path link = std::filesystem::read_symlink(target, error);
        if (error)
            return error.value();
        // Not normalised: "dir/.." is left to the kernel, which follows dir
        // when it is a link, where a lexical fold would just drop it.
        target = link.is_absolute() ? link.string()
                                    : (std::filesystem::path(target).parent_path() / link).string();
    }
    return ELOOP;
}

// Takes the exclusive lock of the open folder without ever waiting in the
// kernel: tries again every few milliseconds for at most kLockPatience.
int LockFolder(int fd) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + kLockPatience;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return LastError();
        if (Clock::now() >= deadline)
            return EWOULDBLOCK;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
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

int WriteLocaleOverride(const std::string& storeFile, std::string_view valueName,
                        std::string_view locale, std::string* failedPath) {
    std::string ignored;
    std::string& where = failedPath != nullptr ? *failedPath : ignored;
    where = storeFile;
    if (storeFile.empty())
        return ENOENT;
    const auto folderOf = [](const std::string& file) {
        const std::size_t slash = file.find_last_of('/');
        if (slash == std::string::npos)
            return std::string(".");
        return slash == 0 ? std::string("/") : file.substr(0, slash);
    };
    where = folderOf(storeFile);
    if (const int error = MakeFolders(where))
        return error;
    // A linked store (a dotfile manager's) is written where the link points,
    // and stays a link.
    std::string file;
    where = storeFile;
    if (const int error = ResolveStoreFile(storeFile, file))
        return error;
    const std::string folder = folderOf(file);

    // One writer at a time: the lock is on the folder, since the file itself
    // is replaced by every write.
    where = folder;
    Fd lock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (lock.get() < 0)
        return LastError();
    if (const int error = LockFolder(lock.get()))
        return error;
    RemoveStaleTempFiles(folder, file.substr(file.find_last_of('/') + 1));

    where = file;
    std::string content;
    int error = ReadStore(file, content);
    const bool exists = error != ENOENT;
    if (error != 0 && exists)
        return error; // never overwrite what could not be read
    mode_t mode = 0600;
    struct stat info {};
    if (exists && ::stat(file.c_str(), &info) == 0)
        mode = info.st_mode & 07777;
    if (!exists)
        content = kHeader;

    // One pass: every line that is not ours is copied as it is, byte for
    // byte; the first of ours is replaced (keeping its line end), the others
    // are dropped.
    const bool set = locale.size() == 3;
    const std::string newLine = EscapeName(valueName) + "=" + EscapeName(locale);
    std::string out;
    out.reserve(content.size() + newLine.size() + 2);
    bool changed = !exists && set;
    bool placed = false;
    std::string name;
    std::string value;
    for (const std::string_view line : SplitLines(content)) {
        const std::string_view body = LineBody(line);
        if (!ParseValueLine(body, name, value) || name != valueName) {
            out += line;
        } else if (set && !placed) {
            placed = true;
            changed = changed || body != newLine;
            out += newLine;
            out += line.substr(body.size());
        } else {
            changed = true;
        }
    }
    if (set && !placed) {
        // Behind the last complete line: a last line without a line end
        // stays the last line, as it was.
        const std::size_t end = out.find_last_of('\n');
        const std::size_t at = end == std::string::npos ? 0 : end + 1;
        out.insert(at, newLine + "\n");
        changed = true;
    }
    if (!changed)
        return 0;
    return ReplaceFile(folder, file, out, mode);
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
    for (const std::string_view line : SplitLines(content)) {
        if (!ParseValueLine(LineBody(line), name, value) || value.size() > kRoom)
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
