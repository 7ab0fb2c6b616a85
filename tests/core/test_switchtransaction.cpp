// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "switchtransaction.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lumivar {
namespace {

using Kind = SwitchResult::Kind;

std::string Shown(const std::optional<std::string>& value) {
    return value ? *value : "<none>";
}
// The type is shown along with the data, so a value put back with the wrong type fails the
// comparison.
std::string Shown(const StoreSnapshot& value) {
    return value ? value->data + "/" + std::to_string(value->type) : "<none>";
}

// The store: the program's value and the mark beside it.
struct FakeStore {
    StoreSnapshot value;
    // Names the switch that wrote last. Two windows can both store "ENU", and the mark is then
    // what tells the two writes apart.
    std::string mark;
};

// The window's side, written down step by step. By default every step works
// and answers later, as on an event loop; `atOnce` answers inside the call.
struct FakeSteps : SwitchSteps {
    // Set by the fixture once both objects exist. It must be set before any step that answers
    // inside its call, which includes a put-back with `now` even when `atOnce` is false.
    SwitchTransaction* transaction = nullptr;
    bool atOnce = false;
    SwitchResult program{Kind::Done, "/opt/lumivar"};
    std::string userLanguage = "DEU";
    // English alone is listed, yet the switch to German succeeds with this default, so German does
    // not depend on a module being found.
    std::vector<std::string> modules{"ENU"};
    FakeStore own;
    // This and the reference below point into the object itself, so a copy of the steps would
    // still be tied to the source's store. Once `shared` is turned to another store, `store` no
    // longer shows what the steps write.
    FakeStore* shared = &own; // another window's steps may share it
    StoreSnapshot& store = own.value;
    // Empty means success. The same optional is handed to the transaction as the answer.
    std::optional<StoreFailure> storeFails;
    std::optional<StoreFailure> putBackFails;
    std::string startFails;
    std::vector<std::string> calls;
    std::vector<SwitchResult> results;

