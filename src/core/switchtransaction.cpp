// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "switchtransaction.h"

#include "languagechoice.h"

#include <algorithm>
#include <atomic>
#include <utility>

// Marks a text for Qt Linguist, which keeps the English translations of every
// window in one source (i18n/lumivar_en.ts); the text itself is the German.
#define QT_TRANSLATE_NOOP(context, text) text

namespace lumivar {
namespace {

using Kind = SwitchResult::Kind;

// The longest ready word looked for; what a new instance writes beyond it
// is not read.
constexpr std::size_t kMaxHeard = 256;
// The trailing space belongs to the match: Heard takes what lies between it and the next newline
// as the language.
constexpr std::string_view kReady = "ready ";

// With an empty place the reason stands alone, without a leading ": ".
std::string StoreText(const StoreFailure& failure) {
    return failure.place.empty() ? failure.reason : failure.place + ": " + failure.reason;
}

// How the new instance failed, for "... neu gestartet werden: path: reason".
std::string InstanceReason(const SwitchResult& result, const Translate& inLanguage) {
    // Only the kinds that SwitchResultText leaves to its own default branch get here.
    switch (result.kind) {
    case Kind::NotStarted:
        return result.detail;
    case Kind::Exited:
        return FillIn(inLanguage(QT_TRANSLATE_NOOP(
                          "Lumivar", "die neue Instanz endete, bevor sie bereit war, mit dem Exit-Code %1")),
                      {result.detail});
    case Kind::Killed:
        return FillIn(inLanguage(QT_TRANSLATE_NOOP(
                          "Lumivar", "die neue Instanz wurde durch das Signal %1 beendet, bevor sie bereit war")),
                      {result.detail});
    case Kind::TimedOut:
        return FillIn(
            inLanguage(QT_TRANSLATE_NOOP("Lumivar", "die neue Instanz zeigte nach %1 Sekunden noch kein Fenster und "
                                                    "wurde beendet")),
            {result.detail});
    case Kind::OtherLanguage:
        return FillIn(
            inLanguage(QT_TRANSLATE_NOOP("Lumivar", "die neue Instanz kam nicht in der gewählten Sprache (%1) hoch und "
                                                    "wurde beendet")),
            {result.detail});
    default:
        // Of the kinds passed in, only Cancelled is left for this branch.
        return inLanguage(QT_TRANSLATE_NOOP("Lumivar",
                                            "dieses Programm wurde während des Wartens beendet; die neue Instanz "
                                            "wurde ebenfalls beendet"));
    }
}

} // namespace

// Inserted arguments are not scanned again, so a path that itself contains "%1" comes out
// unchanged. A placeholder without an argument is copied as it stands: "%3" with two arguments
// gives index 2, which fails the size check.
std::string FillIn(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        // For a character below '1' the subtraction is negative and wraps to a huge index; the
        // digit test in the condition rejects it before the index counts.
        const auto index = std::size_t(next - '1');
        if (pattern[i] == '%' && next >= '1' && next <= '9' && index < args.size()) {
            text += *(args.begin() + index);
            // Skips the digit; the loop's own increment then passes on from it.
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

// The newline tells the reader that the word is complete, since Heard may receive it in pieces.
std::string ReadyWord(std::string_view language) {
    return std::string(kReady) + std::string(language) + '\n';
}

std::string SwitchResultText(const SwitchResult& result, const Translate& inLanguage) {
    std::string text;
    switch (result.kind) {
    case Kind::Done:
        return {};
    case Kind::ProgramUnreachable:
        text =
            FillIn(inLanguage(QT_TRANSLATE_NOOP("Lumivar", "Die Sprache kann nicht umgeschaltet werden: die laufende "
                                                           "Programmdatei ist über ihren Pfad nicht erreichbar: %1")),
                   {result.detail});
        break;
    case Kind::ProgramGone:
        text = FillIn(
            inLanguage(QT_TRANSLATE_NOOP("Lumivar", "Die Sprache kann nicht umgeschaltet werden: die laufende "
                                                    "Programmdatei ist nicht mehr da, und an ihrem Pfad ist keine "
                                                    "ausführbare Datei: %1")),
            {result.path});
        break;
    case Kind::Module:
        text =
            FillIn(inLanguage(QT_TRANSLATE_NOOP("Lumivar", "Das englische Sprachmodul fehlt oder ist beschädigt: %1")),
                   {result.path});
        break;
    case Kind::Store:
        text = FillIn(
            inLanguage(QT_TRANSLATE_NOOP("Lumivar", "Die Spracheinstellung konnte nicht gespeichert werden: %1")),
            {StoreText({result.path, result.detail})});
        break;
    default:
        text =
            FillIn(inLanguage(QT_TRANSLATE_NOOP("Lumivar", "Das Programm konnte nicht neu gestartet werden: %1: %2")),
                   {result.path, InstanceReason(result, inLanguage)});
    }
    // The finished message becomes "%1" of a longer one. This relies on FillIn's single pass, as
    // the message may already hold paths with percent signs.
    if (result.putBack)
        text = FillIn(
            inLanguage(QT_TRANSLATE_NOOP("Lumivar", "%1. Die Spracheinstellung konnte nicht zurückgesetzt werden "
                                                    "und gilt beim nächsten Start: %2")),
            {text, StoreText(*result.putBack)});
    return text;
}

// Everything that can fail without leaving a trace is checked first; up to the call of Store
// nothing has been written, so these failures go straight to Finish with nothing to put back.
void SwitchTransaction::Start(std::string_view caption) {
    if (state_ != State::Idle)
        return;
    SwitchResult program = steps_.FindProgram();
    // A SwitchResult converts to true for a failure, not for success.
    if (program)
        return Finish(program);
    program_ = std::move(program.path);
    language_ = ChosenLanguage(caption);
    std::string places;
    if (language_ == kEnglishCode && !steps_.ModuleLoads(kEnglishCode, places))
        return Finish({Kind::Module, std::move(places)});
    mine_ = LanguageChoice(caption, steps_.UserLanguage(), [this](std::string_view code) {
        std::string ignored;
        return steps_.ModuleLoads(code, ignored);
    });
    // Must be read before Store is called, or PutBack would be given this switch's own value as
    // the one to restore.
    before_ = steps_.ReadStore();
    // Every switch of this process has a number of its own.
    static std::atomic<unsigned> switches{0};
    // The counter is shared by all transactions of the process: with the identity "A" the first
    // switch is marked "A#1", the next "A#2".
    mark_ = identity_ + "#" + std::to_string(++switches);
    // Set before the call because Store may answer from inside it, and Stored ignores answers in
    // any other state.
    state_ = State::Storing;
    steps_.Store(mine_, mark_);
}

void SwitchTransaction::Stored(const std::optional<StoreFailure>& failure) {
    if (state_ != State::Storing)
        return;
    if (failure)
        return Finish({Kind::Store, failure->place, failure->reason});
    // As in Start, the state comes before the step: the new instance's answers count only while
    // Waiting. The buffer is emptied so that an earlier switch's ready word cannot decide this
    // one.
    state_ = State::Waiting;
    heard_.clear();
    if (std::string reason = steps_.StartInstance(); !reason.empty())
        Fail({Kind::NotStarted, program_, std::move(reason)});
}

void SwitchTransaction::Heard(std::string_view bytes) {
    if (state_ != State::Waiting)
        return;
    // Takes only what still fits: with 250 bytes held, 6 more are added; with 256 held, none.
    heard_.append(bytes.substr(0, kMaxHeard - std::min(heard_.size(), kMaxHeard)));
    const std::size_t start = heard_.find(kReady);
    // Without a ready word, or with one whose newline has not come yet, end is npos and the bytes
    // wait for the next call.
    const std::size_t end = start == std::string::npos ? start : heard_.find('\n', start);
    if (end == std::string::npos)
        return;
    if (heard_.substr(start + kReady.size(), end - start - kReady.size()) == language_) {
        state_ = State::Idle;
        // The new instance runs on by itself.
        return Finish({});
    }
    // The detail is the language that was chosen, not the one the new instance named.
    Fail({Kind::OtherLanguage, program_, language_});
}

// An end reported after the ready word or during a put-back is ignored, as the outcome is already
// settled.
void SwitchTransaction::Ended(SwitchResult::Kind how, std::string detail) {
    if (state_ == State::Waiting)
        Fail({how, program_, std::move(detail)});
}

void SwitchTransaction::PatienceOver(int seconds) {
    if (state_ == State::Waiting)
        Fail({Kind::TimedOut, program_, std::to_string(seconds)});
}

// The reason is kept in failure_ until PutBackDone reports it, and both it and the state are set
// before PutBack, which may answer at once.
void SwitchTransaction::Fail(SwitchResult why) {
    steps_.EndInstance();
    // This instance stays, and so does the language it was started with.
    failure_ = std::move(why);
    state_ = State::PuttingBack;
    steps_.PutBack(mine_, mark_, before_, false);
}

void SwitchTransaction::PutBackDone(const std::optional<StoreFailure>& failure) {
    if (state_ != State::PuttingBack)
        return;
    // Takes the reason out and leaves a plain Done behind, so nothing carries over to the next
    // switch.
    SwitchResult result = std::exchange(failure_, {});
    result.putBack = failure;
    Finish(result);
}

void SwitchTransaction::Cancel() {
    const State state = state_;
    if (state == State::Idle)
        return;
    SwitchResult result{Kind::Cancelled, program_};
    // While Idle, whatever the new instance still reports from inside EndInstance is ignored.
    state_ = State::Idle;
    // While Storing no instance has been started, so there is none to end and no put-back is asked
    // for. A put-back already under way is asked for again, this time to be done before the call
    // returns.
    if (state != State::Storing) {
        steps_.EndInstance();
        // The answer comes before PutBack returns: it is taken here.
        state_ = State::PuttingBack;
        failure_ = result;
        steps_.PutBack(mine_, mark_, before_, true);
        // Without this check a put-back answered inside the call would report the same switch to
        // the window twice.
        if (state_ != State::PuttingBack)
            return; // PutBackDone has finished it
        state_ = State::Idle;
    }
    Finish(result);
}

// Each switch ends through here. The state is Idle before the window is told, so Running() is
// already false inside Finished and a new Start is accepted there.
void SwitchTransaction::Finish(const SwitchResult& result) {
    state_ = State::Idle;
    steps_.Finished(result);
}

} // namespace lumivar
