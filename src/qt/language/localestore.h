// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The per-user language override: one value per program file, holding the
// language code of the module the program should start with ("ENU"), "DEU"
// for German by choice, or absent when the user's language decides.
//
// The values live in one small text file shared by every program that uses
// the key "Software\Borland\Locales", by default
//
//     $XDG_CONFIG_HOME/Borland/Locales      ($XDG_CONFIG_HOME defaults to ~/.config)
//
// The file reads like a registry export, so the key is visible in it:
//
//     ; Per-user language overrides: one value per program file.
//     [HKEY_CURRENT_USER\Software\Borland\Locales]
//     "/opt/photo tools/lumivar"="ENU"
//
// A value line is two quoted strings joined by "=". Inside the quotes a
// backslash escapes: \\ \" \n \r \t and \xHH (any byte). Every other byte
// stands for itself, so any path round-trips, byte for byte. The name @
// (unquoted) is the key's default value. Every other line (comments, the key
// line, anything unreadable) is kept byte for byte when the file is
// rewritten, line ends and a last line without one included.
//
// A write replaces the file atomically (QSaveFile) under an exclusive lock of
// its folder, so a crash, a full disk or a second writer never loses or
// corrupts other programs' values; the temporary files a killed writer left
// are removed by the next write. A store that is a symbolic link is written
// where the link points and stays a link. A store file of another user, or
// one the user may not write or whose permission bits deny writing, is never
// replaced, and neither is one that would grow past the size a reader takes.
// A missing, unreadable or nonsensical file counts as "no override".
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumivar {

// Why the store could not be read or written, and the file or folder it
// concerns.
struct [[nodiscard]] LanguageError {
    enum class Kind {
        None,
        NoHome,         // neither HOME nor XDG_CONFIG_HOME names a folder
        HomeNotEncoded, // the store's `path` is no valid text in the locale's encoding
        Store,          // writing `path` failed: `code` is the errno value
        NotRegularFile, // the store `path` is a pipe, a device, a socket
        WriteProtected, // the user may not write `path`, or its mode denies it
        OtherOwner,     // `path` belongs to another user
    };
    LanguageError(Kind kind = Kind::None, std::string path = {}, int code = 0)
        : kind(kind), path(std::move(path)), code(code) {}

    Kind kind;
    std::string path;
    int code;

    explicit operator bool() const { return kind != Kind::None; }
};

// The store file for these environment values (either may be null or empty):
// XDG_CONFIG_HOME when it is an absolute path, else HOME/.config. Empty when
// neither gives a folder (HOME unset or empty: no guess from elsewhere).
std::string LocaleStoreFile(const char* xdgConfigHome, const char* home);
// The store file of the current user, from the process environment.
std::string LocaleStoreFile();

// How long a write waits for another writer's lock by default.
inline constexpr std::chrono::milliseconds kLockPatience{2000};

// Sets the value named `valueName` to `value`, or removes it when there is
// none (removing an absent value changes nothing). The key (file and folders)
// is created when it is missing. When `onlyIf` is given, the file is changed
// only when it says yes to the value found (none when absent); otherwise the
// write succeeds without a change. The folder's lock is tried for `patience`
// (sleeping between tries), then the write fails with EWOULDBLOCK. On failure
// the file is as it was.
LanguageError WriteLocaleValue(const std::string& storeFile, std::string_view valueName,
                               std::optional<std::string_view> value,
                               const std::function<bool(const std::optional<std::string>&)>& onlyIf = {},
                               std::chrono::milliseconds patience = kLockPatience);

// Several values in one write, under one lock: each set, or removed where it
// has none. `onlyIf`, when given, is asked first with a lookup of the file's
// values by name; no means no change, and success.
using LocaleValues = std::vector<std::pair<std::string, std::optional<std::string>>>;
using LocaleValueLookup = std::function<std::optional<std::string>(std::string_view valueName)>;
using LocaleValueCheck = std::function<bool(const LocaleValueLookup& lookup)>;
LanguageError WriteLocaleValues(const std::string& storeFile, const LocaleValues& values,
                                const LocaleValueCheck& onlyIf = {},
                                std::chrono::milliseconds patience = kLockPatience);

// WriteLocaleOverride: stores `locale` when it is exactly 3 bytes long; any
// other length, the empty text included, removes the value.
LanguageError WriteLocaleOverride(const std::string& storeFile, std::string_view valueName, std::string_view locale);

// The value named `valueName` exactly as stored, or none.
std::optional<std::string> ReadLocaleValue(const std::string& storeFile, std::string_view valueName);

// The override the program file `valueName` starts with: its value, or when
// it has none (or one longer than 4 bytes) the key's default value; empty when
// neither is there or the file cannot be read.
std::string ReadLocaleOverride(const std::string& storeFile, std::string_view valueName);

} // namespace lumivar
