// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "localestore.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using lumivar::LocaleStoreFile;
using lumivar::ReadLocaleOverride;
using lumivar::WriteLocaleOverride;

namespace {

// Reads in binary mode so that bytes such as \r and zero reach the comparisons unchanged. A file
// that cannot be opened gives an empty string, not an error.
std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file, creating the folders above it first because an ofstream does not create
// them. The stream is a temporary, so the content is flushed and closed before the function
// returns and the store reads it.
void Spit(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

// Gives each test its own temporary folder and a store path below it. Neither the store nor its
// folders exist until a test writes them, so tests can check the very first write.
class LocaleStore : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable string;
        // afterwards pattern holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "lumivar-store-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // The config folder is absolute and therefore wins; the home folder in the second argument
        // is not used.
        store_ = LocaleStoreFile((root_ / "config").c_str(), "/nonexistent");
    }
    void TearDown() override {
        // With an error code these calls report instead of throwing, so a failed cleanup does not
        // add an exception to the test's own result.
        std::error_code ignored;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
        // The iterator enters a folder when it is advanced, after the loop body has given that
        // folder its rights back. Without those rights remove_all could not empty a folder that a
        // test made read-only.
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
    // A second entry acts as a witness: storing or removing the awkward path must leave it at DEU.
    ASSERT_EQ(WriteLocaleOverride(store_, other, "DEU"), 0);

    ASSERT_EQ(WriteLocaleOverride(store_, path, "ENU"), 0);
    EXPECT_EQ(ReadLocaleOverride(store_, path), "ENU");
    EXPECT_EQ(ReadLocaleOverride(store_, other), "DEU");
    // A second store of the same value keeps one entry.
    ASSERT_EQ(WriteLocaleOverride(store_, path, "ENU"), 0);
    // One removal has to be enough after two stores: an entry still left for path would make the
    // next read return ENU.
    ASSERT_EQ(WriteLocaleOverride(store_, path, ""), 0);
    EXPECT_EQ(ReadLocaleOverride(store_, path), "");
    EXPECT_EQ(ReadLocaleOverride(store_, other), "DEU");
    // The section line is still there after the removal, with single backslashes in the file; the
    // doubled ones belong to the C++ literal.
    EXPECT_NE(Slurp(store_).find("[HKEY_CURRENT_USER\\Software\\Borland\\Locales]\n"),
              std::string::npos);
}

// The names hold characters that mean something in the store file (quote, backslash, equals sign,
// brackets, @), line ends, bytes that are not UTF-8 and 3000 characters in a row. "\\x41\\\"" is
// the six characters \x41\" and must come back as those, not as an unescaped A and quote.
INSTANTIATE_TEST_SUITE_P(Names, AwkwardPaths,
                         ::testing::Values("/opt/photo tools/lumivar", "/x/a=b/lumivar",
                                           "/x/[Locales]/lumivar", "/x/a;b#c/lumivar",
                                           "C:\\Programme\\Lumivar\\LUMIVAR.EXE",
                                           "/home/jürgen/Größe/lumivar", "/x/line\nbreak\r/lumivar",
                                           "/x/\"quoted\"/it's/lumivar", "/x/$HOME/`id`/lumivar",
                                           std::string("/x/\xff\xfe\x01\x7f/lumivar"),
                                           "/x/trailing blank /lumivar ", "\\x41\\\"", "@",
                                           "/x/\t/lumivar", std::string(3000, 'p')));

TEST_F(LocaleStore, OnlyExactlyThreeCharactersStoreAValue) {
    const std::string path = "/opt/lumivar";
    // Texts of 0, 2, 4 and 7 characters all act as a removal and still return 0. ENU is stored
    // anew in each round, so there is something to remove.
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
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "config" / "Borland"),
                            fs::directory_iterator()),
              1);
}

TEST_F(LocaleStore, RemovingAnAbsentValueChangesNothing) {
    EXPECT_EQ(WriteLocaleOverride(store_, "/opt/lumivar", ""), 0);
    EXPECT_EQ(ReadLocaleOverride(store_, "/opt/lumivar"), "");

    ASSERT_EQ(WriteLocaleOverride(store_, "/opt/other", "ENU"), 0);
    // Comparing the bytes, not just the values, shows that a removal without a match does not
    // reformat the file.
    const std::string before = Slurp(store_);
    EXPECT_EQ(WriteLocaleOverride(store_, "/opt/lumivar", ""), 0);
    EXPECT_EQ(Slurp(store_), before);
}

