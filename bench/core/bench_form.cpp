// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The form logic per user action: one keystroke with its whole nested chain,
// and the clear button.
//
// Keystrokes alternate between two texts so that every iteration is a real
// change and runs the full chain.
#include "form.h"

#include <array>
#include <benchmark/benchmark.h>
#include <string_view>

namespace {

using lumivar::TEdit;
using lumivar::TLumivarForm;

// A full form: sensor diagonal from the preset, focal length, f-number, object
// size and a distance, so that a new distance derives the factor, the image
// size (with its nested angle and depth of field) and the depth of field.
void Fill(TLumivarForm& form) {
    form.ChoosePreset("Diagonale4327mm");
    form.UserEdit(form.EditBrennweite, "50");
    form.UserEdit(form.EditBlende, "8");
    form.UserEdit(form.EditObjektGroesse, "500");
    form.UserEdit(form.EditDistanz, "5");
}

// Types the texts into the box in turn, one user edit per iteration.
void Keystrokes(benchmark::State& state, TLumivarForm& form, TEdit& box, const std::array<std::string_view, 2>& texts) {
    std::size_t next = 0;
    for (auto _ : state) {
        form.UserEdit(box, texts[next]);
        next ^= 1;
        benchmark::DoNotOptimize(form.EditMaxDistanz.Text().data());
    }
}

// Distance with the factor derived: RechneVergr, RechneBildGroesse and its
// nested EditGroesseChange (angle, depth of field), then the depth of field.
void BM_KeystrokeDistanz(benchmark::State& state) {
    TLumivarForm form;
    Fill(form);
    Keystrokes(state, form, form.EditDistanz, {"5", "5.5"});
}
BENCHMARK(BM_KeystrokeDistanz);

// Focal length with the factor derived: angle and depth of field, then the
// factor again with the image size and its nested chain.
void BM_KeystrokeBrennweite(benchmark::State& state) {
    TLumivarForm form;
    Fill(form);
    Keystrokes(state, form, form.EditBrennweite, {"50", "5"});
}
BENCHMARK(BM_KeystrokeBrennweite);

// Focal length with the distance derived: RechneDistanz and its nested depth
// of field.
void BM_KeystrokeBrennweiteDistanceDerived(benchmark::State& state) {
    TLumivarForm form;
    Fill(form);
    form.UserEdit(form.EditVergrFaktor, "10");
    Keystrokes(state, form, form.EditBrennweite, {"50", "5"});
}
BENCHMARK(BM_KeystrokeBrennweiteDistanceDerived);

// The clear button with its nested chains on a full form. The forms are
// filled untimed in batches, so the cost of pausing the timer is shared by a
// batch; "per_clear" is the time of one click.
void BM_ClearButton(benchmark::State& state) {
    constexpr std::size_t kBatch = 64;
    std::array<TLumivarForm, kBatch> forms;
    for (auto _ : state) {
        state.PauseTiming();
        for (TLumivarForm& form : forms)
            Fill(form);
        state.ResumeTiming();
        for (TLumivarForm& form : forms)
            form.ClickButton(lumivar::TButton::ButtonNeustart);
        benchmark::DoNotOptimize(forms.back().EditDistanz.Text().data());
    }
    state.counters["per_clear"] = benchmark::Counter(
        static_cast<double>(kBatch), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ClearButton);

} // namespace

BENCHMARK_MAIN();
