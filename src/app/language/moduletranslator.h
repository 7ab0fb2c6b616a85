// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The translator of one language module, and the one step that decides
// whether a module's bytes are handed to it. The program's loader and the
// module fuzz target both go through this step, so what is fuzzed is what
// the program runs.
#pragma once

#include <QByteArray>
#include <QTranslator>
#include <string>

namespace lumivar {

// A translator that loads exactly the file it is given (QTranslator::load
// with a file name would also try other names derived from it) and keeps the
// module's bytes for as long as it lives.
class ModuleTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;

    // Loads the module file at `path` (its bytes, any path): only a plain
    // file of at most 64 MiB, read whole, then as loadData.
    bool loadModule(const std::string& path);

    // Loads a module's bytes when their structure passes IsSafeLanguageModule
    // and they hold at least one text; the translator then keeps `data` and
    // reads the texts straight from its buffer (one made by
    // QByteArray::fromRawData must outlive the translator).
    bool loadData(QByteArray data);

private:
    QByteArray data_;
};

} // namespace lumivar
