// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// lumivar-session: replays user actions against the calculator core, without
// a window, and prints the whole form state after each one.
//
// Input: one JSON object per line on standard input (empty lines are skipped):
//   {"op":"type","box":B,"text":T}       the box's text becomes T in one edit
//   {"op":"keys","box":B,"text":T}       select all, then type T key by key
//   {"op":"append","box":B,"text":T}     type T key by key at the end
//   {"op":"backspace","box":B,"count":N} delete the last character N times (default 1)
//   {"op":"clear_box","box":B}           select all and delete
//   {"op":"click","button":B}            ButtonRechneVergr, ButtonRechneDistanz, ButtonNeustart
//   {"op":"preset","item":I}             a sensor preset, e.g. Breite36mm
//   {"op":"state"}                       no action
// Output: after each line one JSON line with the boxes, the labels, the form
// state and the messages of the faults reported during that action.
//
// A malformed line, an unknown name or typing into a result box ends the run
// with a message naming the line on standard error and exit code 2.

#include "fault.h"
#include "form.h"
#include "formnames.h"
#include "model.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using lumivar::TEdit;
using lumivar::TLumivarForm;
using Json = nlohmann::ordered_json;

constexpr int kExitInputError = 2;
constexpr int kExitInternalError = 3;

// A fault in the input; the message is shown with the line number.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Length in bytes of the UTF-8 sequence that starts with this byte. The JSON
// parser has already checked that strings are well-formed UTF-8.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

// The text split into code points, each as its UTF-8 bytes.
std::vector<std::string> CodePoints(std::string_view text) {
    std::vector<std::string> points;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = SequenceLength(static_cast<unsigned char>(text[i]));
        if (length > text.size() - i)
            length = text.size() - i;
        points.emplace_back(text.substr(i, length));
        i += length;
    }
    return points;
}

// The text without its last code point (unchanged when empty).
std::string WithoutLastCodePoint(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0) {
        --end;
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80)
            break; // the lead byte of the last code point
    }
    return text.substr(0, end);
}

std::string Quoted(const std::string& name) {
    return Json(name).dump();
}

class Session {
public:
    Session() {
        form_.SetFaultHandler([this](lumivar::FaultKind kind) { errors_.emplace_back(lumivar::FaultMessage(kind)); });
    }

    // Runs one input line; returns the state line to print.
    Json Run(const Json& action) {
        if (!action.is_object())
            throw InputError("expected a JSON object");
        const std::string op = StringField(action, "op");
        errors_.clear();

        if (op == "type") {
            Allow(action, {"op", "box", "text"});
            Edit(InputBox(action), StringField(action, "text"));
        } else if (op == "keys") {
            Allow(action, {"op", "box", "text"});
            TEdit& box = InputBox(action);
            std::string typed; // the first key replaces the selection
            for (const std::string& point : CodePoints(StringField(action, "text"))) {
                typed += point;
                Edit(box, typed);
            }
        } else if (op == "append") {
            Allow(action, {"op", "box", "text"});
            TEdit& box = InputBox(action);
            for (const std::string& point : CodePoints(StringField(action, "text")))
                Edit(box, box.Text() + point);
        } else if (op == "backspace") {
            Allow(action, {"op", "box", "count"});
            TEdit& box = InputBox(action);
            for (long long i = Count(action); i > 0 && !box.Text().empty(); --i)
                Edit(box, WithoutLastCodePoint(box.Text()));
        } else if (op == "clear_box") {
            Allow(action, {"op", "box"});
            Edit(InputBox(action), "");
        } else if (op == "click") {
            Allow(action, {"op", "button"});
            const std::string button = StringField(action, "button");
            const std::optional<lumivar::TButton> known = lumivar::ButtonByName(button);
            if (!known)
                throw InputError("unknown button " + Quoted(button) +
                                 " (ButtonRechneVergr, ButtonRechneDistanz or ButtonNeustart)");
            form_.ClickButton(*known);
        } else if (op == "preset") {
            Allow(action, {"op", "item"});
            const std::string item = StringField(action, "item");
            if (!form_.ChoosePreset(item))
                throw InputError("unknown preset item " + Quoted(item));
        } else if (op == "state") {
            Allow(action, {"op"});
        } else {
            throw InputError("unknown op " + Quoted(op) +
                             " (type, keys, append, backspace, clear_box, click, preset, state)");
        }
        return State();
    }

private:
    static std::string StringField(const Json& action, const char* key) {
        const auto it = action.find(key);
        if (it == action.end())
            throw InputError(std::string("missing \"") + key + "\"");
        if (!it->is_string())
            throw InputError(std::string("\"") + key + "\" must be a string");
        return it->get<std::string>();
    }