    SwitchResult FindProgram() override { return program; }
    std::string UserLanguage() override { return userLanguage; }
    // The place is filled in whether or not the module is found, because the failure result names
    // where it was looked for.
    bool ModuleLoads(std::string_view code, std::string& places) override {
        places = "/opt/lumivar." + std::string(code);
        return std::find(modules.begin(), modules.end(), code) != modules.end();
    }
    StoreSnapshot ReadStore() override { return shared->value; }
    // The call is noted before the outcome is decided, so a failing store shows up in the list
    // too. On failure value and mark stay as they were; on success the mark is written even when
    // the value is removed.
    void Store(const std::optional<std::string>& value, const std::string& mark) override {
        calls.push_back("store " + Shown(value));
        if (!storeFails) {
            shared->value = value ? StoreSnapshot(StoredValue{*value, 1}) : std::nullopt;
            shared->mark = mark;
        }
        // This answer goes back into the transaction before Store has returned, so the start of
        // the new instance can already be noted when the caller gets control again.
        if (atOnce)
            transaction->Stored(storeFails);
    }
    // The undo compares before it writes: `before` goes back only while the store still holds what
    // this switch wrote. Finding something else there is no failure, and the answer is then
    // success.
    void PutBack(const std::optional<std::string>& mine, const std::string& mark, const StoreSnapshot& before,
                 bool now) override {
        calls.push_back(std::string(now ? "put back now " : "put back ") + Shown(before) + " over " + Shown(mine));
        const StoreSnapshot& held = shared->value;
        // Both value and mark must match. For a switch that removed the value, `mine` is empty and
        // the store must be empty as well. "ENU" under another switch's mark does not count as
        // this one's.
        const bool holdsMine = (mine ? held && held->data == *mine : !held) && shared->mark == mark;
        if (!putBackFails && holdsMine)
            shared->value = before;
        // With `now` the answer comes inside the call whatever `atOnce` says, since a cancelled
        // switch cannot wait for an event loop.
        if (atOnce || now)
            transaction->PutBackDone(putBackFails);
    }
    // An empty text means the instance was started; any other text is the reason it was not.
    std::string StartInstance() override {
        calls.emplace_back("start");
        return startFails;
    }
    void EndInstance() override { calls.emplace_back("end instance"); }
    // Results are collected in a list, not overwritten, so a test can see that a switch finished
    // exactly once.
    void Finished(const SwitchResult& result) override { results.push_back(result); }
};

// The steps are declared first because the transaction is built on them and must be destroyed
// before them. The way back is set in the constructor body, when both exist.
struct Fixture {
    FakeSteps steps;
    SwitchTransaction transaction{steps, "window 1"};
    Fixture() { steps.transaction = &transaction; }
    // at() throws when no result has arrived, so the test fails there instead of reading past the
    // list.
    const SwitchResult& result() const { return steps.results.at(0); }
};

using Calls = std::vector<std::string>;

TEST(SwitchTransaction, EnglishIsStoredStartedAndConfirmedByTheReadyWord) {
    Fixture f;
    f.transaction.Start("English");
    EXPECT_TRUE(f.transaction.Running());
    f.transaction.Start("English"); // a second press meanwhile does nothing
    // The steps answer later by default, so the test plays the event loop and reports the finished
    // store itself. The new instance is started on this answer.
    f.transaction.Stored(std::nullopt);
    // The word may come in pieces, after other output.
    for (const char* piece : {"Qt: warn", "ing\nrea", "dy EN", "U\n"})
        f.transaction.Heard(piece);
    // One "store" although Start was called twice, and no "end instance": a confirmed instance is
    // left running.
    EXPECT_EQ(f.steps.calls, (Calls{"store ENU", "start"}));
    ASSERT_EQ(f.steps.results.size(), 1U);
    EXPECT_EQ(f.result().kind, Kind::Done);
    EXPECT_FALSE(f.transaction.Running());
    EXPECT_EQ(Shown(f.steps.store), "ENU/1");
    // A late word or end of the new instance changes nothing.
    f.transaction.Ended(Kind::Exited, "0");
    EXPECT_EQ(f.steps.results.size(), 1U);
}

// German removes the override where that gives German, and stores "DEU"
// where the user's language would bring English back.
TEST(SwitchTransaction, GermanIsConfirmedByAGermanReadyWord) {
    for (const char* user : {"DEU", "ENG"}) {
        Fixture f;
        f.steps.userLanguage = user;
        f.steps.store = StoredValue{"ENU", 1};
        // Start now runs through the store and the start of the instance in one go, and the
        // transaction is left waiting for the ready word.
        f.steps.atOnce = true;
        f.transaction.Start("Deutsch");
        f.transaction.Heard(ReadyWord("DEU"));
        EXPECT_EQ(f.steps.calls, (Calls{std::string(user) == "DEU" ? "store <none>" : "store DEU", "start"})) << user;
        ASSERT_EQ(f.steps.results.size(), 1U);
        EXPECT_EQ(f.result().kind, Kind::Done);
    }
}

// A failure before anything is stored leaves the store alone; one after the
// store puts back what was there before, as it was.
TEST(SwitchTransaction, FailuresAndWhatTheyLeave) {
    // The length is given because the text holds NUL characters; without it the string would end
    // after "ENU". The type differs from the 1 that Store writes, so a put-back that loses data or
    // type is noticed.
    const StoredValue unreadable{std::string("ENU\0DEU\0\0", 9), 7}; // a value of another kind
    const struct {
        const char* what;
        // Runs before Start, to set which step fails.
        void (*arrange)(FakeSteps&);
        void (*after)(SwitchTransaction&); // once the store is written
        Kind kind;
        const char* path;
        const char* detail;
        // The complete list of steps expected. It is empty where the switch ends before it touches
        // the store.
        Calls calls;
    } rows[] = {
        {"program gone",
         [](FakeSteps& s) {
             s.program = {Kind::ProgramGone, "/opt/lumivar"};
         },
         [](SwitchTransaction&) {},
         Kind::ProgramGone,
         "/opt/lumivar",
         "",
         {}},
        {"English module missing",
         [](FakeSteps& s) { s.modules.clear(); },
         [](SwitchTransaction&) {},
         Kind::Module,
         "/opt/lumivar.ENU",
         "",
         {}},
        {"store fails",
         [](FakeSteps& s) {
             // Nothing was written, so this row expects neither a start nor a put-back after the
             // failed store.
             s.storeFails = StoreFailure{"/cfg/Locales", "keine Berechtigung"};
         },
         [](SwitchTransaction&) {},
         Kind::Store,
         "/cfg/Locales",
         "keine Berechtigung",
         {"store ENU"}},
        {"start fails",
         [](FakeSteps& s) { s.startFails = "nicht vorhanden"; },
         [](SwitchTransaction&) {},
         Kind::NotStarted,
         "/opt/lumivar",
         "nicht vorhanden",
         {"store ENU", "start", "end instance", "put back <unreadable>/7 over ENU"}},
        {"ends before ready",
         [](FakeSteps&) {},
         [](SwitchTransaction& t) {
             // This line must not settle the switch; it is the end of the instance that follows
             // which gives the result, with exit code "1".
             t.Heard("ready\n"); // a word without a language is no ready word
             t.Ended(Kind::Exited, "1");
         },
         Kind::Exited,
         "/opt/lumivar",
         "1",
         {"store ENU", "start", "end instance", "put back <unreadable>/7 over ENU"}},
        {"killed",
         [](FakeSteps&) {},
         [](SwitchTransaction& t) { t.Ended(Kind::Killed, "9 (SIGKILL)"); },
         Kind::Killed,
         "/opt/lumivar",
         "9 (SIGKILL)",
         {"store ENU", "start", "end instance", "put back <unreadable>/7 over ENU"}},
        {"not ready in time",
         [](FakeSteps&) {},
         [](SwitchTransaction& t) { t.PatienceOver(30); },
         Kind::TimedOut,
         "/opt/lumivar",
         "30",
         {"store ENU", "start", "end instance", "put back <unreadable>/7 over ENU"}},
        {"came up German",
         [](FakeSteps&) {},
         [](SwitchTransaction& t) { t.Heard("ready DEU\n"); },
         Kind::OtherLanguage,
         "/opt/lumivar",
         "ENU",
         {"store ENU", "start", "end instance", "put back <unreadable>/7 over ENU"}},
        {"came up in a longer code",
         [](FakeSteps&) {},
         [](SwitchTransaction& t) { t.Heard("ready ENUX\n"); },
         Kind::OtherLanguage,
         "/opt/lumivar",
         "ENU",
         {"store ENU", "start", "end instance", "put back <unreadable>/7 over ENU"}},
    };
    for (const auto& row : rows) {
        Fixture f;
        // Every row begins with the same odd value, so the last check of the loop can demand it
        // back unchanged.
        f.steps.store = unreadable;
        row.arrange(f.steps);
        f.transaction.Start("English");
        // Each answer is given only while the switch still runs, so one loop serves rows that end
        // at different points. "program gone" is over after Start, "store fails" after Stored, and
        // the others go on to the put-back.
        if (f.transaction.Running())
            f.transaction.Stored(f.steps.storeFails);
        if (f.transaction.Running())
            row.after(f.transaction);
        // A switch that failed after its store is still running here, because it waits to hear how
        // the put-back went. Its result arrives with this answer.
        if (f.transaction.Running())
            f.transaction.PutBackDone(std::nullopt);
        // The table is const, so the expected calls are copied before the placeholder
        // "<unreadable>" is replaced by the real data.
        Calls calls = row.calls;
        for (std::string& call : calls) // the snapshot's NULs survive the table
            if (call.starts_with("put back"))
                call = "put back " + std::string(unreadable.data) + "/7 over ENU";
        EXPECT_EQ(f.steps.calls, calls) << row.what;
        ASSERT_EQ(f.steps.results.size(), 1U) << row.what;
        EXPECT_EQ(f.result().kind, row.kind) << row.what;
        EXPECT_EQ(f.result().path, row.path) << row.what;
        EXPECT_EQ(f.result().detail, row.detail) << row.what;
        // Empty both when the put-back worked and when none was needed; it is filled only by a
        // put-back that failed.
        EXPECT_FALSE(f.result().putBack) << row.what;
        EXPECT_FALSE(f.transaction.Running()) << row.what;
        EXPECT_EQ(f.steps.store, unreadable) << row.what; // as it was
    }
}

// Another window's newer choice stays: the put-back changes only this
// switch's own value. A put-back that fails is told with the failure.
TEST(SwitchTransaction, PutBackOnlyOverItsOwnValueAndItsFailureIsTold) {
    // This assigns the value alone, and the mark is still that of this switch. What holds the undo
    // back here is that "DEU" is not the "ENU" it wrote.
    Fixture f;
    f.steps.atOnce = true;
    f.transaction.Start("English");
    f.steps.store = StoredValue{"DEU", 1}; // another switch wrote since
    f.transaction.Ended(Kind::Exited, "1");
    EXPECT_EQ(Shown(f.steps.store), "DEU/1");
    ASSERT_EQ(f.steps.results.size(), 1U);
    // Leaving another's value in place is not reported as a failed put-back.
    EXPECT_FALSE(f.result().putBack);

    Fixture g;
    g.steps.atOnce = true;
    g.steps.putBackFails = StoreFailure{"/cfg/Borland", "von einem anderen Programm gesperrt"};
    g.transaction.Start("English");
    // The steps answer at once, so ending the instance, the failing put-back and the result all
    // happen inside this call.
    g.transaction.PatienceOver(3);
    ASSERT_EQ(g.steps.results.size(), 1U);
    ASSERT_TRUE(g.result().putBack);
    EXPECT_EQ(g.result().putBack->place, "/cfg/Borland");
    // The put-back failed, so the switch's own value is still in the store.
    EXPECT_EQ(Shown(g.steps.store), "ENU/1");
}

// Two windows of the program switch to English at once; the first one's new
// instance dies after the second's has confirmed the same choice: the undo
// leaves the second's choice. The same in the other order.
TEST(SwitchTransaction, AnUndoLeavesTheSameChoiceOfAnotherSwitch) {
    for (const bool firstFails : {true, false}) {
        FakeStore store;
        // Both fixtures name their transaction "window 1", which would make the two writes look
        // alike. That is why the second window gets a transaction of its own below.
        Fixture first, second;
        first.steps.shared = second.steps.shared = &store;
        first.steps.atOnce = second.steps.atOnce = true;
        SwitchTransaction other{second.steps, "window 2"};
        // The second steps must answer `other`; otherwise their answers would go to the fixture's
        // unused transaction.
        second.steps.transaction = &other;
        first.transaction.Start("English");
        // The first switch has already written, so this one takes "ENU" as the value before its
        // own, and its mark replaces the first one's.
        other.Start("English");
        SwitchTransaction& failing = firstFails ? first.transaction : other;
        SwitchTransaction& confirmed = firstFails ? other : first.transaction;
        confirmed.Heard(ReadyWord("ENU"));
        // If the first fails, value and mark no longer both match and the store is left alone. If
        // the second fails, it puts back what it found, which is the first one's "ENU". Either way
        // "ENU/1" remains.
        failing.Ended(Kind::Exited, "1");
        EXPECT_EQ(Shown(store.value), "ENU/1") << firstFails;
    }
    // Alone, the same switch is undone.
    FakeStore store;
    // The counter-check: without a second writer value and mark still match, so the store goes
    // back to empty.
    Fixture f;
    f.steps.shared = &store;
    f.steps.atOnce = true;
    f.transaction.Start("English");
    f.transaction.Ended(Kind::Exited, "1");
    EXPECT_EQ(Shown(store.value), "<none>");
}

TEST(SwitchTransaction, CancelUndoesAtOnceAndNeverWritesLate) {
    // Waiting for the new instance: it is ended, the value put back now.
    Fixture f;
    f.transaction.Start("English");
    f.transaction.Stored(std::nullopt);
    // The put-back is asked for with `now`, which the steps answer inside the call, so the result
    // is there when Cancel returns although `atOnce` is off.
    f.transaction.Cancel();
    EXPECT_EQ(f.steps.calls, (Calls{"store ENU", "start", "end instance", "put back now <none> over ENU"}));
    ASSERT_EQ(f.steps.results.size(), 1U);
    EXPECT_EQ(f.result().kind, Kind::Cancelled);
    EXPECT_FALSE(f.transaction.Running());
    EXPECT_EQ(Shown(f.steps.store), "<none>");

    // Still waiting for the store: nothing is written, a late answer ignored.
    Fixture g;
    g.transaction.Start("English");
    g.transaction.Cancel();
    // The switch is already over, so this success must not start an instance: the calls stay at
    // the single "store ENU" and no second result is added.
    g.transaction.Stored(std::nullopt);
    EXPECT_EQ(g.steps.calls, (Calls{"store ENU"}));
    ASSERT_EQ(g.steps.results.size(), 1U);
    EXPECT_EQ(g.result().kind, Kind::Cancelled);

    // Putting back after a failure, on the event loop: done now instead.
    Fixture h;
    h.steps.putBackFails = StoreFailure{"/cfg", "gesperrt"};
    h.transaction.Start("English");
    h.transaction.Stored(std::nullopt);
    // The failure has asked for a put-back that nobody has answered yet, so there is no result at
    // this point.
    h.transaction.Ended(Kind::Exited, "1");
    h.transaction.Cancel();
    ASSERT_EQ(h.steps.results.size(), 1U);
    // Cancelling replaces the kind of the earlier failure: the one result says Cancelled, not
    // Exited, and still carries the reason the put-back failed.
    EXPECT_EQ(h.result().kind, Kind::Cancelled);
    ASSERT_TRUE(h.result().putBack);
    EXPECT_EQ(h.result().putBack->reason, "gesperrt");
    h.transaction.Cancel(); // idle: nothing
    EXPECT_EQ(h.steps.results.size(), 1U);
}

// A translator that changes nothing, so the expected texts can be written as the German sentences
// themselves.
std::string German(const char* text) {
    return text;
}

TEST(SwitchResultText, TheSentencesOfEveryOutcome) {
    // Fields left out of a row are empty, and the sentence closes up around them: a Store failure
    // without a place goes straight on to its reason, with no second colon.
    const struct {
        SwitchResult result;
        const char* text;
    } rows[] = {
        {{Kind::Done}, ""},
        {{Kind::ProgramUnreachable, "", "der Pfad ist zu lang"},
         "Die Sprache kann nicht umgeschaltet werden: die laufende Programmdatei ist über ihren Pfad nicht "
         "erreichbar: der Pfad ist zu lang"},
        {{Kind::ProgramGone, "/opt/x"},
         "Die Sprache kann nicht umgeschaltet werden: die laufende Programmdatei ist nicht mehr da, und an ihrem "
         "Pfad ist keine ausführbare Datei: /opt/x"},
        {{Kind::Module, "/opt/x.ENU, /usr/share/lumivar/x.ENU"},
         "Das englische Sprachmodul fehlt oder ist beschädigt: /opt/x.ENU, /usr/share/lumivar/x.ENU"},
        {{Kind::Store, "/cfg/Locales", "keine Berechtigung"},
         "Die Spracheinstellung konnte nicht gespeichert werden: /cfg/Locales: keine Berechtigung"},
        {{Kind::Store, "", "weder HOME noch XDG_CONFIG_HOME nennt einen Ordner"},
         "Die Spracheinstellung konnte nicht gespeichert werden: weder HOME noch XDG_CONFIG_HOME nennt einen Ordner"},
        {{Kind::NotStarted, "/opt/x", "nicht vorhanden"},
         "Das Programm konnte nicht neu gestartet werden: /opt/x: nicht vorhanden"},
        {{Kind::Exited, "/opt/x", "3"},
         "Das Programm konnte nicht neu gestartet werden: /opt/x: die neue Instanz endete, bevor sie bereit war, "
         "mit dem Exit-Code 3"},
        {{Kind::Killed, "/opt/x", "11 (SIGSEGV)"},
         "Das Programm konnte nicht neu gestartet werden: /opt/x: die neue Instanz wurde durch das Signal 11 "
         "(SIGSEGV) beendet, bevor sie bereit war"},
        {{Kind::TimedOut, "/opt/x", "30"},
         "Das Programm konnte nicht neu gestartet werden: /opt/x: die neue Instanz zeigte nach 30 Sekunden noch kein "
         "Fenster und wurde beendet"},
        {{Kind::OtherLanguage, "/opt/x", "ENU"},
         "Das Programm konnte nicht neu gestartet werden: /opt/x: die neue Instanz kam nicht in der gewählten "
         "Sprache (ENU) hoch und wurde beendet"},
        {{Kind::Cancelled, "/opt/x"},
         "Das Programm konnte nicht neu gestartet werden: /opt/x: dieses Programm wurde während des Wartens beendet; "
         "die neue Instanz wurde ebenfalls beendet"},
        // Outside text is taken as it is, a "%2" in a path included.
        {{Kind::NotStarted, "/opt/%2 %1", "%%"}, "Das Programm konnte nicht neu gestartet werden: /opt/%2 %1: %%"},
    };
    // The last row fails if an inserted path is searched for placeholders again: its "%2" would
    // then be replaced by the reason.
    for (const auto& row : rows)
        EXPECT_EQ(SwitchResultText(row.result, German), row.text);

    // The failed put-back joins the failure as a sentence of its own.
    SwitchResult failed{Kind::Exited, "/opt/x", "1"};
    // An Exited result carries its own detail and the put-back's place and reason side by side,
    // and the text must show both.
    failed.putBack = StoreFailure{"/cfg/Borland", "von einem anderen Programm gesperrt"};
    EXPECT_EQ(
        SwitchResultText(failed, German),
        "Das Programm konnte nicht neu gestartet werden: /opt/x: die neue Instanz endete, bevor sie bereit war, "
        "mit dem Exit-Code 1. Die Spracheinstellung konnte nicht zurückgesetzt werden und gilt beim nächsten Start: "
        "/cfg/Borland: von einem anderen Programm gesperrt");
}

TEST(SwitchResultText, EveryTextGoesThroughTheTranslator) {
    // Each pair of brackets in the expected text marks one call of the translator. Three are
    // nested: the reason "die neue Instanz zeigte ..." inside the failure sentence, and that
    // inside the sentence about the setting.
    SwitchResult failed{Kind::TimedOut, "/opt/x", "30"};
    failed.putBack = StoreFailure{"/cfg", "r"};
    const std::string text =
        SwitchResultText(failed, [](const char* german) { return "[" + std::string(german) + "]"; });
    EXPECT_EQ(text, "[[Das Programm konnte nicht neu gestartet werden: /opt/x: [die neue Instanz zeigte nach 30 "
                    "Sekunden noch kein Fenster und wurde beendet]]. Die Spracheinstellung konnte nicht zurückgesetzt "
                    "werden und gilt beim nächsten Start: /cfg: r]");
}

// The line break belongs to the word. It shows where the code ends, so that "ready ENUX" is not
// taken for "ready ENU" when the output arrives in pieces.
TEST(ReadyWord, NamesTheLanguage) {
    EXPECT_EQ(ReadyWord("ENU"), "ready ENU\n");
    EXPECT_EQ(ReadyWord("DEU"), "ready DEU\n");
}

} // namespace
} // namespace lumivar
