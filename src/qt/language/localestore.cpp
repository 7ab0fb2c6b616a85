// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "localestore.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lumivar {
namespace {

namespace fs = std::filesystem;

// The escapes inside quotes, as pairs of the byte and its letter.
constexpr std::string_view kEscaped = "\\\\\"\"\nn\rr\tt";
constexpr char kHex[] = "0123456789ABCDEF";

std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (const std::size_t at = kEscaped.find(c); at != std::string_view::npos && at % 2 == 0)
            out += {'\\', kEscaped[at + 1]};
        else if (byte < 0x20 || byte == 0x7F)
            out += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
        else
            out += c;
    }
    return out + '"';
}

// Reads a quoted string (or @) at text[pos]; on success pos is past it.
bool Unquote(std::string_view text, std::size_t& pos, std::string& out) {
    out.clear();
    if (pos < text.size() && text[pos] == '@')
        return ++pos, true;
    if (pos >= text.size() || text[pos] != '"')
        return false;
    for (++pos; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '"')
            return ++pos, true;
        if (c != '\\') {
            out += c;
        } else if (++pos >= text.size()) {
            return false;
        } else if (text[pos] == 'x') {
            const char* digits = text.data() + pos + 1;
            unsigned byte = 0;
            if (pos + 2 >= text.size() || std::from_chars(digits, digits + 2, byte, 16).ptr != digits + 2)
                return false;
            out += char(byte);
            pos += 2;
        } else if (const std::size_t at = kEscaped.rfind(text[pos]); at != std::string_view::npos && at % 2 == 1) {
            out += kEscaped[at - 1];
        } else {
            return false;
        }
    }
    return false; // no closing quote
}

bool ParseValueLine(std::string_view line, std::string& name, std::string& value) {
    const auto skip = [&line](std::size_t& pos, std::string_view blanks = " \t") {
        while (pos < line.size() && blanks.find(line[pos]) != std::string_view::npos)
            ++pos;
    };
    std::size_t pos = 0;
    skip(pos);
    if (!Unquote(line, pos, name))
        return false;
    skip(pos);
    if (pos >= line.size() || line[pos++] != '=')
        return false;
    skip(pos);
    if (!Unquote(line, pos, value) || (value.empty() && line[pos - 1] != '"'))
        return false;
    skip(pos, " \t\r");
    return pos == line.size();
}

// The lines of the file, each with its line end ("\n", or none for a last
// line without one), and each line's body without "\n" or "\r\n".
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
std::string_view LineBody(std::string_view line) {
    for (const char end : {'\n', '\r'})
        if (!line.empty() && line.back() == end)
            line.remove_suffix(1);
    return line;
}

// Larger files are not ours to read or rewrite.
constexpr off_t kMaxStoreSize = 16 * 1024 * 1024;

constexpr std::string_view kHeader = "; Per-user language overrides: one value per program file.\n"
                                     "[HKEY_CURRENT_USER\\Software\\Borland\\Locales]\n";

using Kind = LanguageError::Kind;

LanguageError Failed(const std::string& path, int code = errno) {
    return {Kind::Store, path, code != 0 ? code : EIO};
}

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd;
    ~Fd() { fd < 0 || ::close(fd); }
};

// Reads the whole store file: opened without waiting on a pipe or device,
// then read by Qt.
LanguageError ReadStore(const std::string& file, std::string& content, struct stat& info) {
    content.clear();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    QFile in;
    if (fd < 0 || !in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) || ::fstat(fd, &info) != 0)
        return Failed(file, fd < 0 ? errno : EIO);
    if (S_ISDIR(info.st_mode))
        return Failed(file, EISDIR);
    if (!S_ISREG(info.st_mode))
        return {Kind::NotRegularFile, file};
    const QByteArray bytes = in.read(kMaxStoreSize + 1);
    if (in.error() != QFileDevice::NoError)
        return Failed(file, EIO);
    if (bytes.size() > kMaxStoreSize)
        return Failed(file, EFBIG);
    content = bytes.toStdString();
    return {};
}