    static long long Count(const Json& action) {
        const auto it = action.find("count");
        if (it == action.end())
            return 1;
        if (it->is_number_unsigned()) // deleting stops at the empty text anyway
            return static_cast<long long>(std::min<std::uint64_t>(it->get<std::uint64_t>(), 1U << 30));
        throw InputError("\"count\" must be a whole number of at least 0");
    }

    static void Allow(const Json& action, std::initializer_list<std::string_view> keys) {
        const std::set<std::string_view> allowed(keys);
        for (const auto& [key, value] : action.items())
            if (!allowed.contains(key))
                throw InputError("unexpected field " + Quoted(key) + " for this op");
    }

    // The box a user edit goes to: it must exist and take input.
    TEdit& InputBox(const Json& action) {
        const std::string name = StringField(action, "box");
        TEdit* box = form_.FindEdit(name);
        if (!box)
            throw InputError("unknown box " + Quoted(name));
        if (!box->Enabled())
            throw InputError("box " + Quoted(name) + " is a result box and takes no input");
        return *box;
    }

    // One user edit. Every edit runs the box's change handler, also one that
    // leaves the text as it was (a selection typed or pasted over with the
    // same text); an empty box emptied again is no edit at all.
    void Edit(TEdit& box, const std::string& text) {
        if (text.empty() && box.Text().empty())
            return;
        if (!form_.UserEdit(box, text))
            throw InputError("box " + Quoted(std::string(box.Name())) + " takes no input");
    }

    Json State() const {
        Json boxes = Json::object();
        for (const TEdit* edit : form_.Edits()) {
            boxes[std::string(edit->Name())] = {
                {"text", edit->Text()},
                {"color", lumivar::ColorName(edit->Color())},
                {"font", edit->FontName()},
                {"enabled", edit->Enabled()},
            };
        }
        return Json{
            {"boxes", std::move(boxes)},
            {"labels", {{"LabelDistanz", form_.LabelDistanz.Bold()}, {"LabelFaktor", form_.LabelFaktor.Bold()}}},
            {"FComputed", static_cast<int>(form_.Computed())},
            {"FImageSizeDerived", form_.ImageSizeDerived()},
            {"errors", errors_},
        };
    }

    TLumivarForm form_;
    std::vector<std::string> errors_;
};

bool Blank(const std::string& line) {
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

int Main(int argc) {
    if (argc > 1) {
        std::cerr << "usage: lumivar-session < actions.jsonl\n"
                     "Reads one JSON action per line and prints the form state after each.\n";
        return kExitInputError;
    }
    Session session;
    std::string line;
    for (long long number = 1; std::getline(std::cin, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (Blank(line))
            continue;
        try {
            const Json action = Json::parse(line);
            const Json state = session.Run(action);
            std::cout << state.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n' << std::flush;
        } catch (const Json::exception& error) {
            std::cerr << "lumivar-session: line " << number << ": malformed JSON: " << error.what() << '\n';
            return kExitInputError;
        } catch (const InputError& error) {
            std::cerr << "lumivar-session: line " << number << ": " << error.what() << '\n';
            return kExitInputError;
        }
    }
    if (std::cin.bad()) {
        std::cerr << "lumivar-session: cannot read standard input\n";
        return kExitInputError;
    }
    return 0;
}

} // namespace

int main(int argc, char**) {
    try {
        return Main(argc);
    } catch (const std::exception& error) {
        std::cerr << "lumivar-session: internal error: " << error.what() << '\n';
        return kExitInternalError;
    }
}
