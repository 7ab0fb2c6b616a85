// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The language button's transaction, the same for every window. A running
// window cannot change its language, so a switch
//
//   1. finds the program file to start and, for English, checks that the
//      English module loads;
//   2. stores the choice (languagechoice.h) as the per-user override with
//      a mark of this switch, remembering the value that was there before;
//   3. starts the program file anew and waits for the new instance's ready
//      word, which names the language it came up in;
//   4. is done when that is the chosen language: this instance ends.
//
// Otherwise (the start fails, the new instance ends or says another language,
// it is not ready in time, this program ends meanwhile) the new instance is
// ended and the value from before put back, but only while the store still
// holds this switch's own value with its mark: another switch's newer choice
// stays, also the same choice made (and confirmed) by another window. A put
// back that fails is part of the result.
//
// SwitchTransaction decides; the window's SwitchSteps do. Steps that take
// time (the store's lock, the new instance) answer later, on the window's
// event loop, through the transaction's event functions; none of them
// blocks, and a step may also answer at once, from inside its call.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace lumivar {

// A value as the store holds it, whatever its kind, so that it can be put
// back as it was, also one the program itself cannot read.
struct StoredValue {
    std::string data;       // its bytes
    std::uint32_t type = 0; // the store's kind of value (the registry's type), 0 where it has none
    bool operator==(const StoredValue&) const = default;
};
// What the store held: a value, or none.
using StoreSnapshot = std::optional<StoredValue>;

// Why the store could not be written: where (as shown; may be empty) and the
// reason in the current language.
struct StoreFailure {
    std::string place;
    std::string reason;
};

// How a switch ended, with what the error box needs. Paths and details are
// UTF-8 texts as shown.
struct [[nodiscard]] SwitchResult {
    enum class Kind {
        Done,               // the new instance is up in the chosen language
        ProgramUnreachable, // the running program file's path is unknown: `detail` says why
        ProgramGone,        // no executable file at the program's `path` any more
        Module,             // the English module loads from none of `path` (", " between)
        Store,              // the choice could not be stored at `path`: `detail` says why
        NotStarted,         // the program file `path` could not be started: `detail` says why
        Exited,             // the new instance ended before it was ready, exit code `detail`
        Killed,             // the signal `detail` ended it before it was ready
        TimedOut,           // it was not ready after `detail` seconds and was ended
        OtherLanguage,      // it came up in a language other than `detail`, and was ended
        Cancelled,          // this program ended meanwhile: the new instance was ended
    };
    SwitchResult(Kind kind = Kind::Done, std::string path = {}, std::string detail = {})
        : kind(kind), path(std::move(path)), detail(std::move(detail)) {}

    Kind kind;
    std::string path;
    std::string detail;
    // After a failed start: why the value from before could not be put back.
    std::optional<StoreFailure> putBack;

    explicit operator bool() const { return kind != Kind::Done; } // a failure
};

// A German text of the switch in the current language (the window's
// translation of the context "Lumivar").
using Translate = std::function<std::string(const char* german)>;

// The error box's text for a failed switch ("" for Done).
std::string SwitchResultText(const SwitchResult& result, const Translate& inLanguage);

// "%1" ... "%9" in `pattern` replaced by the arguments, in one pass.
std::string FillIn(std::string_view pattern, std::initializer_list<std::string_view> args);

// The word a new instance sends once its window is up and takes input: it
// names the language it speaks (kEnglishCode, or kGermanCode for the German
// built into the program).
std::string ReadyWord(std::string_view language);

// The name of the value beside a program's override that holds the mark of
// the switch that wrote it last ("|" is in no Windows file name).
template <class Char> std::basic_string<Char> MarkName(std::basic_string_view<Char> valueName) {
    std::basic_string<Char> name(valueName);
    for (const char c : std::string_view("|switch"))
        name += Char(c);
    return name;
}

// What the window does for the transaction.
class SwitchSteps {
public:
    virtual ~SwitchSteps() = default;
    // The program file to start: Done with its `path` as shown, or the
    // failure ProgramUnreachable or ProgramGone.
    virtual SwitchResult FindProgram() = 0;
    // The user's language as a three-letter abbreviation ("" for none).
    virtual std::string UserLanguage() = 0;
    // Whether the module for `code` loads; `places` gets where it was
    // looked for, as shown.
    virtual bool ModuleLoads(std::string_view code, std::string& places) = 0;
    // What the store holds now for this program file.
    virtual StoreSnapshot ReadStore() = 0;
    // Stores `value`, or removes the value for nothing, and with it (in the
    // same write) `mark` under the name MarkName: which switch wrote last.
    // Answers Stored.
    virtual void Store(const std::optional<std::string>& value, const std::string& mark) = 0;
    // Puts `before` back where the store still holds `mine` with `mark` (else
    // changes nothing: another switch has written since, and its choice
    // stays); answers PutBackDone. With `now` (this program is ending) it is
    // done before it returns, without the event loop.
    virtual void PutBack(const std::optional<std::string>& mine, const std::string& mark, const StoreSnapshot& before,
                         bool now) = 0;
    // Starts the new instance: "" or why it could not be started. It then
    // answers Heard, Ended or PatienceOver.
    virtual std::string StartInstance() = 0;
    // Ends and reaps the new instance if it runs, and stops watching it.
    virtual void EndInstance() = 0;
    // The switch has ended: with Done this instance is to end; a failure is
    // shown unless it is a Cancelled without a failed put-back.
    virtual void Finished(const SwitchResult& result) = 0;
};

class SwitchTransaction {
public:
    // `identity` tells this process's switches from those of every other
    // process that may write the same store at the same time (its process
    // id and start time, say).
    SwitchTransaction(SwitchSteps& steps, std::string identity) : steps_(steps), identity_(std::move(identity)) {}

    // The language button was pressed with this caption. Does nothing while
    // a switch runs.
    void Start(std::string_view caption);
    bool Running() const { return state_ != State::Idle; }

    // The steps' answers.
    void Stored(const std::optional<StoreFailure>& failure);
    void Heard(std::string_view bytes);                     // what the new instance wrote
    void Ended(SwitchResult::Kind how, std::string detail); // Exited or Killed
    void PatienceOver(int seconds);                         // it was ended
    void PutBackDone(const std::optional<StoreFailure>& failure);

    // This program ends: a switch under way is undone now (Finished with
    // Cancelled). A store not yet written is not written (the window stops
    // its write first).
    void Cancel();

private:
    enum class State { Idle, Storing, Waiting, PuttingBack };
    void Fail(SwitchResult why);
    void Finish(const SwitchResult& result);

    SwitchSteps& steps_;
    std::string identity_;
    std::string mark_; // this switch's
    State state_ = State::Idle;
    std::string program_;
    std::string language_;            // the one chosen
    std::optional<std::string> mine_; // what this switch stores
    StoreSnapshot before_;
    std::string heard_;
    SwitchResult failure_; // while putting back
};

} // namespace lumivar
