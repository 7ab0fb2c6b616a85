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
// backslash escapes: \\ \" \n \r \t and \xHH (any byte). Every other byte,
// including non-ASCII ones, stands for itself, so any path round-trips, byte
// for byte. The name @ (unquoted) is the key's default value. Lines that are
// not value lines (comments, the key line, anything unreadable) are kept as
// they are when the file is rewritten.
//
// Writes replace the file atomically (temporary file in the same folder,
// flushed, then renamed over it) under an exclusive lock of the folder, so a
// crash, a full disk or a second program writing at the same moment never
// loses or corrupts other programs' values. The lock is never waited for in
// the kernel: it is tried again for at most kLockPatience, then the write
// fails with EWOULDBLOCK. A write changes nothing but the lines of its own
// value; every other line stays byte for byte (line ends, a last line without
// one). A store that is a symbolic link is written where the link points and
// stays a link. Temporary files that a writer left behind when it died are
// removed by the next write. A missing, unreadable or nonsensical file counts
// as "no override".
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace lumivar {

// The store file for these environment values (either may be null or empty):
// XDG_CONFIG_HOME when it is an absolute path, else HOME/.config. Empty when
// neither gives a folder.
std::string LocaleStoreFile(const char* xdgConfigHome, const char* home);

// The store file of the current user, from the process environment.
std::string LocaleStoreFile();

// How long a write tries to take the store's lock.
inline constexpr std::chrono::milliseconds kLockPatience{2000};

// What a write returns when the store is there but is not a regular file (a
// pipe, a device, a socket). Outside the range of errno values, so no system
// call's error (an EINVAL from mkostemp, rename or fsync) can be taken for it.
inline constexpr int kStoreNotRegularFile = 0x10000;

// Stores `locale` as the override of the program file `valueName` when it is
// exactly 3 bytes long; any other length, the empty text included, removes
// the value (removing an absent value changes nothing). The key (file and
// folders) is created when it is missing. Returns 0 on success, else an errno
// value (EACCES, ENOSPC, EWOULDBLOCK for a lock held too long, EFBIG for a
// store too large to be ours, ...) or kStoreNotRegularFile; the file is then
// as it was, and `failedPath` (when given) names the file or folder that
// failed.
int WriteLocaleOverride(const std::string& storeFile, std::string_view valueName,
                        std::string_view locale, std::string* failedPath = nullptr);

// The override the program file `valueName` starts with: its value, or when
// it has none (or one longer than 4 bytes) the key's default value; empty when
// neither is there or the file cannot be read.
std::string ReadLocaleOverride(std::string_view valueName);
std::string ReadLocaleOverride(const std::string& storeFile, std::string_view valueName);

} // namespace lumivar
