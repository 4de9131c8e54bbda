#pragma once
// The regional settings the program requires: dates "dd/mm/yyyy", "." for
// thousands and "," for decimals. They are read from the environment the way
// the desktop reads them (LC_ALL, then LC_TIME / LC_NUMERIC, then LANG).
#include <string>

namespace zim {

class Prompter;

struct ConfiguracaoRegional {
    std::string locale;       // the locale name in force for dates
    std::string formatoData;  // short date format, e.g. "dd/MM/yyyy"
    std::string separadorMilhar;
    std::string separadorDecimal;
};

ConfiguracaoRegional LerConfiguracaoRegional();
// True when the settings are the required ones.
bool ConfiguracaoRegionalCorreta(const ConfiguracaoRegional& c);
// The message shown when a setting differs.
std::string MensagemConfiguracaoRegional(const ConfiguracaoRegional& c);
// What stands in for the regional-settings panel on this platform: how to
// start the program with Brazilian settings.
std::string InstrucoesConfiguracaoRegional();

// Shows the message and returns false when the settings differ.
bool ConfiguracaoRegionalValida(Prompter& prompter);

}  // namespace zim
