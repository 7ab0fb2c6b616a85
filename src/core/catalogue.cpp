// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "catalogue.h"

#include "formlayout.h"
#include "presets.h"

namespace lumivar {
namespace {

// The characters that turn the direction of the text around them (U+061C,
// U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069), found by their UTF-8
// bytes: a caption that holds one shows other text than it seems to.
bool HasDirectionControl(std::string_view text) {
    // Past the end this gives 0, which matches none of the bytes below, so a sequence cut off at
    // the end needs no bounds check of its own.
    const auto byte = [text](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0U; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Stepping byte by byte finds no false match in well-formed UTF-8, because 0xD8 and 0xE2
        // only ever start a character there. Parse runs IsUtf8 first for that reason.
        const unsigned lead = byte(i);
        const unsigned second = byte(i + 1);
        const unsigned third = byte(i + 2);
        if (lead == 0xD8 && second == 0x9C)
            return true;
        if (lead == 0xE2 && second == 0x80 && (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE)))
            return true;
        if (lead == 0xE2 && second == 0x81 && third >= 0xA6 && third <= 0xA9)
            return true;
    }
    return false;
}

// The text of one side of a pair with its escapes resolved, or nothing.
std::optional<std::string> Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Parse has already split at line feeds and raw tabs, so this catches the other control
        // characters. A carriage return is one of them: a catalogue with CR LF line ends is
        // rejected.
        if (c < 0x20 || c == 0x7F)
            return std::nullopt;
        if (c != '\\') {
            out += char(c);
            continue;
        }
        // Steps onto the escaped character, so it is consumed together with its backslash: two
        // backslashes and an "n" read as one backslash and the letter n, not as a line feed. A
        // lone backslash at the end is an error.
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

std::string Escape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        // The backslash must be escaped too, or a text holding a backslash followed by "n" would
        // come back from Unescape as a line feed.
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The lead ranges leave out 0xC0 and 0xC1, which could only start overlong forms, 0xF5 and
        // above, which would pass U+10FFFF, and the continuation bytes 0x80 to 0xBF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        // Must come before the loop, which reads length - 1 bytes beyond the lead without checking
        // the end.
        if (text.size() - i < std::size_t(length))
            return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        // Two-byte forms need no test here, as their lead starts at 0xC2. E0 80 AF would decode to
        // 0x2F, below 0x800, and is refused.
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += std::size_t(length);
    }
    return true;
}

std::optional<Catalogue> Catalogue::Parse(std::string_view data) {
    if (data.size() > kMaxSize || !IsUtf8(data) || HasDirectionControl(data))
        return std::nullopt;
    Catalogue catalogue;
    while (!data.empty()) {
        const std::size_t end = data.find('\n');
        if (end == std::string_view::npos)
            return std::nullopt; // every line ends in a line feed
        const std::string_view line = data.substr(0, end);
        data.remove_prefix(end + 1);
        // Counted before the escapes are resolved, so an escaped tab inside a text does not count
        // as the separator.
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos || line.find('\t', tab + 1) != std::string_view::npos)
            return std::nullopt;
        auto german = Unescape(line.substr(0, tab));
        auto translation = Unescape(line.substr(tab + 1));
        // An empty translation is accepted here; TranslatesTheWindow is what refuses one for a
        // caption.
        if (!german || !translation || german->empty())
            return std::nullopt;
        // emplace leaves an existing entry alone and reports false. The comparison is between
        // resolved texts.
        if (!catalogue.texts_.emplace(std::move(*german), std::move(*translation)).second)
            return std::nullopt;
    }
    return catalogue;
}

const std::string* Catalogue::Find(std::string_view german) const {
    // The map's std::less<> compares with a string_view directly, so no temporary string is built.
    const auto found = texts_.find(german);
    return found == texts_.end() ? nullptr : &found->second;
}

std::string Catalogue::Translate(std::string_view german) const {
    const std::string* translation = Find(german);
    return translation ? *translation : std::string(german);
}

std::string CatalogueLine(std::string_view german, std::string_view translation) {
    return Escape(german) + '\t' + Escape(translation) + '\n';
}

bool TranslatesTheWindow(const Catalogue& form) {
    const auto translated = [&form](std::string_view caption) {
        const std::string* text = form.Find(caption);
        return text && text->find_first_not_of(" \t") != std::string::npos;
    };
    if (!translated(kFormCaption))
        return false;
    for (const ControlLayout& control : FormLayout()) {
        if (!control.caption.empty() && !translated(control.caption))
            return false;
        // Find can be dereferenced because the check above has just found this caption; that
        // relies on the language button having a non-empty one.
        if (control.name == "ButtonLanguage" && *form.Find(control.caption) == control.caption)
            return false;
    }
    for (const PresetFormat& format : PresetFormats()) {
        if (!translated(format.caption))
            return false;
        for (const PresetItem& item : format.items)
            if (!translated(item.caption))
                return false;
    }
    return true;
}

} // namespace lumivar
