// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "localestore.h"
#include "lockholder.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using lumivar::LocaleStoreFile;
using lumivar::ReadLocaleOverride;

namespace {

// A write's error as a number: 0, an errno value, or below 0 the store's own
// reasons; `failedPath` (when given) names the file or folder that failed.
using Kind = lumivar::LanguageError::Kind;
constexpr int kStoreNotRegularFile = -int(Kind::NotRegularFile);
constexpr int kStoreWriteProtected = -int(Kind::WriteProtected);
constexpr int kStoreOtherOwner = -int(Kind::OtherOwner);
int Code(const lumivar::LanguageError& result, std::string* failedPath = nullptr) {
    if (failedPath != nullptr)
        *failedPath = result.path;
    return result.kind == Kind::Store ? result.code : -int(result.kind);
}
int WriteLocaleOverride(const std::string& store, std::string_view name, std::string_view locale,
                        std::string* failedPath = nullptr) {
    return Code(lumivar::WriteLocaleOverride(store, name, locale), failedPath);
}

std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Spit(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

class LocaleStore : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "lumivar-store-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        store_ = LocaleStoreFile((root_ / "config").c_str(), "/nonexistent");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (const auto& entry : fs::recursive_directory_iterator(root_, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root_, ignored);
    }

    fs::path root_;
    std::string store_;
};

class AwkwardPaths : public LocaleStore, public ::testing::WithParamInterface<std::string> {};