std::string FolderOf(const std::string& file) {
    const std::size_t slash = file.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

// Creates the folder and its missing parents; the folders created are for
// this user only.
LanguageError MakeFolders(const fs::path& folder) {
    std::error_code error;
    std::vector<fs::path> missing;
    for (fs::path path = folder; !path.empty() && !fs::exists(fs::symlink_status(path, error));
         path = path.parent_path()) {
        missing.push_back(path);
        if (path == path.parent_path())
            break;
    }
    if (!fs::create_directories(folder, error) && error)
        return Failed(folder, error.value());
    if (!fs::is_directory(folder, error))
        return Failed(folder, error ? error.value() : ENOTDIR);
    for (const fs::path& path : missing)
        fs::permissions(path, fs::perms::owner_all, error);
    return {};
}

// Removes the temporary files that an earlier writer left behind when it
// died between writing and renaming: fileName + "." and six letters or
// digits, as QSaveFile names them where the file system cannot make an
// unnamed file, with or without a leading "."; plain files of this user.
// Runs under the folder's lock, so no live writer's file is taken.
void RemoveStaleTempFiles(const std::string& folder, const std::string& fileName) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        const std::string prefix = (name.starts_with('.') ? "." : "") + fileName + ".";
        struct stat info {};
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
            name.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", prefix.size()) ==
                std::string::npos &&
            ::lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
            fs::remove(entry.path(), error);
    }
}

// The file a store path stands for: symbolic links followed as the kernel
// follows them (also one whose target does not exist yet). Not normalised:
// "dir/.." is left to the kernel, which follows dir when it is a link, where
// a lexical fold would just drop it. QSaveFile is given this file: it would
// resolve a relative link in a linked folder by the link's text.
LanguageError ResolveStoreFile(const std::string& storeFile, std::string& target) {
    target = storeFile;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return {};
        std::error_code error;
        const fs::path link = fs::read_symlink(target, error);
        if (error)
            return Failed(target, error.value());
        target = link.is_absolute() ? link.string() : (fs::path(target).parent_path() / link).string();
    }
    return Failed(storeFile, ELOOP);
}

// Takes the exclusive lock of the open folder without ever waiting in the
// kernel: tries again for at most `patience`. 0 or the errno value.
int LockFolder(int fd, std::chrono::milliseconds patience) {
    const QDeadlineTimer deadline(patience);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if ((error != EWOULDBLOCK && error != EINTR) || deadline.hasExpired())
            return error;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

// The content with our value set (or removed): every line that is not ours
// stays byte for byte; the first of ours is replaced, keeping its line end,
// the others go. A new value goes behind the last complete line, so a last
// line without a line end stays the last line.
std::string Rewrite(std::string_view content, std::string_view valueName, std::optional<std::string_view> value) {
    // The key's default value is named @.
    const std::string newLine =
        value ? (valueName.empty() ? "@" : Quote(valueName)) + "=" + Quote(*value) : std::string();
    std::string out;
    out.reserve(content.size() + newLine.size() + 1);
    bool placed = false;
    std::string name, old;
    for (const std::string_view line : SplitLines(content)) {
        const std::string_view body = LineBody(line);
        if (!ParseValueLine(body, name, old) || name != valueName) {
            out += line;
        } else if (value && !placed) {
            placed = true;
            out += newLine;
            out += line.substr(body.size());
        }
    }
    if (value && !placed)
        out.insert(out.find_last_of('\n') + 1, newLine + "\n"); // npos + 1 is 0
    return out;
}

// Writes the store file through a temporary file that replaces it.
LanguageError Save(const std::string& file, const std::string& content, bool exists) {
    QSaveFile save(QFile::decodeName(file.c_str()));
    errno = 0;
    bool ok = save.open(QIODevice::WriteOnly);
    if (ok && !exists)
        ok = save.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ok = ok && save.write(content.data(), qint64(content.size())) == qint64(content.size());
    // commit() does not look at the error of its own flush (a full disk):
    // flushed here, so that a failed write never replaces the file.
    ok = ok && save.flush() && save.commit();
    return ok ? LanguageError() : Failed(file);
}

// The first value named `valueName` and the first default value, each when
// it fits in `room` bytes.
std::pair<std::optional<std::string>, std::optional<std::string>>
ParseValues(std::string_view content, std::string_view valueName, std::size_t room) {
    std::pair<std::optional<std::string>, std::optional<std::string>> found;
    std::string name, value;
    for (const std::string_view line : SplitLines(content)) {
        if (!ParseValueLine(LineBody(line), name, value) || value.size() > room)
            continue;
        if (!found.first && name == valueName)
            found.first = value;
        if (!found.second && name.empty())
            found.second = value;
    }
    return found;
}

std::pair<std::optional<std::string>, std::optional<std::string>>
FindValue(const std::string& storeFile, std::string_view valueName, std::size_t room) {
    std::string content;
    struct stat info {};
    if (storeFile.empty() || ReadStore(storeFile, content, info))
        return {};
    return ParseValues(content, valueName, room);
}

} // namespace

