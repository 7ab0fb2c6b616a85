// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The structure check of a language module (a compiled Qt translation file,
// ".qm") before it is handed to QTranslator.
//
// QTranslator checks little of what it is given: it takes every block length
// and every offset in the file at its word and follows them while it looks up
// a text, so a single damaged byte can make it read far outside the file. A
// module is therefore loaded only when this check finds that every lookup
// stays inside it:
//
//   - the file starts with the Qt translation magic and consists of blocks
//     (tag, 32-bit length, data) that fill it exactly, each tag known and at
//     most once; no block naming other files to load (dependencies);
//   - the hash table is whole 8-byte entries, each pointing into the
//     messages block at a message whose items (tag, length, data) all lie
//     inside that block;
//   - the context table, when there is one, has a non-zero size, lies inside
//     its block, and each of its chains of names ends inside the block;
//   - the plural rules are well formed.
//
// Plain C++ without Qt, so that it can be fuzzed on its own. Linear in the
// size of the file.
#pragma once

#include <cstddef>

namespace lumivar {

// True when the bytes form a language module that QTranslator can load and
// look texts up in without reading outside them.
bool IsSafeLanguageModule(const unsigned char* data, std::size_t size);

} // namespace lumivar
