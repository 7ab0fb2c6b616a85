// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The language switch's own costs: rewriting the override store when it holds
// many duplicate lines of one program's value, and checking the structure of
// the English module before it is loaded.
//
//   bench_language --benchmark_filter=StoreRewrite
#include "languagemodule.h"
#include "localestore.h"
#include "modulecheck.h"

#include <QByteArray>
#include <QFile>
#include <QTranslator>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A store with `duplicates` lines of the program's value, rewritten to
// another value: every duplicate goes.
void StoreRewrite(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "lumivar-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path root = pattern;
    const std::string store = (root / "Borland" / "Locales").string();
    fs::create_directories(root / "Borland");
    std::string content = "[HKEY_CURRENT_USER\\Software\\Borland\\Locales]\n";
    for (int64_t i = 0; i < state.range(0); ++i)
        content += "\"/usr/bin/lumivar\"=\"ENU\"\n";
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(store, std::ios::binary | std::ios::trunc) << content;
        state.ResumeTiming();
        if (lumivar::WriteLocaleOverride(store, "/usr/bin/lumivar", "DEU"))
            state.SkipWithError("write failed");
    }
    fs::remove_all(root);
}
BENCHMARK(StoreRewrite)->Arg(80000)->Arg(160000)->Unit(benchmark::kMillisecond);

QByteArray EnglishModule() {
    QFile file(QStringLiteral(LUMIVAR_LANGUAGE_MODULE));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ModuleCheck(benchmark::State& state) {
    const QByteArray module = EnglishModule();
    for (auto _ : state) {
        benchmark::DoNotOptimize(lumivar::IsSafeLanguageModule(
            reinterpret_cast<const unsigned char*>(module.constData()), std::size_t(module.size())));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * module.size());
}
BENCHMARK(ModuleCheck);

// For scale: Qt's own load of the same bytes, unchecked.
void QtLoad(benchmark::State& state) {
    const QByteArray module = EnglishModule();
    for (auto _ : state) {
        QTranslator translator;
        benchmark::DoNotOptimize(
            translator.load(reinterpret_cast<const uchar*>(module.constData()), int(module.size())));
    }
}
BENCHMARK(QtLoad);

} // namespace

BENCHMARK_MAIN();