std::string LocaleStoreFile(const char* xdgConfigHome, const char* home) {
    std::string config;
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
        config = xdgConfigHome;
    else if (home != nullptr && home[0] != '\0')
        config = std::string(home) + "/.config";
    else
        return {};
    while (!config.empty() && config.back() == '/')
        config.pop_back();
    return config + "/Borland/Locales";
}

std::string LocaleStoreFile() {
    return LocaleStoreFile(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

LanguageError WriteLocaleValue(const std::string& storeFile, std::string_view valueName,
                               std::optional<std::string_view> value,
                               const std::function<bool(const std::optional<std::string>&)>& onlyIf,
                               std::chrono::milliseconds patience) {
    LocaleValueCheck check;
    if (onlyIf)
        check = [&onlyIf, valueName](const LocaleValueLookup& lookup) { return onlyIf(lookup(valueName)); };
    std::optional<std::string> owned;
    if (value)
        owned = std::string(*value);
    return WriteLocaleValues(storeFile, {{std::string(valueName), owned}}, check, patience);
}

LanguageError WriteLocaleValues(const std::string& storeFile, const LocaleValues& values,
                                const LocaleValueCheck& onlyIf, std::chrono::milliseconds patience) {
    if (storeFile.empty())
        return {Kind::NoHome};
    // Qt names files by text: a path that is no text in the locale's encoding
    // is refused before anything is created.
    if (QFile::encodeName(QFile::decodeName(storeFile.c_str())).toStdString() != storeFile)
        return {Kind::HomeNotEncoded, storeFile};
    if (LanguageError error = MakeFolders(FolderOf(storeFile)))
        return error;
    // A linked store (a dotfile manager's) is written where the link points,
    // and stays a link.
    std::string file;
    if (LanguageError error = ResolveStoreFile(storeFile, file))
        return error;
    // One writer at a time: the lock is on the folder, since the file itself
    // is replaced by every write.
    const std::string folder = FolderOf(file);
    const Fd lock{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (lock.fd < 0)
        return Failed(folder);
    if (const int busy = LockFolder(lock.fd, patience))
        return Failed(folder, busy);
    RemoveStaleTempFiles(folder, file.substr(file.find_last_of('/') + 1));

    std::string content;
    struct stat info {};
    LanguageError error = ReadStore(file, content, info);
    const bool exists = !error || error.code != ENOENT;
    if (error && exists)
        return error; // never overwrite what could not be read
    // Another user's file stays theirs: replacing it would make it ours.
    if (exists && info.st_uid != ::geteuid())
        return {Kind::OtherOwner, file};
    // A file the user made read-only stays as it is, also for root, whom the
    // system would let write it.
    if (exists && ((info.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0))
        return {Kind::WriteProtected, file};
    const auto lookup = [&content](std::string_view name) {
        return ParseValues(content, name, std::string::npos).first;
    };
    if (onlyIf && !onlyIf(lookup))
        return {}; // another writer's value since: theirs stays
    std::string out(exists ? std::string_view(content) : kHeader);
    bool anyValue = false;
    for (const auto& [name, value] : values) {
        out = Rewrite(out, name, value ? std::optional<std::string_view>(*value) : std::nullopt);
        anyValue = anyValue || value.has_value();
    }
    if (exists ? out == content : !anyValue)
        return {};
    // A file no reader would take is never written.
    if (off_t(out.size()) > kMaxStoreSize)
        return Failed(file, EFBIG);
    return Save(file, out, exists);
}

LanguageError WriteLocaleOverride(const std::string& storeFile, std::string_view valueName, std::string_view locale) {
    return WriteLocaleValue(storeFile, valueName, locale.size() == 3 ? std::optional(locale) : std::nullopt);
}

std::optional<std::string> ReadLocaleValue(const std::string& storeFile, std::string_view valueName) {
    return FindValue(storeFile, valueName, std::string::npos).first;
}

std::string ReadLocaleOverride(const std::string& storeFile, std::string_view valueName) {
    // A value is read into room for 4 bytes and its terminator; a longer one
    // does not count, and the key's default value is taken instead.
    auto [named, fallback] = FindValue(storeFile, valueName, 4);
    return named ? *named : fallback.value_or("");
}

} // namespace lumivar
