// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Bytes that record every read made outside them, without a sanitizer: they
// lie flush against a page without access, after them or before them, so the
// first read past their end (or before their start) faults at once. The
// fault handler notes where the read went, opens that page for reading (it
// holds zeros) and lets the read go on, so a test can run to its end and
// then say which reads strayed. One recorder at a time.
#pragma once

#include <QtGlobal>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace lumivar::test {

class BoundsRecorder {
public:
    enum class Flush { End, Start };

    // Room for up to `capacity` bytes, placed against the guard page at
    // `flush`.
    BoundsRecorder(std::size_t capacity, Flush flush) : flush_(flush) {
        page_ = std::size_t(::sysconf(_SC_PAGESIZE));
        room_ = (capacity + page_ - 1) / page_ * page_;
        if (room_ == 0)
            room_ = page_;
        length_ = page_ + room_ + page_;
        void* base = ::mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            qFatal("BoundsRecorder: no memory for %zu bytes", capacity);
        base_ = static_cast<unsigned char*>(base);
        Guard();
        struct sigaction action {};
        action.sa_sigaction = &BoundsRecorder::OnFault;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        active_ = this;
        ::sigaction(SIGSEGV, &action, &previous_);
    }
    ~BoundsRecorder() {
        ::sigaction(SIGSEGV, &previous_, nullptr);
        active_ = nullptr;
        ::munmap(base_, length_);
    }
    BoundsRecorder(const BoundsRecorder&) = delete;
    BoundsRecorder& operator=(const BoundsRecorder&) = delete;

    // Places the bytes (at most the capacity), closes both guard pages again
    // and forgets earlier strays. Returns where the bytes now are.
    const unsigned char* Place(const void* bytes, std::size_t size) {
        Guard();
        data_ = flush_ == Flush::End ? base_ + page_ + room_ - size : base_ + page_;
        size_ = size;
        std::memcpy(const_cast<unsigned char*>(data_), bytes, size);
        strays_ = 0;
        firstStray_ = 0;
        return data_;
    }

    // The reads that went outside the bytes since they were placed, and
    // where the first went, relative to their start (negative: before it).
    int strays() const { return strays_; }
    std::ptrdiff_t firstStray() const { return firstStray_; }

private:
    void Guard() {
        if (::mprotect(base_, page_, PROT_NONE) != 0 || ::mprotect(base_ + page_ + room_, page_, PROT_NONE) != 0)
            qFatal("BoundsRecorder: cannot protect the guard pages");
    }

    static void OnFault(int signal, siginfo_t* info, void* context) {
        BoundsRecorder* self = active_;
        auto* at = static_cast<unsigned char*>(info->si_addr);
        unsigned char* guard = nullptr;
        if (self != nullptr && at >= self->base_ && at < self->base_ + self->page_)
            guard = self->base_;
        else if (self != nullptr && at >= self->base_ + self->page_ + self->room_ && at < self->base_ + self->length_)
            guard = self->base_ + self->page_ + self->room_;
        if (guard == nullptr) {
            // Not ours: what was there before handles it (or the default).
            ::sigaction(SIGSEGV, &self->previous_, nullptr);
            if (!(self->previous_.sa_flags & SA_SIGINFO) && self->previous_.sa_handler == SIG_DFL)
                return; // the read faults again, now with the default action
            if (self->previous_.sa_flags & SA_SIGINFO)
                self->previous_.sa_sigaction(signal, info, context);
            else if (self->previous_.sa_handler != SIG_IGN)
                self->previous_.sa_handler(signal);
            return;
        }
        const int strays = self->strays_;
        self->strays_ = strays + 1;
        if (strays == 0)
            self->firstStray_ = at - self->data_;
        ::mprotect(guard, self->page_, PROT_READ); // the read goes on, reading zeros
    }

    static inline BoundsRecorder* active_ = nullptr;
    Flush flush_;
    std::size_t page_ = 0, room_ = 0, length_ = 0, size_ = 0;
    unsigned char* base_ = nullptr;
    const unsigned char* data_ = nullptr;
    struct sigaction previous_ {};
    volatile int strays_ = 0;
    volatile std::ptrdiff_t firstStray_ = 0;
};

} // namespace lumivar::test
