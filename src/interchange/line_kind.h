#pragma once
// What the import engine asks of each kind of line: its wrong-length entry,
// the checks of one line and the writing of one line. The engine does the
// rest (reading, declarants and CCMs, counting, stopping, the transaction).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/invoice_line_check.h"

namespace zim {

// The existing-data question of a run of lines: asked at most once per run
// of one declarant (the engine sets `primeiraLinhaDoDeclarante` at each new
// run), answered Yes or No.
struct PerguntaDaImportacao {
    bool primeiraLinhaDoDeclarante = true;
    std::function<bool(const std::string&)> pergunta;
    // Asks `texto` when this is the run's first time: true to go on.
    bool continua(const std::string& texto) {
        if (!primeiraLinhaDoDeclarante) return true;
        primeiraLinhaDoDeclarante = false;
        return pergunta && pergunta(texto);
    }
};

class LinhasDoTipo {
public:
    virtual ~LinhasDoTipo() = default;
    // The error of a line of `tamanho` characters the kind never has, after
    // "Registro: {n} Erro: {k}".
    virtual std::string mensagemDeTamanho(size_t tamanho) const = 0;
    virtual bool tamanhoAceito(size_t tamanho) const = 0;
    virtual std::vector<EntradaDaLinha> confere(std::string_view linha, const DeclaranteDaImportacao& declarante,
                                                PerguntaDaImportacao& pergunta) = 0;
    // Writes the line (already checked); false when it was skipped, with the
    // report's entry through `entrada`.
    virtual bool carrega(std::uint64_t numero, std::string_view linha, const DeclaranteDaImportacao& declarante,
                         const std::function<void(const std::string&)>& entrada) = 0;
};

// True when `tabela` (ingresso, documento_recebido) already holds a row of
// the declarant in the month: what the existing-data question is about.
bool TemLinhasNoMes(Database& db, const char* tabela, const DeclaranteDaImportacao& declarante, const Date& mes);

// The four kinds.
std::unique_ptr<LinhasDoTipo> LinhasDeNotas(Database& db);
std::unique_ptr<LinhasDoTipo> LinhasDeBilhetes(Database& db);
std::unique_ptr<LinhasDoTipo> LinhasDeDocumentos(Database& db);
std::unique_ptr<LinhasDoTipo> LinhasDeDeducoes(Database& db);

}  // namespace zim
