// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The clipboard held open by another thread for as long as the object lives,
// as another program holding it would: a copy meanwhile cannot have it.
#pragma once

#include <thread>
#include <windows.h>

namespace lumivar::win32 {

class HeldClipboard {
public:
    HeldClipboard() {
        holder_ = std::thread([this] {
            const bool held = OpenClipboard(nullptr);
            SetEvent(opened_);
            WaitForSingleObject(release_, INFINITE);
            if (held)
                CloseClipboard();
        });
        WaitForSingleObject(opened_, INFINITE);
    }
    ~HeldClipboard() {
        SetEvent(release_);
        holder_.join();
        CloseHandle(opened_);
        CloseHandle(release_);
    }
    HeldClipboard(const HeldClipboard&) = delete;
    HeldClipboard& operator=(const HeldClipboard&) = delete;

private:
    HANDLE opened_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread holder_;
};

} // namespace lumivar::win32