TEST_F(LocaleStore, CorruptFileMeansNoOverrideAndIsRepairedWithoutLosingLines) {
    // The length is passed explicitly because the first byte is zero, which would otherwise end
    // the string at once.
    const std::string garbage = std::string("\x00\xff\x7f binary\n", 12) +
                                "\"/opt/lumivar\"=\"ENU\n"        // no closing quote
                                "\"/opt/lumivar\"=\"ENU\" junk\n" // text after the value
                                "\"/opt/lumivar\"=\"E\\qU\"\n"    // unknown escape
                                "\"/opt/lumivar\"=\"\\x4\"\n"     // short byte escape
                                "\"/opt/lumivar\"\n"              // no value
                                "[HKEY_CURRENT_USER\\Software\\Borland\\Locales\n" +
                                std::string(100000, '"') + "\n\"/opt/other\"=\"DEU\"\r\n" +
                                "no newline at the end";
    Spit(store_, garbage);
    EXPECT_EQ(ReadLocaleOverride(store_, "/opt/lumivar"), "");
    // This entry is found although it follows broken lines, has no valid section line above it and
    // ends in \r\n.
    EXPECT_EQ(ReadLocaleOverride(store_, "/opt/other"), "DEU");

    // Whatever this store adds, including any line end after the unterminated last line, the
    // removal below must take out again, because the final comparison is with the original bytes.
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
    // A regular file stands where a folder is needed, hence ENOTDIR. The null home folder does not
    // matter, since the config path is absolute.
    const std::string below = LocaleStoreFile((root_ / "file" / "config").c_str(), nullptr);
    EXPECT_EQ(WriteLocaleOverride(below, "/opt/lumivar", "ENU"), ENOTDIR);
    EXPECT_EQ(ReadLocaleOverride(below, "/opt/lumivar"), "");
}

TEST_F(LocaleStore, ReadOnlyConfigFolderLeavesTheStoreAsItWas) {
    ASSERT_EQ(WriteLocaleOverride(store_, "/opt/other", "DEU"), 0);
    const std::string before = Slurp(store_);
    const fs::path folder = fs::path(store_).parent_path();
    // Read and search rights stay, so the store can still be read. The file keeps its own write
    // right; the EACCES expected below therefore comes from changing entries in the folder.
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
    // An unquoted @ names the default value. ENGLISH is too long to count, so the default DEU
    // answers for it, while EN is returned as it stands, although writing EN would remove the
    // entry.
    Spit(store_, "@=\"DEU\"\n\"/opt/long\"=\"ENGLISH\"\n\"/opt/short\"=\"EN\"\n");
    EXPECT_EQ(ReadLocaleOverride(store_, "/opt/lumivar"), "DEU");
    EXPECT_EQ(ReadLocaleOverride(store_, "/opt/long"), "DEU");
    EXPECT_EQ(ReadLocaleOverride(store_, "/opt/short"), "EN");
}

TEST_F(LocaleStore, ConcurrentWritersLoseNoValue) {
    // Six processes make 16 rounds of two writes, 192 changes to one file. A writer that saved an
    // outdated copy would wipe out another's entry.
    constexpr int kWriters = 6;
    constexpr int kRounds = 16;
    for (int w = 0; w < kWriters; ++w) {
        if (::fork() == 0) {
            int failures = 0;
            const std::string name = "/opt/writer " + std::to_string(w);
            for (int r = 0; r < kRounds; ++r) {
                failures += WriteLocaleOverride(store_, name, "ENU") != 0;
                // Even rounds store and odd rounds remove. The last round is 15, so this entry
                // ends up absent; an odd kRounds would leave DEU behind.
                failures += WriteLocaleOverride(store_, name + " gone", r % 2 ? "" : "DEU") != 0;
            }
            // The child must not return into the test runner, where TearDown would delete the
            // folder the others still use. At most 32 failures are counted, which fits the eight
            // bits of an exit status, so a failure cannot wrap round to 0.
            std::_Exit(failures);
        }
    }
    for (int w = 0; w < kWriters; ++w) {
        int status = 0;
        // All children have to finish before the values are read. If a fork failed, wait runs out
        // of children and the assertion stops the test.
        ASSERT_GT(::wait(&status), 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int w = 0; w < kWriters; ++w) {
        const std::string name = "/opt/writer " + std::to_string(w);
        EXPECT_EQ(ReadLocaleOverride(store_, name), "ENU") << name;
        EXPECT_EQ(ReadLocaleOverride(store_, name + " gone"), "") << name;
    }
}

// An absolute config folder wins, with or without a trailing slash. A relative, empty or null one
// falls back to .config in the home folder, and with neither the path is empty.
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
