// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The calculator's main form: ten linked number boxes, the two labels that
// mark the derived box of the pair distance/factor, the form state, the five
// update routines and the event handlers that tie the boxes together.
//
// The form is the whole logic of the window, without the window. A window
// forwards the user's edits, clicks and preset choices to the entry points
// below and mirrors the model through a FormObserver.
#pragma once

#include "fault.h"
#include "model.h"

#include <array>
#include <functional>
#include <string_view>

namespace lumivar {

// A factor or an image size is written only when it is greater than this.
inline constexpr double Anzeigeschwelle = 0.005;

// Which of the pair distance/factor was derived last (FComputed).
enum class TComputed : int {
    Neither = 0,  // both as the user gave them, or empty
    Factor = 1,   // the factor, from distance and focal length
    Distance = 2, // the distance, from factor and focal length
};

// The form's buttons with a handler of the calculator.
enum class TButton { ButtonRechneVergr, ButtonRechneDistanz, ButtonNeustart };

class TLumivarForm {
public:
    TLumivarForm();
    TLumivarForm(const TLumivarForm&) = delete;
    TLumivarForm& operator=(const TLumivarForm&) = delete;

    // --- Controls -----------------------------------------------------------
    TEdit EditObjektGroesse{"EditObjektGroesse", true};
    TEdit EditBildGroesse{"EditBildGroesse", true};
    TEdit EditBildwinkel{"EditBildwinkel", false};
    TEdit EditHyperfokaleDistanz{"EditHyperfokaleDistanz", false};
    TEdit EditMinDistanz{"EditMinDistanz", false};
    TEdit EditDistanz{"EditDistanz", true};
    TEdit EditBrennweite{"EditBrennweite", true};
    TEdit EditVergrFaktor{"EditVergrFaktor", true};
    TEdit EditBlende{"EditBlende", true};
    TEdit EditMaxDistanz{"EditMaxDistanz", false};
    TLabel LabelDistanz{"LabelDistanz"};
    TLabel LabelFaktor{"LabelFaktor"};

    // The ten boxes, in the order above, and the two labels.
    const std::array<TEdit*, 10>& Edits() const { return edits_; }
    std::array<TLabel*, 2> Labels() { return {&LabelDistanz, &LabelFaktor}; }
    std::array<const TLabel*, 2> Labels() const { return {&LabelDistanz, &LabelFaktor}; }
    TEdit* FindEdit(std::string_view name) const;
    TLabel* FindLabel(std::string_view name);

    // --- Entry points for the window -----------------------------------------
    // The user edited the text of a box (typing, deleting, pasting, ...). The
    // box's change handler runs even when the text is the same as before;
    // only program writes follow the rule that an equal text does nothing. A
    // disabled box takes no user input: returns false and changes nothing.
    bool UserEdit(TEdit& edit, std::string_view text);
    // A click on one of the calculator's buttons.
    void ClickButton(TButton button);
    // A sensor preset by its item name, e.g. "Breite36mm"; false if unknown.
    bool ChoosePreset(std::string_view itemName);

    // The window that mirrors the model (may be null).
    void SetObserver(FormObserver* observer);
    // Called with every fault, synchronously, where the error box appears.
    using FaultHandler = std::function<void(FaultKind)>;
    void SetFaultHandler(FaultHandler handler) { faultHandler_ = std::move(handler); }

    // Which of the pair distance/factor was derived last.
    TComputed Computed() const { return FComputed; }
    // True while the image size counts as derived from object size and factor.
    bool ImageSizeDerived() const { return FImageSizeDerived; }

    // --- Event handlers ---------------------------------------------------
    void EditGroesseChange(TObject* Sender);
    void EditDistanzChange(TObject* Sender);
    void EditBrennweiteChange(TObject* Sender);
    void EditVergrFaktorChange(TObject* Sender);
    void EditBlendeChange(TObject* Sender);
    void ButtonRechneVergrClick(TObject* Sender);
    void ButtonRechneDistanzClick(TObject* Sender);
    void ButtonNeustartClick(TObject* Sender);

    // --- Update routines ----------------------------------------------------
    void RechneVergr();
    void RechneBildGroesse();
    void RechneDistanz();
    void RechneBildwinkel();
    void RechneSchaerfentiefe();

private:
    // Runs one event handler: a floating-point fault ends it and is reported;
    // whatever it wrote before stays.
    template <class Handler> void Dispatch(Handler&& handler);
    void Report(FaultKind kind);
    void AttachChangeHandler(TEdit& edit, void (TLumivarForm::*handler)(TObject*));

    // Paints the box clComputed and writes text; a guarded write holds the
    // box's Tag at 1 while its change handler runs.
    static void WriteResult(TEdit& box, std::string_view text, bool guarded);

    void MarkFactorDerived();
    void MarkDistanceDerived();
    void MarkNeither();

    std::array<TEdit*, 10> edits_;
    FaultHandler faultHandler_;

    TComputed FComputed = TComputed::Neither;
    bool FImageSizeDerived = true;
};

} // namespace lumivar
