#include "declarants/deletion.h"

#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "base/errors.h"
#include "base/prompter.h"
#include "store/batch.h"
#include "store/dtm.h"

namespace zim {

namespace {

// ?1 to ?5: the five key fields of a declared service; ?1 to ?3 those of a month.
constexpr const char* kDoMes = " WHERE CD_CNPJ_CPF_DEC = ?1 AND CD_CCM_DEC = ?2 AND DT_MES = ?3";
const std::string kDoServico = std::string(kDoMes) + " AND TP_DF = ?4 AND NR_SERV = ?5";

// The next ?6 rows of a table that belong to the service, in the order of the
// service's detail view (its five key fields, then the row's age).
std::string proximasLinhas(const std::string& tabela, const std::string& colunas) {
    return "SELECT " + colunas + " FROM " + tabela + kDoServico + " ORDER BY rowid LIMIT ?6";
}

std::string excluiProximasLinhas(const std::string& tabela) {
    return "DELETE FROM " + tabela + " WHERE rowid IN (" + proximasLinhas(tabela, "rowid") + ")";
}

std::string restaLinha(const std::string& tabela) { return "SELECT 1 FROM " + tabela + kDoServico + " LIMIT 1"; }

// The complements or deductions of the next ?6 invoices of the service.
std::string excluiDaNotas(const std::string& tabela) {
    const std::string chaveNota = "CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF";
    return "DELETE FROM " + tabela + " WHERE (" + chaveNota + ") IN (" + proximasLinhas("nf_emitida", chaveNota) + ")";
}

// The statements of a deletion, prepared once and run for every batch,
// service and month.
struct ComandosExclusao {
    explicit ComandosExclusao(Database& banco)
        : db(banco),
          complementos(db, excluiDaNotas("nf_complemento")),
          deducoes(db, excluiDaNotas("deducao")),
          notas(db, excluiProximasLinhas("nf_emitida")),
          documentos(db, excluiProximasLinhas("documento_recebido")),
          ingressos(db, excluiProximasLinhas("ingresso")),
          regimes(db, "DELETE FROM dado_fiscal_regime" + kDoServico),
          servico(db, "DELETE FROM dado_fiscal" + kDoServico),
          restaNota(db, restaLinha("nf_emitida")),
          restaDocumento(db, restaLinha("documento_recebido")),
          restaIngresso(db, restaLinha("ingresso")),
          servicoExiste(db, restaLinha("dado_fiscal")),
          primeiroServico(db, "SELECT TP_DF, NR_SERV FROM dado_fiscal" + std::string(kDoMes) +
                                  " ORDER BY TP_DF, NR_SERV LIMIT 1"),
          mesExiste(db, "SELECT 1 FROM declaracao_servico" + std::string(kDoMes)),
          mes(db, "DELETE FROM declaracao_servico" + std::string(kDoMes)) {}

