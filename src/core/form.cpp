// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "form.h"

#include "numbertext.h"
#include "optics.h"
#include "presets.h"

#include <algorithm>

namespace lumivar {

namespace {

// A box's text as a number for the checked arithmetic.
Checked Read(const TEdit& box) {
    return ReadNumber(box.Text());
}

} // namespace

// The order of edits_ is visible outside: the window keeps its widgets in the same order, and
// SelectedResult takes the first match in it.
TLumivarForm::TLumivarForm()
    : edits_{&EditObjektGroesse, &EditBildGroesse, &EditBildwinkel, &EditHyperfokaleDistanz,
             &EditMinDistanz,    &EditDistanz,     &EditBrennweite, &EditVergrFaktor,
             &EditBlende,        &EditMaxDistanz} {
    // Both size boxes share one handler, which tells them apart by Sender. The angle, hyperfocal,
    // near and far boxes get none, so writing them starts no further computation.
    AttachChangeHandler(EditObjektGroesse, &TLumivarForm::EditGroesseChange);
    AttachChangeHandler(EditBildGroesse, &TLumivarForm::EditGroesseChange);
    AttachChangeHandler(EditDistanz, &TLumivarForm::EditDistanzChange);
    AttachChangeHandler(EditBrennweite, &TLumivarForm::EditBrennweiteChange);
    AttachChangeHandler(EditVergrFaktor, &TLumivarForm::EditVergrFaktorChange);
    AttachChangeHandler(EditBlende, &TLumivarForm::EditBlendeChange);
}

void TLumivarForm::AttachChangeHandler(TEdit& edit, void (TLumivarForm::*handler)(TObject*)) {
    // Every change notification runs inside its own guard, so a fault in a
    // handler nested inside a write ends only that handler.
    edit.OnChange = [this, handler](TObject* Sender) { Dispatch([&] { (this->*handler)(Sender); }); };
}

template <class Handler> void TLumivarForm::Dispatch(Handler&& handler) {
    try {
        handler();
    } catch (const FloatingPointFault& fault) {
        Report(fault.kind());
    }
}

void TLumivarForm::Report(FaultKind kind) {
    // Without a fault handler the fault is dropped silently.
    if (faultHandler_)
        faultHandler_(kind);
}

void TLumivarForm::SetObserver(FormObserver* observer) {
    for (TEdit* edit : edits_)
        edit->SetObserver(observer);
    LabelDistanz.SetObserver(observer);
    LabelFaktor.SetObserver(observer);
}

TEdit* TLumivarForm::FindEdit(std::string_view name) const {
    const auto found =
        std::find_if(edits_.begin(), edits_.end(), [name](const TEdit* edit) { return edit->Name() == name; });
    return found != edits_.end() ? *found : nullptr;
}

TLabel* TLumivarForm::FindLabel(std::string_view name) {
    if (name == LabelDistanz.Name())
        return &LabelDistanz;
    if (name == LabelFaktor.Name())
        return &LabelFaktor;
    return nullptr;
}

// --- Entry points -------------------------------------------------------------

bool TLumivarForm::UserEdit(TEdit& edit, std::string_view text) {
    if (!edit.Enabled())
        return false;
    edit.UserChange(text); // the change handler runs guarded, with Tag 0, equal text or not
    return true;
}

void TLumivarForm::ClickButton(TButton button) {
    // A new TButton value needs its own case, since this pointer is called below without a test.
    // The click handlers ignore their Sender, so nullptr will do.
    void (TLumivarForm::*handler)(TObject*) = nullptr;
    switch (button) {
    case TButton::ButtonRechneVergr:
        handler = &TLumivarForm::ButtonRechneVergrClick;
        break;
    case TButton::ButtonRechneDistanz:
        handler = &TLumivarForm::ButtonRechneDistanzClick;
        break;
    case TButton::ButtonNeustart:
        handler = &TLumivarForm::ButtonNeustartClick;
        break;
    }
    Dispatch([&] { (this->*handler)(nullptr); });
}

bool TLumivarForm::ChoosePreset(std::string_view itemName) {
    const PresetItem* item = FindPreset(itemName);
    if (!item)
        return false;
    // Unguarded: the change handler takes the text like user input.
    EditBildGroesse.SetText(item->text);
    return true;
}

// --- State of the pair distance/factor --------------------------------------------

void TLumivarForm::MarkFactorDerived() {
    // FComputed tells EditBrennweiteChange which of the two values to compute anew, and the bold
    // label shows the same choice. The three Mark methods change them together to keep them in
    // step.
    FComputed = TComputed::Factor;
    LabelDistanz.SetBold(false);
    LabelFaktor.SetBold(true);
}

void TLumivarForm::MarkDistanceDerived() {
    FComputed = TComputed::Distance;
    LabelDistanz.SetBold(true);
    LabelFaktor.SetBold(false);
}

void TLumivarForm::MarkNeither() {
    FComputed = TComputed::Neither;
    LabelDistanz.SetBold(false);
    LabelFaktor.SetBold(false);
}

// --- Update routines ------------------------------------------------------------

void TLumivarForm::WriteResult(TEdit& box, std::string_view text, bool guarded) {
    box.SetColor(clComputed);
    if (guarded)
        box.Tag = 1;
    box.SetText(text);
    if (guarded)
        box.Tag = 0;
}

void TLumivarForm::RechneVergr() {
    // The distance box uses a unit 1000 times that of the focal length: 2.5 there becomes 2500
    // beside a focal length of 50. Results go back through a factor of 0.001.
    const Checked d = Read(EditDistanz) * 1000.0;
    const Checked f = Read(EditBrennweite);
    const Checked G = Read(EditObjektGroesse);
    const Checked B = Read(EditBildGroesse);

    Checked m = 0.0;
    bool fromSizes = false;
    // Distance and focal length take precedence; the two sizes are used only when one of those is
    // missing or not positive.
    if (d > 0.0 && f > 0.0) {
        bool squareOverflowed = false;
        m = FaktorAusDistanz(d.value(), f.value(), &squareOverflowed);
        if (squareOverflowed)
            Report(FaultKind::PowOverflow); // reported, then the computation goes on
    } else if (G > 0.0 && B > 0.0) {
        m = FaktorAusGroessen(G.value(), B.value());
        fromSizes = true;
    }

    // An m that is neither above Anzeigeschwelle nor negative leaves the box as it was, as does
    // the initial 0. A negative m changes only the colour and keeps the old text.
    if (m > Anzeigeschwelle) {
        WriteResult(EditVergrFaktor, FormatNumber(m.value(), 2), true);
        // The guarded write makes EditVergrFaktorChange return at once, so the image size has to
        // follow from here. A factor that came from the sizes must not overwrite the image size it
        // was computed from.
        if (!fromSizes)
            RechneBildGroesse();
    } else if (m < 0.0) {
        EditVergrFaktor.SetColor(clNoSolution);
    }
}

void TLumivarForm::RechneBildGroesse() {
    // Takes the factor from its box, hence as formatted there and not with the full precision
    // RechneVergr had.
    const Checked m = Read(EditVergrFaktor);
    const Checked G = Read(EditObjektGroesse);
    if (!(m > 0.0 && G > 0.0))
        return;
    const Checked B = BildGroesseAusFaktor(G.value(), m.value());
    if (B > Anzeigeschwelle) {
        // The nested EditGroesseChange skips its input part because of Tag but still updates the
        // angle of view and the depth of field.
        WriteResult(EditBildGroesse, FormatNumber(B.value(), 2), true);
        FImageSizeDerived = true; // after the nested change handler has run
    }
}

void TLumivarForm::RechneDistanz() {
    const Checked f = Read(EditBrennweite);
    const Checked m = Read(EditVergrFaktor);
    if (!(f > 0.0 && m > 0.0))
        return;
    const Checked d = DistanzAusFaktor(f.value(), m.value());
    // The nested EditDistanzChange then runs only RechneSchaerfentiefe, so the depth of field
    // follows the new distance.
    WriteResult(EditDistanz, FormatNumber((d * 0.001).value(), 3), true);
}

void TLumivarForm::RechneBildwinkel() {
    const Checked B = Read(EditBildGroesse);
    const Checked f = Read(EditBrennweite);
    if (!(B > 0.0 && f > 0.0))
        return;
    WriteResult(EditBildwinkel, FormatNumber(Bildwinkel(B.value(), f.value()), 2), false);
}

void TLumivarForm::RechneSchaerfentiefe() {
    const Checked B = Read(EditBildGroesse);
    const Checked f = Read(EditBrennweite);
    const Checked N = Read(EditBlende);
    const Checked d = Read(EditDistanz) * 1000.0;
    if (!(B > 0.0 && f > 0.0 && N > 0.0))
        return;

    const double c = Zerstreuungskreis(B.value());
    const Checked H = HyperfokaleDistanz(f.value(), N.value(), c);
    WriteResult(EditHyperfokaleDistanz, FormatNumber((H * 0.001).value(), 3), false);
    // Without a distance only the hyperfocal box is renewed; the near and far boxes keep what they
    // show.
    if (!(d > 0.0))
        return;

    const Checked nearLimit = MinDistanz(d.value(), H.value(), f.value());
    WriteResult(EditMinDistanz, FormatNumber((nearLimit * 0.001).value(), 3), false);

    // The far limit is finite only while d is below H + f. With H = 10000 and f = 50, d = 2500
    // gives 7550 and a number, while d = 10050 gives 0 and the infinity text.
    if ((H - d) + f > 0.0) {
        const Checked farLimit = MaxDistanz(d.value(), H.value(), f.value());
        // Computed before the box is touched, so a fault here leaves its font and text unchanged.
        const std::string text = FormatNumber((farLimit * 0.001).value(), 3);
        EditMaxDistanz.SetFontName(kWindowFontName);
        EditMaxDistanz.SetText(text);
    } else {
        EditMaxDistanz.SetFontName(kSymbolFontName);
        EditMaxDistanz.SetText(kInfinityText);
    }
    EditMaxDistanz.SetColor(clComputed);
}

// --- Event handlers ----------------------------------------------------------------

void TLumivarForm::EditDistanzChange(TObject* Sender) {
    if (static_cast<TEdit*>(Sender)->Tag == 0) {
        RechneVergr();
        MarkFactorDerived();
        EditDistanz.SetColor(clWhite);
    }
    // Runs for typed and computed distances alike, since both move the near and far limits.
    RechneSchaerfentiefe();
}

void TLumivarForm::EditVergrFaktorChange(TObject* Sender) {
    if (static_cast<TEdit*>(Sender)->Tag != 0)
        return;
    EditVergrFaktor.SetColor(clWhite);
    // Both results depend on the factor just typed and are written guarded, so neither computes
    // the factor again.
    RechneBildGroesse();
    RechneDistanz();
    MarkDistanceDerived();
}

void TLumivarForm::EditBrennweiteChange(TObject*) {
    RechneBildwinkel();
    RechneSchaerfentiefe();
    // The value marked as derived follows the new focal length, and an empty box is filled as
    // well. If both are empty and the sizes give a factor, the first block fills it and the second
    // derives the distance from it, so the distance ends up marked.
    if (FComputed == TComputed::Factor || EditVergrFaktor.Text().empty()) {
        RechneVergr();
        // RechneVergr may have written nothing, and an empty box must not be marked as derived.
        if (!EditVergrFaktor.Text().empty())
            MarkFactorDerived();
    }
    if (FComputed == TComputed::Distance || EditDistanz.Text().empty()) {
        RechneDistanz();
        if (!EditDistanz.Text().empty())
            MarkDistanceDerived();
    }
}

void TLumivarForm::EditGroesseChange(TObject* Sender) {
    if (static_cast<TEdit*>(Sender)->Tag == 0) {
        if (Sender == &EditBildGroesse) {
            // From now on a change of the object size yields a new factor instead of overwriting
            // this image size. It also sends this very call into the else branch below.
            FImageSizeDerived = false;
            EditBildGroesse.SetColor(clWhite);
        }
        if (FImageSizeDerived) {
            RechneBildGroesse();
        } else {
            // Stays 0 unless both sizes are positive, so with one missing the factor and the
            // distance are left alone.
            Checked q = 0.0;
            const Checked o = Read(EditObjektGroesse);
            const Checked b = Read(EditBildGroesse);
            if (o > 0.0 && b > 0.0)
                q = FaktorAusGroessen(o.value(), b.value());
            if (q > Anzeigeschwelle) {
                WriteResult(EditVergrFaktor, FormatNumber(q.value(), 2), true);
                // Called directly because the guarded write above keeps EditVergrFaktorChange from
                // doing it.
                RechneDistanz();
            }
        }
    }
    if (Sender == &EditBildGroesse) {
        RechneBildwinkel();
        RechneSchaerfentiefe();
    }
}

void TLumivarForm::EditBlendeChange(TObject*) {
    RechneSchaerfentiefe();
}

void TLumivarForm::ButtonRechneVergrClick(TObject*) {
    // The mark follows even when nothing could be computed, but a fault skips it.
    RechneVergr();
    MarkFactorDerived();
}

void TLumivarForm::ButtonRechneDistanzClick(TObject*) {
    RechneDistanz();
    MarkDistanceDerived();
}

void TLumivarForm::ButtonNeustartClick(TObject*) {
    // Unguarded writes: each change runs its box's handler as if the user had
    // emptied the box.
    FImageSizeDerived = true;
    EditDistanz.SetColor(clWhite);
    // Emptied before the factor, because EditDistanzChange may refill the factor from the two
    // sizes; the later write clears that again.
    EditDistanz.SetText("");
    EditBrennweite.SetText("");
    EditVergrFaktor.SetColor(clWhite);
    EditVergrFaktor.SetText("");
    EditObjektGroesse.SetText("");
    // These boxes can carry the result colour, and four of them have no change handler that would
    // turn them white.
    for (TEdit* box : {&EditBildGroesse, &EditBildwinkel, &EditHyperfokaleDistanz, &EditMinDistanz, &EditMaxDistanz}) {
        box->SetColor(clWhite);
        box->SetText("");
    }
    EditBlende.SetText("");
    // Must come last, since the handlers run by the writes above set their own marks.
    MarkNeither();
}

} // namespace lumivar
