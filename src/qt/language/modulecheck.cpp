// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "modulecheck.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace lumivar {
namespace {

constexpr unsigned char kMagic[16] = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                                      0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};

// Block tags of the file.
enum : unsigned char {
    kContexts = 0x2f,
    kHashes = 0x42,
    kMessages = 0x69,
    kNumerusRules = 0x88,
    kLanguage = 0xa7,
};

// Item tags inside a message.
enum : unsigned char {
    kItemTranslation = 3,
    kItemObsolete1 = 5,
    kItemSourceText = 6,
    kItemContext = 7,
    kItemComment = 8,
};

// Operators of the plural rules.
enum : unsigned char {
    kOpMask = 0x07,
    kOpEq = 0x01,
    kOpLt = 0x02,
    kOpLeq = 0x03,
    kOpBetween = 0x04,
    kOpAnd = 0xFD, // then or (0xFE) and new rule (0xFF)
};

std::uint32_t Read32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

std::uint16_t Read16(const unsigned char* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

struct Block {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    bool present = false;
};

// safe[p]: a message lookup that starts at offset p reads only inside the
// block. The lookup reads an item's tag, stops at the end tag, at an unknown
// tag or at the block's end, and otherwise reads the item's length and data
// and goes on behind it.
std::vector<bool> SafeMessageStarts(const Block& messages) {
    const std::size_t n = messages.size;
    const unsigned char* m = messages.data;
    std::vector<bool> safe(n + 1, false);
    safe[n] = true;
    for (std::size_t p = n; p-- > 0;) {
        const unsigned char tag = m[p];
        const std::size_t rest = n - p - 1; // bytes after the tag
        switch (tag) {
        case kItemObsolete1:
            safe[p] = rest >= 4 && safe[p + 5];
            break;
        case kItemTranslation:
        case kItemSourceText:
        case kItemContext:
        case kItemComment:
            if (rest < 4 || Read32(m + p + 1) > rest - 4)
                break;
            // A comment's first byte is read even when its length is 0.
            if (tag != kItemComment || p + 5 < n)
                safe[p] = safe[p + 5 + Read32(m + p + 1)];
            break;
        default:
            safe[p] = true; // the end tag, or a tag the lookup stops at
        }
    }
    return safe;
}

bool HashesAreSafe(const Block& hashes, const Block& messages) {
    if (!hashes.present)
        return true;
    if (hashes.size % 8 != 0 || !messages.present)
        return false;
    const std::vector<bool> safe = SafeMessageStarts(messages);
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < hashes.size; i += 8) {
        const std::uint32_t hash = Read32(hashes.data + i);
        const std::uint32_t offset = Read32(hashes.data + i + 4);
        if (hash < previous || offset >= messages.size || !safe[offset])
            return false;
        previous = hash;
    }
    return true;
}

// The context table: a 16-bit size, that many 16-bit bucket offsets (in
// 16-bit units behind the table), and the buckets: chains of names, each a
// length byte and that many bytes, ended by a 0 byte.
bool ContextsAreSafe(const Block& contexts) {
    if (!contexts.present)
        return true;
    if (contexts.size < 2)
        return false;
    const std::size_t buckets = Read16(contexts.data);
    const std::size_t pool = 2 + 2 * buckets;
    if (buckets == 0 || pool > contexts.size)
        return false;
    const std::size_t n = contexts.size;
    const unsigned char* c = contexts.data;
    // safe[p]: the chain that starts at p ends inside the block.
    std::vector<bool> safe(n, false);
    for (std::size_t p = n; p-- > pool;) {
        const std::size_t length = c[p];
        safe[p] = length == 0 || (p + 1 + length < n && safe[p + 1 + length]);
    }
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::size_t offset = Read16(c + 2 + 2 * b);
        if (offset == 0)
            continue;
        const std::size_t start = pool + 2 * offset;
        if (start >= n || !safe[start])
            return false;
    }
    return true;
}

// Rules of the form: operator (with its operands), joined by and/or/new rule.
bool NumerusRulesAreSafe(const Block& rules) {
    if (!rules.present)
        return true;
    const unsigned char* r = rules.data;
    const std::size_t n = rules.size;
    for (std::size_t i = 0;;) {
        const unsigned char op = r[i] & kOpMask;
        const std::size_t operands = op == kOpBetween ? 2 : 1;
        if ((r[i] & 0x80) != 0 || op < kOpEq || op > kOpBetween || n - i - 1 < operands)
            return false;
        i += 1 + operands;
        if (i == n)
            return true;
        if (r[i] < kOpAnd || ++i == n) // the joins are the three highest bytes
            return false;
    }
}

} // namespace

bool IsSafeLanguageModule(const unsigned char* data, std::size_t size) {
    if (data == nullptr || size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0)
        return false;
    Block contexts, hashes, messages, rules, language;
    std::size_t pos = sizeof kMagic;
    if (pos == size)
        return false; // nothing in it
    while (pos < size) {
        if (size - pos < 5)
            return false;
        const unsigned char tag = data[pos];
        const std::uint32_t length = Read32(data + pos + 1);
        pos += 5;
        if (length == 0 || length > size - pos)
            return false;
        // Dependencies are refused too: a module loads no other files.
        Block* const block = tag == kContexts       ? &contexts
                             : tag == kHashes       ? &hashes
                             : tag == kMessages     ? &messages
                             : tag == kNumerusRules ? &rules
                             : tag == kLanguage     ? &language
                                                    : nullptr;
        if (block == nullptr || block->present)
            return false;
        *block = {data + pos, length, true};
        pos += length;
    }
    return HashesAreSafe(hashes, messages) && ContextsAreSafe(contexts) && NumerusRulesAreSafe(rules);
}

} // namespace lumivar
