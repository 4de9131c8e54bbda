#pragma once
// The declaration file of one month of one declarant: its name, the digest
// of the service-period table, and the writer that reads the month row by
// row and puts the file in place whole or not at all.
#include <functional>
#include <string>

#include "base/date.h"

namespace zim {

class Database;
class Progress;

struct ChaveDeclaracao {
    std::string cnpjCpf;  // CD_CNPJ_CPF_DEC as stored
    std::string ccm;      // CD_CCM_DEC as stored, "0" for a declarant without CCM
    Date mes;             // first day of the month
};

// "{CNPJ/CPF}_{CCM}_{MMyyyy}.zim" (".zim_retificacao" for a correcting
// declaration); a declarant without CCM has no CCM part.
std::string NomeArquivoDeclaracao(const ChaveDeclaracao& chave, bool retificacao);
// The folder and the name, with a separator between them when it lacks one.
std::string CaminhoArquivoDeclaracao(const std::string& pasta, const ChaveDeclaracao& chave, bool retificacao);

// MD5 of the canonical text of the service-period table `servico_detalhe`
// (docs/declaration-file.md): every row in key order, every field in column
// order, separated by tabs, each row ended by LF.
std::string DigestoTabelaServicos(Database& db);
// The first five characters of DC_SERV of the service table's version row
// (code "0"); blanks when the row is missing.
std::string VersaoTabelaServicos(Database& db);

struct OpcoesGravacao {
    Progress* progresso = nullptr;  // 7 to 12 as the records are written
    // Called after the whole file was written and synced under its
    // temporary name, just before it takes the real one (a test seam: a
    // throw here is a crash between writing and renaming).
    std::function<void()> antesDeRenomear;
};

// Writes the declaration of `chave` to `caminho`, replacing a file of that
// name. The records go to a temporary file in the same folder, which is
// synced and then renamed: a failure leaves no partial file under the real
// name. Failures are erro with the user's message ("Erro na criação do
// arquivo: ..." when the file cannot be created); a text without a
// Windows-1252 form is refused naming its field and record.
void GravaDeclaracao(Database& db, const ChaveDeclaracao& chave, const std::string& caminho,
                     const OpcoesGravacao& opcoes = {});

}  // namespace zim