TEST_P(AwkwardPaths, StoreAndRemoveRoundTripWithoutTouchingOtherValues) {
    const std::string path = GetParam();
    const std::string other = "/usr/local/bin/other program";
    ASSERT_EQ(WriteLocaleOverride(store_, other, "DEU"), 0);

    ASSERT_EQ(WriteLocaleOverride(store_, path, "ENU"), 0);
    EXPECT_EQ(ReadLocaleOverride(store_, path), "ENU");
    EXPECT_EQ(ReadLocaleOverride(store_, other), "DEU");
    // A second store of the same value keeps one entry.
    ASSERT_EQ(WriteLocaleOverride(store_, path, "ENU"), 0);
    ASSERT_EQ(WriteLocaleOverride(store_, path, ""), 0);
    EXPECT_EQ(ReadLocaleOverride(store_, path), "");
    EXPECT_EQ(ReadLocaleOverride(store_, other), "DEU");
    EXPECT_NE(Slurp(store_).find("[HKEY_CURRENT_USER\\Software\\Borland\\Locales]\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Names, AwkwardPaths,
                         ::testing::Values("/opt/photo tools/lumivar", "/x/a=b/lumivar", "/x/[Locales]/lumivar",
                                           "/x/a;b#c/lumivar", "C:\\Programme\\Lumivar\\LUMIVAR.EXE",
                                           "/home/jürgen/Größe/lumivar", "/x/line\nbreak\r/lumivar",
                                           "/x/\"quoted\"/it's/lumivar", "/x/$HOME/`id`/lumivar",
                                           std::string("/x/\xff\xfe\x01\x7f/lumivar"), "/x/trailing blank /lumivar ",
                                           "\\x41\\\"", "@", "/x/\t/lumivar", std::string(3000, 'p')));

TEST_F(LocaleStore, OnlyExactlyThreeCharactersStoreAValue) {
    const std::string path = "/opt/lumivar";
    for (const char* remover : {"", "EN", "ENUS", "ENGLISH"}) {
        ASSERT_EQ(WriteLocaleOverride(store_, path, "ENU"), 0);
        ASSERT_EQ(WriteLocaleOverride(store_, path, remover), 0) << remover;
        EXPECT_EQ(ReadLocaleOverride(store_, path), "") << remover;
    }
    ASSERT_EQ(WriteLocaleOverride(store_, path, "FRA"), 0);
    EXPECT_EQ(ReadLocaleOverride(store_, path), "FRA");
}

TEST_F(LocaleStore, CreatesTheKeyWhenMissing) {
    ASSERT_FALSE(fs::exists(root_ / "config"));
    ASSERT_EQ(WriteLocaleOverride(store_, "/opt/lumivar", "ENU"), 0);
    EXPECT_EQ(fs::path(store_), root_ / "config" / "Borland" / "Locales");
    EXPECT_EQ(ReadLocaleOverride(store_, "/opt/lumivar"), "ENU");
    // Only the store itself: no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "config" / "Borland"), fs::directory_iterator()), 1);
}

TEST_F(LocaleStore, RemovingAnAbsentValueChangesNothing) {
    EXPECT_EQ(WriteLocaleOverride(store_, "/opt/lumivar", ""), 0);
    EXPECT_EQ(ReadLocaleOverride(store_, "/opt/lumivar"), "");

    ASSERT_EQ(WriteLocaleOverride(store_, "/opt/other", "ENU"), 0);
    const std::string before = Slurp(store_);
    EXPECT_EQ(WriteLocaleOverride(store_, "/opt/lumivar", ""), 0);
    EXPECT_EQ(Slurp(store_), before);
}

TEST_F(LocaleStore, CorruptFileMeansNoOverrideAndIsRepairedWithoutLosingLines) {
    const std::string garbage = std::string("\x00\xff\x7f binary\n", 11) +
                                "\"/opt/lumivar\"=\"ENU\n"        // no closing quote
                                "\"/opt/lumivar\"=\"ENU\" junk\n" // text after the value
                                "\"/opt/lumivar\"=\"E\\qU\"\n"    // unknown escape
                                "\"/opt/lumivar\"=\"\\x4\"\n"     // short byte escape
                                "\"/opt/lumivar\"\n"              // no value
                                "[HKEY_CURRENT_USER\\Software\\Borland\\Locales\n" +
                                std::string(100000, '"') + "\n\"/opt/other\"=\"DEU\"\r\n" + "no newline at the end";
    Spit(store_, garbage);
    EXPECT_EQ(ReadLocaleOverride(store_, "/opt/lumivar"), "");
    EXPECT_EQ(ReadLocaleOverride(store_, "/opt/other"), "DEU");

    ASSERT_EQ(WriteLocaleOverride(store_, "/opt/lumivar", "ENU"), 0);
    EXPECT_EQ(ReadLocaleOverride(store_, "/opt/lumivar"), "ENU");
    EXPECT_EQ(ReadLocaleOverride(store_, "/opt/other"), "DEU");
    ASSERT_EQ(WriteLocaleOverride(store_, "/opt/lumivar", ""), 0);
    EXPECT_EQ(Slurp(store_), garbage); // byte for byte, no line end added
}

TEST_F(LocaleStore, UnreadableOrUnwritableStoreFailsQuietly) {
    // A folder in place of the file: unreadable even for root.
    fs::create_directories(store_);
    EXPECT_EQ(ReadLocaleOverride(store_, "/opt/lumivar"), "");
    EXPECT_NE(WriteLocaleOverride(store_, "/opt/lumivar", "ENU"), 0);
    EXPECT_NE(WriteLocaleOverride(store_, "/opt/lumivar", ""), 0);

    // The config folder lies below a file: the key cannot be created.
    Spit(root_ / "file", "x");
    const std::string below = LocaleStoreFile((root_ / "file" / "config").c_str(), nullptr);
    EXPECT_EQ(WriteLocaleOverride(below, "/opt/lumivar", "ENU"), ENOTDIR);
    EXPECT_EQ(ReadLocaleOverride(below, "/opt/lumivar"), "");
}

TEST_F(LocaleStore, ReadOnlyConfigFolderLeavesTheStoreAsItWas) {
    ASSERT_EQ(WriteLocaleOverride(store_, "/opt/other", "DEU"), 0);
    const std::string before = Slurp(store_);
    const fs::path folder = fs::path(store_).parent_path();
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    const int result = WriteLocaleOverride(store_, "/opt/lumivar", "ENU");
    if (::geteuid() != 0) { // root writes anyway
        EXPECT_EQ(result, EACCES);
        EXPECT_EQ(ReadLocaleOverride(store_, "/opt/lumivar"), "");
    }
    EXPECT_EQ(ReadLocaleOverride(store_, "/opt/other"), "DEU");
    fs::permissions(folder, fs::perms::owner_all);
    if (::geteuid() != 0) {
        EXPECT_EQ(Slurp(store_), before);
    }
}

TEST_F(LocaleStore, DefaultValueStandsInAndLongValuesDoNotCount) {
    Spit(store_, "@=\"DEU\"\n\"/opt/long\"=\"ENGLISH\"\n\"/opt/short\"=\"EN\"\n");
    EXPECT_EQ(ReadLocaleOverride(store_, "/opt/lumivar"), "DEU");
    EXPECT_EQ(ReadLocaleOverride(store_, "/opt/long"), "DEU");
    EXPECT_EQ(ReadLocaleOverride(store_, "/opt/short"), "EN");
}

TEST_F(LocaleStore, ConcurrentWritersLoseNoValue) {
    constexpr int kWriters = 6;
    constexpr int kRounds = 16;
    for (int w = 0; w < kWriters; ++w) {
        if (::fork() == 0) {
            int failures = 0;
            const std::string name = "/opt/writer " + std::to_string(w);
            // The writers queue for the lock; each waits as long as the whole
            // queue may take, also in a sanitizer build, where a write is slow.
            const auto write = [&](const std::string& valueName, std::optional<std::string_view> value) {
                return lumivar::WriteLocaleValue(store_, valueName, value, {}, std::chrono::minutes(2)) ? 1 : 0;
            };
            for (int r = 0; r < kRounds; ++r) {
                failures += write(name, "ENU");
                failures += write(name + " gone", r % 2 ? std::nullopt : std::optional<std::string_view>("DEU"));
            }
            std::_Exit(failures);
        }
    }
    for (int w = 0; w < kWriters; ++w) {
        int status = 0;
        ASSERT_GT(::wait(&status), 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int w = 0; w < kWriters; ++w) {
        const std::string name = "/opt/writer " + std::to_string(w);
        EXPECT_EQ(ReadLocaleOverride(store_, name), "ENU") << name;
        EXPECT_EQ(ReadLocaleOverride(store_, name + " gone"), "") << name;
    }
}

TEST(LocaleStoreFile, FollowsTheXdgRules) {
    EXPECT_EQ(LocaleStoreFile("/cfg", "/home/u"), "/cfg/Borland/Locales");
    EXPECT_EQ(LocaleStoreFile("/cfg/", "/home/u"), "/cfg/Borland/Locales");
    EXPECT_EQ(LocaleStoreFile("relative", "/home/u"), "/home/u/.config/Borland/Locales");
    EXPECT_EQ(LocaleStoreFile("", "/home/u"), "/home/u/.config/Borland/Locales");
    EXPECT_EQ(LocaleStoreFile(nullptr, "/home/u"), "/home/u/.config/Borland/Locales");
    EXPECT_EQ(LocaleStoreFile(nullptr, nullptr), "");
    EXPECT_EQ(LocaleStoreFile("/", nullptr), "/Borland/Locales");
}

} // namespace

// Lines that are not ours stay byte for byte: CRLF line ends, a last line
// without a line end, our own line keeps its line end when it is replaced.
TEST_F(LocaleStore, OtherLinesSurviveByteForByte) {
    const std::string others = "; comment\r\n[HKEY_CURRENT_USER\\Software\\Borland\\Locales]\r\n"
                               "\"/opt/other\"=\"DEU\"\r\n\"/opt/last\"=\"ENU\"";
    Spit(store_, others);
    ASSERT_EQ(WriteLocaleOverride(store_, "/opt/lumivar", "ENU"), 0);
    EXPECT_EQ(Slurp(store_), "; comment\r\n[HKEY_CURRENT_USER\\Software\\Borland\\Locales]\r\n"
                             "\"/opt/other\"=\"DEU\"\r\n\"/opt/lumivar\"=\"ENU\"\n"
                             "\"/opt/last\"=\"ENU\"");
    ASSERT_EQ(WriteLocaleOverride(store_, "/opt/last", "DEU"), 0);
    EXPECT_EQ(ReadLocaleOverride(store_, "/opt/last"), "DEU");
    ASSERT_EQ(WriteLocaleOverride(store_, "/opt/last", "ENU"), 0);
    ASSERT_EQ(WriteLocaleOverride(store_, "/opt/lumivar", ""), 0);
    EXPECT_EQ(Slurp(store_), others);

    Spit(store_, "\"/opt/lumivar\"=\"ENU\"\r\n; tail");
    ASSERT_EQ(WriteLocaleOverride(store_, "/opt/lumivar", "DEU"), 0);
    EXPECT_EQ(Slurp(store_), "\"/opt/lumivar\"=\"DEU\"\r\n; tail");
}

// Duplicates of our value (in any number) go in one pass; the first place
// is kept.
TEST_F(LocaleStore, DuplicatesOfOurValueGoInOnePass) {
    std::string content = "; head\n";
    for (int i = 0; i < 20000; ++i)
        content += "\"/opt/lumivar\"=\"ENU\"\n\"/opt/other\"=\"DEU\"\n";
    Spit(store_, content);
    ASSERT_EQ(WriteLocaleOverride(store_, "/opt/lumivar", "DEU"), 0);
    std::string expected = "; head\n\"/opt/lumivar\"=\"DEU\"\n";
    for (int i = 0; i < 20000; ++i)
        expected += "\"/opt/other\"=\"DEU\"\n";
    EXPECT_EQ(Slurp(store_), expected);
}

// A store that is a symbolic link (a dotfile manager's) stays one: the write
// goes to its target, in the target's folder.
TEST_F(LocaleStore, SymlinkedStoreKeepsItsLink) {
    const fs::path target = root_ / "dotfiles" / "Locales";
    Spit(target, "; mine\n");
    fs::create_directories(fs::path(store_).parent_path());
    fs::create_symlink("../../dotfiles/Locales", store_);
    ASSERT_EQ(WriteLocaleOverride(store_, "/opt/lumivar", "ENU"), 0);
    EXPECT_TRUE(fs::is_symlink(store_));
    EXPECT_EQ(Slurp(target), "; mine\n\"/opt/lumivar\"=\"ENU\"\n");
    EXPECT_EQ(ReadLocaleOverride(store_, "/opt/lumivar"), "ENU");
    for (const auto& entry : fs::directory_iterator(fs::path(store_).parent_path()))
        EXPECT_EQ(entry.path().filename(), "Locales"); // nothing beside the link
}

// A relative link with ".." inside a folder that is itself reached through a
// link: ".." is the parent of the folder the link leads to, as the kernel
// sees it, not of the link's own name. The store beside the linked folder's
// name is a decoy that must stay untouched.
TEST_F(LocaleStore, RelativeLinkInALinkedFolderGoesWhereTheKernelGoes) {
    const fs::path real = root_ / "real" / "Borland";
    const fs::path target = root_ / "real" / "dotfiles" / "Locales";
    const fs::path decoy = root_ / "config" / "dotfiles" / "Locales";
    Spit(target, "; mine\n");
    Spit(decoy, "; decoy\n");
    fs::create_directories(real);
    fs::create_directory_symlink(real, fs::path(store_).parent_path());
    fs::create_symlink("../dotfiles/Locales", real / "Locales");
    ASSERT_EQ(WriteLocaleOverride(store_, "/opt/lumivar", "ENU"), 0);
    EXPECT_EQ(Slurp(target), "; mine\n\"/opt/lumivar\"=\"ENU\"\n");
    EXPECT_EQ(Slurp(decoy), "; decoy\n");
    EXPECT_TRUE(fs::is_symlink(real / "Locales"));
    EXPECT_EQ(ReadLocaleOverride(store_, "/opt/lumivar"), "ENU");
    for (const fs::path& folder : {real, target.parent_path(), decoy.parent_path()}) {
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename(), "Locales") << entry.path(); // no temporary left
    }
}

// Temporary files that a writer left behind when it died are removed by the
// next write, under both names QSaveFile gives them (with and without a
// leading dot): only our own pattern, only plain files.
TEST_F(LocaleStore, StaleTemporaryFilesAreRemoved) {
    const fs::path folder = fs::path(store_).parent_path();
    Spit(folder / ".Locales.a1B2c3", "half");
    Spit(folder / "Locales.Xy9Z0q", "half");
    Spit(folder / ".Locales.keep", "not ours");
    Spit(folder / ".Locales.a1B2c3d", "not ours");
    Spit(folder / "Locales.a1-2c3", "not ours");
    Spit(folder / "Other.a1B2c3", "not ours");
    fs::create_directory(folder / ".Locales.Dir123");
    fs::create_directory(folder / "Locales.Dir456");
    ASSERT_EQ(WriteLocaleOverride(store_, "/opt/lumivar", "ENU"), 0);
    for (const char* gone : {".Locales.a1B2c3", "Locales.Xy9Z0q"})
        EXPECT_FALSE(fs::exists(folder / gone)) << gone;
    for (const char* kept :
         {".Locales.keep", ".Locales.a1B2c3d", "Locales.a1-2c3", "Other.a1B2c3", ".Locales.Dir123", "Locales.Dir456"})
        EXPECT_TRUE(fs::exists(folder / kept)) << kept;
}

// A write that would make the file larger than a reader takes is refused
// before anything is written: the file stays byte for byte, every other
// program's values with it.
TEST_F(LocaleStore, WritePastTheSizeLimitIsRefused) {
    const std::string line = "\"/opt/other\"=\"DEU\"\n";
    std::string content = line;
    content.resize(16 * 1024 * 1024 - 4, ';'); // a comment up to just below the limit
    content += "\n";
    Spit(store_, content);
    std::string failed;
    EXPECT_EQ(WriteLocaleOverride(store_, "/opt/lumivar", "ENU", &failed), EFBIG);
    EXPECT_EQ(failed, store_);
    EXPECT_EQ(Slurp(store_), content);
    EXPECT_EQ(ReadLocaleOverride(store_, "/opt/other"), "DEU");
    EXPECT_EQ(WriteLocaleOverride(store_, "/opt/other", ""), 0); // shrinking still works
}

// Another user's store, even one this user may write through a shared
// group, is never replaced: it would become this user's file.
TEST_F(LocaleStore, OtherUsersStoreIsNotTakenOver) {
    Spit(store_, "\"/opt/other\"=\"DEU\"\n");
    const uid_t other = ::geteuid() == 0 ? 65534 : ::geteuid() + 1;
    if (::chown(store_.c_str(), other, ::getegid()) != 0)
        GTEST_SKIP() << "cannot give a file to another user here";
    ::chmod(store_.c_str(), 0666);
    std::string failed;
    EXPECT_EQ(WriteLocaleOverride(store_, "/opt/lumivar", "ENU", &failed), kStoreOtherOwner);
    EXPECT_EQ(failed, store_);
    struct stat info {};
    ASSERT_EQ(::stat(store_.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, other);
    EXPECT_EQ(Slurp(store_), "\"/opt/other\"=\"DEU\"\n");
}

// A conditional write (the switch's rollback) changes the file only when it
// still holds what the condition expects: another writer's newer value stays.
TEST_F(LocaleStore, ConditionalWriteLeavesAnotherWritersValue) {
    const auto ifEnglish = [](const std::optional<std::string>& now) { return now == "ENU"; };
    ASSERT_EQ(WriteLocaleOverride(store_, "/opt/lumivar", "ENU"), 0);
    EXPECT_EQ(Code(lumivar::WriteLocaleValue(store_, "/opt/lumivar", std::nullopt, ifEnglish)), 0);
    EXPECT_EQ(lumivar::ReadLocaleValue(store_, "/opt/lumivar"), std::nullopt);
    ASSERT_EQ(WriteLocaleOverride(store_, "/opt/lumivar", "DEU"), 0); // another writer
    EXPECT_EQ(Code(lumivar::WriteLocaleValue(store_, "/opt/lumivar", std::nullopt, ifEnglish)), 0);
    EXPECT_EQ(ReadLocaleOverride(store_, "/opt/lumivar"), "DEU");
}

// Several values in one write: the condition sees every value of the file,
// and a "no" changes none of them.
TEST_F(LocaleStore, SeveralValuesInOneConditionalWrite) {
    ASSERT_EQ(WriteLocaleOverride(store_, "/opt/other", "DEU"), 0);
    ASSERT_EQ(WriteLocaleOverride(store_, "/opt/lumivar", "ENU"), 0);
    const auto ifMarked = [](const lumivar::LocaleValueLookup& lookup) {
        return lookup("/opt/lumivar") == "ENU" && lookup("/opt/lumivar|switch") == "a#1";
    };
    EXPECT_EQ(
        Code(lumivar::WriteLocaleValues(store_, {{"/opt/lumivar", "DEU"}, {"/opt/lumivar|switch", "b#1"}}, ifMarked)),
        0);
    EXPECT_EQ(ReadLocaleOverride(store_, "/opt/lumivar"), "ENU"); // no mark a#1: unchanged
    EXPECT_EQ(lumivar::ReadLocaleValue(store_, "/opt/lumivar|switch"), std::nullopt);
    EXPECT_EQ(Code(lumivar::WriteLocaleValues(store_, {{"/opt/lumivar|switch", "a#1"}})), 0);
    EXPECT_EQ(Code(lumivar::WriteLocaleValues(store_, {{"/opt/lumivar", std::nullopt}, {"/opt/lumivar|switch", "b#1"}},
                                              ifMarked)),
              0);
    EXPECT_EQ(lumivar::ReadLocaleValue(store_, "/opt/lumivar"), std::nullopt);
    EXPECT_EQ(lumivar::ReadLocaleValue(store_, "/opt/lumivar|switch"), "b#1");
    EXPECT_EQ(lumivar::ReadLocaleValue(store_, "/opt/other"), "DEU"); // another program's stays
}

// An unset HOME, or one that is no UTF-8 text, fails
// with its own reason, and nothing is created.
TEST_F(LocaleStore, UnusableHomeCreatesNothing) {
    EXPECT_EQ(Code(lumivar::WriteLocaleOverride(LocaleStoreFile(nullptr, nullptr), "/x", "ENU")), -int(Kind::NoHome));
    const std::string home = (root_ / "h\xff\xfe").string();
    const std::string store = LocaleStoreFile(nullptr, home.c_str());
    std::string failed;
    EXPECT_EQ(Code(lumivar::WriteLocaleOverride(store, "/x", "ENU"), &failed), -int(Kind::HomeNotEncoded));
    EXPECT_EQ(failed, store);
    EXPECT_FALSE(fs::exists(home));
}

// A lock held by another process (a writer stopped with Ctrl-Z, a hung
// network home) makes the write fail after a bounded retry instead of
// waiting for as long as the holder lives; the file stays as it was.
TEST_F(LocaleStore, LockHeldElsewhereFailsAfterTheRetry) {
    ASSERT_EQ(WriteLocaleOverride(store_, "/opt/other", "DEU"), 0);
    const std::string before = Slurp(store_);
    const pid_t holder = lumivar::test::HoldFolderLock(fs::path(store_).parent_path());
    ASSERT_GT(holder, 0);
    EXPECT_EQ(WriteLocaleOverride(store_, "/opt/lumivar", "ENU"), EWOULDBLOCK);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(Slurp(store_), before);
    EXPECT_EQ(WriteLocaleOverride(store_, "/opt/lumivar", "ENU"), 0);
}

// What failed is named: the folder that cannot be made, the file that
// cannot be read (also one that is no plain file, with the store's own code).
TEST_F(LocaleStore, FailureNamesThePath) {
    Spit(root_ / "file", "x");
    const std::string below = LocaleStoreFile((root_ / "file" / "config").c_str(), nullptr);
    std::string failed;
    EXPECT_EQ(WriteLocaleOverride(below, "/opt/lumivar", "ENU", &failed), ENOTDIR);
    EXPECT_EQ(failed, (root_ / "file" / "config" / "Borland").string());
    fs::create_directories(store_);
    EXPECT_EQ(WriteLocaleOverride(store_, "/opt/lumivar", "ENU", &failed), EISDIR);
    EXPECT_EQ(failed, store_);
    fs::remove(store_);
    ASSERT_EQ(::mkfifo(store_.c_str(), 0600), 0);
    EXPECT_EQ(WriteLocaleOverride(store_, "/opt/lumivar", "ENU", &failed), kStoreNotRegularFile);
    EXPECT_EQ(failed, store_);
}

// A store file the user made read-only (its mode denies writing, which root
// would otherwise ignore) is never replaced: not directly, not through a
// link; byte for byte and mode for mode as it was.
TEST_F(LocaleStore, WriteProtectedStoreStaysAsItWas) {
    const fs::path target = root_ / "dotfiles" / "Locales";
    for (const fs::path& file : {fs::path(store_), target}) {
        Spit(file, "; mine\r\n\"/opt/other\"=\"DEU\"");
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    const fs::path link = root_ / "linked" / "Borland" / "Locales";
    fs::create_directories(link.parent_path());
    fs::create_symlink(target, link);
    for (const fs::path& store : {fs::path(store_), link}) {
        std::string failed;
        EXPECT_EQ(WriteLocaleOverride(store, "/opt/lumivar", "ENU", &failed), kStoreWriteProtected);
        EXPECT_EQ(failed, store == link ? target.string() : store_);
        EXPECT_EQ(WriteLocaleOverride(store, "/opt/other", ""), kStoreWriteProtected);
    }
    for (const fs::path& file : {fs::path(store_), target}) {
        EXPECT_EQ(Slurp(file), "; mine\r\n\"/opt/other\"=\"DEU\"");
        EXPECT_EQ(fs::status(file).permissions(),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    EXPECT_TRUE(fs::is_symlink(link));
}

// A value is put back exactly as it was, also an unusual one or none.
TEST_F(LocaleStore, ValuePutBackAsItWas) {
    Spit(store_, "\"/opt/lumivar\"=\"\"\r\n; tail");
    const std::string before = Slurp(store_);
    const std::optional<std::string> value = lumivar::ReadLocaleValue(store_, "/opt/lumivar");
    ASSERT_EQ(value, std::optional<std::string>(""));
    ASSERT_EQ(WriteLocaleOverride(store_, "/opt/lumivar", "ENU"), 0);
    EXPECT_FALSE(lumivar::WriteLocaleValue(store_, "/opt/lumivar", value));
    EXPECT_EQ(Slurp(store_), before);
    EXPECT_EQ(lumivar::ReadLocaleValue(store_, "/opt/none"), std::nullopt);
    EXPECT_FALSE(lumivar::WriteLocaleValue(store_, "/opt/none", std::nullopt));
    EXPECT_EQ(Slurp(store_), before);
}