    Database& db;
    Statement complementos, deducoes, notas, documentos, ingressos, regimes, servico;
    Statement restaNota, restaDocumento, restaIngresso, servicoExiste, primeiroServico, mesExiste, mes;
};

struct ChaveMes {
    std::string cnpjCpf, ccm;
    Date dtMes;
};

struct ChaveServico {
    ChaveMes mes;
    Value tpDf, nrServ;
};

void bindChave(Statement& st, const ChaveMes& k) {
    st.bind(1, k.cnpjCpf);
    st.bind(2, k.ccm);
    st.bind(3, k.dtMes);
}

void bindChave(Statement& st, const ChaveServico& k) {
    bindChave(st, k.mes);
    st.bind(4, k.tpDf);
    st.bind(5, k.nrServ);
}

// Runs a bound statement to its end and readies it for the next run; returns
// the rows it changed.
int executa(Statement& st, Database& db) {
    while (st.step()) {}
    st.reset();
    return db.changes();
}

template <class Chave>
bool existe(Statement& st, const Chave& k) {
    bindChave(st, k);
    const bool achou = st.step();
    st.reset();
    return achou;
}

std::optional<ChaveServico> primeiroServico(ComandosExclusao& cmd, const ChaveMes& mes) {
    Statement& st = cmd.primeiroServico;
    bindChave(st, mes);
    std::optional<ChaveServico> k;
    if (st.step()) k = ChaveServico{mes, st.column(0), st.column(1)};
    st.reset();
    return k;
}

// Deletes the service's rows of one family a set at a time, each set as many
// counted rows as the open batch can take. The statements of a set delete the
// owned rows first and the counted owners last, so every set leaves no orphan.
// `resta` finds whether a counted row is left. Returns false when the
// progress asks to stop between two sets.
bool excluiEmLotes(ComandosExclusao& cmd, Statement& resta, std::initializer_list<Statement*> conjunto,
                   const ChaveServico& k, BatchTransaction& lote, Progress& progresso) {
    for (;;) {
        if (progresso.cancelled()) return false;
        if (lote.room() == 0 && !existe(resta, k)) return true;
        const int vaga = lote.makeRoom();
        int donos = 0;
        for (Statement* st : conjunto) {
            bindChave(*st, k);
            st->bind(6, vaga);
            donos = executa(*st, cmd.db);
        }
        if (donos == 0) return true;
        lote.countRows(donos);
    }
}

enum class Fim { Concluida, Cancelada };

// One declared service and what it owns, in batches: invoices with their
// complements and deductions, documents of services taken, tickets, then
// the special regimes and the service row. Throws on a failure with the open
// batch already rolled back.
Fim excluiServico(ComandosExclusao& cmd, const ChaveServico& k, Progress& progresso) {
    BatchTransaction lote(cmd.db, kLinhasPorLoteExclusao);
    if (!existe(cmd.servicoExiste, k)) {
        lote.commit();
        return Fim::Concluida;
    }
    auto paraNoMeio = [&] {
        lote.commit();  // whole sets only: nothing it owns is left without its owner
        return Fim::Cancelada;
    };
    const auto notasComOQueTem = {&cmd.complementos, &cmd.deducoes, &cmd.notas};
    if (!excluiEmLotes(cmd, cmd.restaNota, notasComOQueTem, k, lote, progresso)) return paraNoMeio();
    progresso.setPosition(2);
    if (!excluiEmLotes(cmd, cmd.restaDocumento, {&cmd.documentos}, k, lote, progresso)) return paraNoMeio();
    progresso.setPosition(3);
    if (!excluiEmLotes(cmd, cmd.restaIngresso, {&cmd.ingressos}, k, lote, progresso)) return paraNoMeio();
    bindChave(cmd.regimes, k);
    executa(cmd.regimes, cmd.db);
    bindChave(cmd.servico, k);
    executa(cmd.servico, cmd.db);
    progresso.setPosition(4);
    lote.commit();
    return Fim::Concluida;
}

void fechaViews(TdtmClone& c) {
    for (Cursor* v : {&c.tblNF_Complemento, &c.tblDeducao, &c.tblNF_emitida, &c.tblDocumento_recebido, &c.tblIngresso,
                      &c.tblDado_Fiscal_Regime, &c.tblDado_Fiscal, &c.tblDeclaracao_Servico, &c.tblDeclarante,
                      &c.tblServico_declarante}) {
        if (v->inEdit()) v->cancel();
        v->close();
    }
}

void rollbackSemFalhar(Database& db) {
    try {
        if (db.inTransaction()) db.rollback();
    } catch (const std::exception&) {
        // The connection gives the transaction up on its own when it cannot roll back.
    }
}

// The work is wound down before the message: a modal box must never keep the
// store locked while it waits for the user, and the bar is back at 0 and
// hidden when the box shows.
void relataFalha(TdtmClone& c, Prompter& prompter, Progress& progresso, const std::exception& e) {
    rollbackSemFalhar(c.DBZIMClone);
    progresso.setPosition(0);
    progresso.hideBar();
    prompter.error(std::string("Ocorreu um erro na exclusão\n\r") + textOfFailure(e), "ATENÇÃO");
    fechaViews(c);
    progresso.finish();
}

// A deletion stopped on request ends as a failure does, without a message.
void encerraCancelada(TdtmClone& c, Progress& progresso) {
    progresso.setPosition(0);
    progresso.hideBar();
    fechaViews(c);
    progresso.finish();
}

// ExcluiDadoFiscal on statements already prepared; false after a failure
// (reported) or a stop on request.
bool excluiDadoFiscal(TdtmClone& c, ComandosExclusao& cmd, Prompter& prompter, Progress& progresso,
                      const ChaveServico& k) {
    try {
        c.tblDado_Fiscal.checkBrowseMode();
        if (excluiServico(cmd, k, progresso) == Fim::Cancelada) {
            encerraCancelada(c, progresso);
            return false;
        }
    } catch (const std::exception& e) {
        relataFalha(c, prompter, progresso, e);
        return false;
    }
    fechaViews(c);
    progresso.hideBar();
    return true;
}

// ExcluiIncidencia on statements already prepared.
bool excluiIncidencia(TdtmClone& c, ComandosExclusao& cmd, Prompter& prompter, Progress& progresso,
                      const ChaveMes& mes) {
    progresso.start("Excluindo incidência " + mes.dtMes.monthText() + "...", kMaximoProgressoExclusao);
    try {
        // A month already gone is already deleted.
        if (existe(cmd.mesExiste, mes)) {
            progresso.setPosition(1);
            // The month's services, all families, one after the other.
            while (auto servico = primeiroServico(cmd, mes))
                if (!excluiDadoFiscal(c, cmd, prompter, progresso, *servico)) return false;
            progresso.setPosition(4);
            Transaction tx(cmd.db);
            bindChave(cmd.mes, mes);
            executa(cmd.mes, cmd.db);
            tx.commit();
        }
    } catch (const std::exception& e) {
        relataFalha(c, prompter, progresso, e);
        return false;
    }
    fechaViews(c);
    progresso.hideBar();
    return true;
}

// The statements of a deletion; failing to prepare them is reported as a
// failure of the deletion.
std::unique_ptr<ComandosExclusao> preparaComandos(TdtmClone& c, Prompter& prompter, Progress& progresso) {
    try {
        return std::make_unique<ComandosExclusao>(c.DBZIMClone);
    } catch (const std::exception& e) {
        relataFalha(c, prompter, progresso, e);
        return nullptr;
    }
}

std::vector<Date> mesesDoDeclarante(Database& db, const std::string& cnpjCpf, const std::string& ccm) {
    std::vector<Date> meses;
    Statement st(db, "SELECT DT_MES FROM declaracao_servico WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? ORDER BY DT_MES");
    st.bind(1, cnpjCpf);
    st.bind(2, ccm);
    while (st.step())
        if (auto d = st.column(0).asDate()) meses.push_back(*d);
    return meses;
}

// The declarant's service codes and its row, in one transaction.
void excluiCadastro(Database& db, const std::string& cnpjCpf, const std::string& ccm) {
    Transaction tx(db);
    const char* doDeclarante = " WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ?";
    db.run(std::string("DELETE FROM servico_declarante") + doDeclarante, {cnpjCpf, ccm});
    db.run(std::string("DELETE FROM declarante") + doDeclarante, {cnpjCpf, ccm});
    tx.commit();
}

}  // namespace

std::string PerguntaExclusaoServicoNF(const std::string& codigo, const std::string& mes) {
    return "Confirma a exclusão do serviço " + codigo + " na incidência " + mes +
           "?\n\rTodas as notas fiscais deste serviço serão excluídas. Esta operação não poderá ser desfeita!";
}

std::string PerguntaExclusaoServicoIngresso(const std::string& codigo, const std::string& mes) {
    return "Confirma a exclusão do serviço " + codigo + " na incidência " + mes +
           "?\rTodos os bilhetes deste serviço serão excluídos. Esta operação não poderá ser desfeita!";
}

std::string PerguntaExclusaoDocumentos(const std::string& mes) {
    return "Confirma a exclusão de todos os documentos relativos a Serviços Tomados na incidência " + mes +
           "?\rEsta operação não poderá ser desfeita!";
}

std::string PerguntaExclusaoIncidencia(const std::string& mes, const std::string& tpDec) {
    const bool soDocumentos = tpDec == "4" || tpDec == "5";
    return "Confirma a exclusão da incidência " + mes + "?\r" +
           (soDocumentos ? "Todas os documentos relativos a Serviços Tomados desta incidência serão excluídas."
                         : "Todas os dados fiscais (notas fiscais, bilhetes e documentos relativos a Serviços "
                           "Tomados) desta incidência serão excluídas.") +
           "\rEsta operação não poderá ser desfeita!";
}

bool ExcluiDadoFiscal(TdtmClone& c, Prompter& prompter, Progress& progresso, const std::string& cnpjCpf,
                      const std::string& ccm, const std::string& tpDf, const std::string& nrServ, const Date& dtMes) {
    auto cmd = preparaComandos(c, prompter, progresso);
    return cmd && excluiDadoFiscal(c, *cmd, prompter, progresso, {{cnpjCpf, ccm, dtMes}, tpDf, nrServ});
}

bool ExcluiIncidencia(TdtmClone& c, Prompter& prompter, Progress& progresso, const std::string& cnpjCpf,
                      const std::string& ccm, const Date& dtMes) {
    auto cmd = preparaComandos(c, prompter, progresso);
    return cmd && excluiIncidencia(c, *cmd, prompter, progresso, {cnpjCpf, ccm, dtMes});
}

bool ExcluiDeclarante(TdtmClone& c, Prompter& prompter, Progress& progresso, const std::string& cnpjCpf,
                      const std::string& ccm) {
    try {
        ComandosExclusao cmd(c.DBZIMClone);
        for (const Date& mes : mesesDoDeclarante(c.DBZIMClone, cnpjCpf, ccm)) {
            const bool ok = excluiIncidencia(c, cmd, prompter, progresso, {cnpjCpf, ccm, mes});
            progresso.finish();
            if (!ok) return false;
        }
        excluiCadastro(c.DBZIMClone, cnpjCpf, ccm);
    } catch (const std::exception& e) {
        // Rolled back as the transaction unwound, before the message.
        prompter.error(std::string("Ocorreu um erro na exclusão do declarante!\r") + textOfFailure(e));
        fechaViews(c);
        return false;
    }
    fechaViews(c);
    return true;
}

}  // namespace zim
