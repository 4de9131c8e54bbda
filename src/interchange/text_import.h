#pragma once
// The import of a text file from a billing system: an analysis pass that
// checks every line and writes nothing, then, only when it found no error,
// a loading pass that writes the whole file in one transaction, so a file
// is either in or not at all. The report grows line by line through
// `escreve`, as the import window shows it.
//
// Four kinds: issued invoices, tickets, documents of services taken and
// deductions of issued invoices.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "interchange/line_layouts.h"

namespace zim {

class Database;
class Progress;

struct OpcoesDeImportacao {
    TipoDeLinha tipo = TipoDeLinha::NotaEmitida;
    // One piece of the report: a line, or several joined by "\r".
    std::function<void(const std::string&)> escreve;
    // The CCM of a CNPJ/CPF that several declarants share, from their CCMs
    // as the window lists them ("SEM CCM" for "0"); nullopt cancels.
    std::function<std::optional<std::string>(const std::string& identificador, const std::vector<std::string>& ccms)>
        escolheCcm;
    // The existing-data question (tickets, documents): true for Yes.
    std::function<bool(const std::string&)> pergunta;
    Progress* progresso = nullptr;  // its cancelled() stops the import
};

struct ResultadoDaImportacao {
    bool importado = false;
    std::int64_t registros = 0;  // records written
};

// Imports one file into `db`. A file that cannot be opened raises erro; a
// failure while loading is written to the report and nothing of the file
// stays.
ResultadoDaImportacao ImportaArquivoTexto(Database& db, const std::string& caminho, const OpcoesDeImportacao& opcoes);

// "SEM CCM" stands for the CCM "0" in the CCM window.
inline constexpr const char* SemCcm = "SEM CCM";

}  // namespace zim
