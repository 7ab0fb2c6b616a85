// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "languagechoice.h"

#include <algorithm>

namespace lumivar {
namespace {

struct Abbreviation {
    std::string_view language; // ISO 639 code, upper case
    std::string_view country;  // ISO 3166 code, upper case
    std::string_view code;
};

// The usual Windows abbreviations of the common language/country pairs. The
// first row of a language is its main country, used for the language alone.
constexpr Abbreviation kAbbreviations[] = {
    {"AR", "SA", "ARA"}, {"BG", "BG", "BGR"}, {"CA", "ES", "CAT"}, {"CS", "CZ", "CSY"}, {"DA", "DK", "DAN"},
    {"DE", "DE", "DEU"}, {"DE", "AT", "DEA"}, {"DE", "CH", "DES"}, {"DE", "LU", "DEL"}, {"DE", "LI", "DEC"},
    {"EL", "GR", "ELL"}, {"EN", "US", "ENU"}, {"EN", "GB", "ENG"}, {"EN", "AU", "ENA"}, {"EN", "CA", "ENC"},
    {"EN", "NZ", "ENZ"}, {"EN", "IE", "ENI"}, {"EN", "ZA", "ENS"}, {"EN", "JM", "ENJ"}, {"EN", "BZ", "ENL"},
    {"EN", "TT", "ENT"}, {"EN", "ZW", "ENW"}, {"EN", "PH", "ENP"}, {"EN", "IN", "ENN"}, {"ES", "ES", "ESN"},
    {"ES", "MX", "ESM"}, {"ES", "AR", "ESS"}, {"ET", "EE", "ETI"}, {"EU", "ES", "EUQ"}, {"FI", "FI", "FIN"},
    {"FR", "FR", "FRA"}, {"FR", "BE", "FRB"}, {"FR", "CA", "FRC"}, {"FR", "CH", "FRS"}, {"FR", "LU", "FRL"},
    {"FR", "MC", "FRM"}, {"HE", "IL", "HEB"}, {"HR", "HR", "HRV"}, {"HU", "HU", "HUN"}, {"ID", "ID", "IND"},
    {"IS", "IS", "ISL"}, {"IT", "IT", "ITA"}, {"IT", "CH", "ITS"}, {"JA", "JP", "JPN"}, {"KO", "KR", "KOR"},
    {"LT", "LT", "LTH"}, {"LV", "LV", "LVI"}, {"NB", "NO", "NOR"}, {"NN", "NO", "NON"}, {"NO", "NO", "NOR"},
    {"NL", "NL", "NLD"}, {"NL", "BE", "NLB"}, {"PL", "PL", "PLK"}, {"PT", "BR", "PTB"}, {"PT", "PT", "PTG"},
    {"RO", "RO", "ROM"}, {"RU", "RU", "RUS"}, {"SK", "SK", "SKY"}, {"SL", "SI", "SLV"}, {"SR", "RS", "SRB"},
    {"SV", "SE", "SVE"}, {"SV", "FI", "SVF"}, {"TH", "TH", "THA"}, {"TR", "TR", "TRK"}, {"UK", "UA", "UKR"},
    {"VI", "VN", "VIT"}, {"ZH", "CN", "CHS"}, {"ZH", "TW", "CHT"}, {"ZH", "HK", "ZHH"}, {"ZH", "SG", "ZHI"},
    {"ZH", "MO", "ZHM"}, {"FA", "IR", "FAR"}, {"HI", "IN", "HIN"}, {"MS", "MY", "MSL"}, {"GL", "ES", "GLC"},
};

} // namespace

std::string LanguageAbbreviation(std::string_view localeName) {
    // language[_COUNTRY][.codeset][@modifier]
    localeName = localeName.substr(0, localeName.find_first_of(".@"));
    const std::size_t underscore = localeName.find('_');
    // A part's letters in upper case, or "" when it holds anything else. ASCII
    // only, whatever the C library's locale (Turkish has a dotless i).
    const auto upper = [](std::string_view part) {
        std::string letters;
        for (const char c : part) {
            if (c >= 'a' && c <= 'z')
                letters += char(c - 'a' + 'A');
            else if (c >= 'A' && c <= 'Z')
                letters += c;
            else
                return std::string();
        }
        return letters;
    };
    const std::string language = upper(localeName.substr(0, underscore));
    std::string country;
    if (underscore != std::string_view::npos)
        country = upper(localeName.substr(underscore + 1));
    if (language.size() < 2 || language.size() > 3)
        return {}; // also "C" and "POSIX"
    if (country.size() != 2)
        country.clear(); // a region number such as es_419, or nonsense

    const Abbreviation* main = nullptr;
    for (const Abbreviation& row : kAbbreviations) {
        if (row.language != language)
            continue;
        if (row.country == country)
            return std::string(row.code);
        if (main == nullptr)
            main = &row;
    }
    if (!country.empty())
        return language.substr(0, 2) + country[0];
    return main != nullptr ? std::string(main->code) : language.substr(0, 2);
}

std::string LanguageAbbreviation(const LocaleEnv& env) {
    for (const std::string* value : {&env.lcAll, &env.lcMessages, &env.lang}) {
        if (!value->empty())
            return LanguageAbbreviation(*value);
    }
    return {};
}

std::vector<std::string> ModuleCodes(std::string_view override, std::string_view abbreviation) {
    std::vector<std::string> codes = LanguageCodes(override, abbreviation);
    const bool english = abbreviation.starts_with("EN") && override != kGermanCode;
    if (english && std::find(codes.begin(), codes.end(), kEnglishCode) == codes.end())
        codes.emplace_back(kEnglishCode);
    return codes;
}

std::optional<std::string> LanguageChoice(std::string_view caption, std::string_view abbreviation,
                                          const ModuleLoads& loads) {
    if (caption == kEnglishCaption)
        return std::string(kEnglishCode);
    // Without an override the user's language decides; where it would find
    // a module again, German is stored as a choice.
    for (const std::string& code : ModuleCodes("", abbreviation)) {
        if (loads(code))
            return std::string(kGermanCode);
    }
    return std::nullopt;
}

std::string_view ChosenLanguage(std::string_view caption) {
    return caption == kEnglishCaption ? kEnglishCode : kGermanCode;
}

std::string_view ModuleLanguage(std::string_view moduleFile) {
    const std::size_t dot = moduleFile.rfind('.');
    return moduleFile.empty() || dot == std::string_view::npos ? kGermanCode : moduleFile.substr(dot + 1);
}

} // namespace lumivar
