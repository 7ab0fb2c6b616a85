// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// F1 and the guide: the file of the window's language beside the program, the
// shell asked to open it once per press, and every failure in the error box
// with the guide's path and its reason.
#include "guide.h"
#include "language/languagemodule.h"
#include "lumivarwindow.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <shellapi.h>
#include <string>
#include <vector>
#include <windows.h>

namespace lumivar::win32 {
namespace {

class Guide : public testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::filesystem::path(temp) / ("lumivar-guide-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::create_directories(folder_);
        program_ = (folder_ / "lumivar.exe").wstring();
        std::filesystem::copy_file(LUMIVAR_TEST_ENU, folder_ / "lumivar.ENU");
        InstallLanguageResources(L"", "", ""); // German
        previousPresenter_ = SetErrorPresenter([this](HWND, const std::wstring& text, const std::wstring& caption) {
            errors_.push_back(caption + L": " + text);
        });
        previousOpener_ = SetShellOpener([this](HWND, const std::wstring& file) {
            opened_.push_back(file);
            return result_;
        });
    }
    void TearDown() override {
        SetShellOpener(previousOpener_);
        SetErrorPresenter(previousPresenter_);
        InstallLanguageResources(L"", "", "");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    void English() { ASSERT_FALSE(InstallLanguageResources(program_, "ENU", "DEU").empty()); }
    void Put(const wchar_t* name) { std::ofstream(folder_ / name) << "<!DOCTYPE html>"; }
    std::wstring In(const wchar_t* name) const { return (folder_ / name).wstring(); }

    std::filesystem::path folder_;
    std::wstring program_;
    std::vector<std::wstring> errors_;
    std::vector<std::wstring> opened_;
    INT_PTR result_ = 42; // the shell's success
    ErrorPresenter previousPresenter_;
    ShellOpener previousOpener_;
};

TEST_F(Guide, TheWindowsLanguageChoosesTheFile) {
    Put(L"guide.html");
    Put(L"guide.de.html");
    EXPECT_EQ(GuidePath(L"C:\\Program Files\\Lumivar\\lumivar.exe"), L"C:\\Program Files\\Lumivar\\guide.de.html");
    EXPECT_TRUE(OpenGuide(nullptr, program_));
    English();
    EXPECT_EQ(GuidePath(L"D:\\tools\\lumivar.exe"), L"D:\\tools\\guide.html");
    EXPECT_TRUE(OpenGuide(nullptr, program_));
    EXPECT_EQ(opened_, (std::vector<std::wstring>{In(L"guide.de.html"), In(L"guide.html")}));
    EXPECT_TRUE(errors_.empty());
}

// What the error box says when the guide does not open, German and English:
// the guide's path and the reason; the shell is not asked for a missing file.
TEST_F(Guide, FailuresNameTheGuideAndTheReason) {
    struct Case {
        bool english;
        const wchar_t* present; // the guide file put beside the program, or none
        INT_PTR shell;          // what the shell answers
        std::wstring reason;
        std::size_t asked; // how often the shell was asked
    };
    const Case cases[] = {
        {false, nullptr, 42, L"nicht vorhanden", 0},
        {true, L"guide.de.html", 42, L"not found", 0}, // the other language's guide is no help
        {false, L"guide.de.html", SE_ERR_NOASSOC, L"kein Programm ist zum Öffnen von HTML-Dateien eingerichtet", 1},
        {true, L"guide.html", SE_ERR_NOASSOC, L"no program is set up to open HTML files", 1},
        {true, L"guide.html", SE_ERR_ACCESSDENIED, L"permission denied", 1},
        {false, L"guide.de.html", 0, L"ShellExecuteW meldet den Fehler 0", 1},
        {true, L"guide.html", SE_ERR_DDEBUSY, L"ShellExecuteW reports error 30", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "english " << c.english << ", shell " << c.shell);
        std::filesystem::remove(folder_ / "guide.html");
        std::filesystem::remove(folder_ / "guide.de.html");
        if (c.present)
            Put(c.present);
        InstallLanguageResources(L"", "", "");
        if (c.english)
            English();
        errors_.clear();
        opened_.clear();
        result_ = c.shell;
        EXPECT_FALSE(OpenGuide(nullptr, program_));
        const std::wstring guide = In(c.english ? L"guide.html" : L"guide.de.html");
        const std::wstring what =
            c.english ? L"The guide cannot be opened: " : L"Die Anleitung kann nicht geöffnet werden: ";
        EXPECT_EQ(errors_, (std::vector<std::wstring>{L"Lumivar: " + what + guide + L": " + c.reason + L"."}));
        EXPECT_EQ(opened_.size(), c.asked);
    }
}

// Opening a folder named like the guide is no success either.
TEST_F(Guide, AFolderIsNoGuide) {
    std::filesystem::create_directories(folder_ / "guide.de.html");
    EXPECT_FALSE(OpenGuide(nullptr, program_));
    EXPECT_TRUE(opened_.empty());
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find(L"nicht vorhanden"), std::wstring::npos) << errors_[0];
}

// F1 in the window, as the message loop hands it over: the guide beside the
// running program (this test program) is opened once per press, never again
// while the key repeats, and the window keeps the key.
TEST_F(Guide, F1InTheWindowOpensTheGuideOncePerPress) {
    const std::filesystem::path beside = std::filesystem::path(ProgramFilePath()).parent_path() / "guide.de.html";
    std::ofstream(beside) << "<!DOCTYPE html>";
    {
        LumivarWindow window(GetModuleHandleW(nullptr));
        HWND box = window.control("EditBrennweite");
        MSG press{box, WM_KEYDOWN, VK_F1, 0x003B0001, 0, {}};
        MSG repeat{box, WM_KEYDOWN, VK_F1, 0x403B0001, 0, {}};
        EXPECT_TRUE(window.PreTranslate(press));
        EXPECT_TRUE(window.PreTranslate(repeat));
        EXPECT_TRUE(window.PreTranslate(repeat));
        EXPECT_TRUE(window.PreTranslate(press));
    }
    std::error_code ignored;
    std::filesystem::remove(beside, ignored);
    EXPECT_EQ(opened_, (std::vector<std::wstring>(2, beside.wstring())));
    EXPECT_TRUE(errors_.empty());
}

} // namespace
} // namespace lumivar::win32
