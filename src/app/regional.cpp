/*
 * Reads the date format and separators the process would use from the locale environment
 * variables, checks them against the Brazilian conventions, and builds the messages shown to the
 * user. The date comes from the LC_TIME locale and the separators from the LC_NUMERIC locale, both
 * looked up in a table of known locales. ConfiguracaoRegionalValida combines the reading and the
 * check, and shows the mismatch.
 */
#include "app/regional.h"

#include <cctype>
#include <cstdlib>

#include "base/prompter.h"

namespace zim {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    // An unset variable reads as empty, the same as one set to the empty text, so localeFor skips
    // both.
    return v ? v : "";
}

// The first of the variables that is set, as the C library resolves a category.
std::string localeFor(const char* category) {
    // LC_ALL outranks the category, which outranks LANG. With none set, "C" gives MM/dd/yyyy and
    // fails the check.
    for (const char* name : {"LC_ALL", category, "LANG"})
        if (auto v = env(name); !v.empty()) return v;
    return "C";
}

// "pt_BR.UTF-8@x" -> "pt_BR"
std::string baseName(const std::string& locale) {
    // With neither '.' nor '@', find_first_of gives npos and the whole text is kept: "de_DE" stays
    // "de_DE".
    std::string b = locale.substr(0, locale.find_first_of(".@"));
    return b;
}

struct Conventions {
    const char* name;
    const char* date;
    const char* thousands;
    const char* decimal;
};

// Short date formats and separators of the locales people run desktops in.
constexpr Conventions kKnown[] = {
    {"pt_BR", "dd/MM/yyyy", ".", ","}, {"pt_PT", "dd/MM/yyyy", " ", ","}, {"es_ES", "dd/MM/yyyy", ".", ","},
    {"es_AR", "dd/MM/yyyy", ".", ","}, {"it_IT", "dd/MM/yyyy", ".", ","}, {"fr_FR", "dd/MM/yyyy", " ", ","},
    {"de_DE", "dd.MM.yyyy", ".", ","}, {"en_GB", "dd/MM/yyyy", ",", "."}, {"en_US", "M/d/yyyy", ",", "."},
    {"C", "MM/dd/yyyy", "", "."},      {"POSIX", "MM/dd/yyyy", "", "."},
};

// Only an exact language_territory match counts, so "pt" alone or "pt_br" falls to the unknown
// entry.
const Conventions& conventionsOf(const std::string& locale) {
    std::string b = baseName(locale);
    for (const auto& c : kKnown)
        if (b == c.name) return c;
    // An unknown locale cannot be shown to follow the Brazilian conventions.
    static const Conventions unknown{"", "MM/dd/yyyy", ",", "."};
    return unknown;
}

std::string lower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

ConfiguracaoRegional LerConfiguracaoRegional() {
    std::string time = localeFor("LC_TIME"), numeric = localeFor("LC_NUMERIC");
    const Conventions& t = conventionsOf(time);
    const Conventions& n = conventionsOf(numeric);
    // The date and the separators may come from different locales. For example, LC_TIME=pt_BR with
    // LC_NUMERIC=en_US gives dd/MM/yyyy with ',' and '.', which fails the check.
    return {time, t.date, n.thousands, n.decimal};
}

bool ConfiguracaoRegionalCorreta(const ConfiguracaoRegional& c) {
    // Only the date format is compared without case, so "dd/MM/yyyy" passes. pt_PT fails on its
    // space as the thousands separator.
    return lower(c.formatoData) == "dd/mm/yyyy" && c.separadorMilhar == "." && c.separadorDecimal == ",";
}

std::string MensagemConfiguracaoRegional(const ConfiguracaoRegional& c) {
    return "As configurações regionais do seu sistema operacional são: \rData: " + c.formatoData +
           "\rSeparador de milhar: " + c.separadorMilhar + "\rSeparador de decimal: " + c.separadorDecimal +
           "\r\rFavor alterar as configurações divergentes para: \rData: dd/MM/aaaa ou dd/MM/yyyy "
           "\rSeparador de milhar: . \rSeparador de decimal: , ";
}

std::string InstrucoesConfiguracaoRegional() {
    return "Para usar o Sistema ZIM, inicie-o com as configurações regionais do Brasil, por exemplo:\r\r"
           "    LANG=pt_BR.UTF-8 LC_ALL=pt_BR.UTF-8 zim\r\r"
           "ou use o comando scripts/run.sh, que já faz isso.";
}

bool ConfiguracaoRegionalValida(Prompter& prompter) {
    ConfiguracaoRegional c = LerConfiguracaoRegional();
    if (ConfiguracaoRegionalCorreta(c)) return true;
    prompter.message(MensagemConfiguracaoRegional(c));
    return false;
}

}  // namespace zim
