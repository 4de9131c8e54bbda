#include "declarants/deletion.h"

#include <exception>
#include <vector>

#include "base/prompter.h"
#include "store/dtm.h"

namespace zim {

namespace {

// Commits every kLinhasPorLoteExclusao counted rows; counted before the row
// (and what it owns) is deleted, so a batch never splits an owner from its rows.
class LoteExclusao {
public:
    explicit LoteExclusao(Database& db) : db_(db) {}
    void conta() {
        if (++linhas_ > kLinhasPorLoteExclusao) {
            db_.commit();
            db_.begin();
            linhas_ = 0;
        }
    }

private:
    Database& db_;
    int linhas_ = 0;
};

void excluiTodas(Cursor& view) {
    view.open();
    for (view.first(); !view.isEmpty(); view.first()) view.remove();
    view.close();
}

void excluiContando(Cursor& view, LoteExclusao& lote) {
    view.open();
    for (view.first(); !view.isEmpty(); view.first()) {
        lote.conta();
        view.remove();
    }
    view.close();
}

void fechaViews(TdtmClone& c) {
    for (Cursor* v : {&c.tblNF_Complemento, &c.tblDeducao, &c.tblNF_emitida, &c.tblDocumento_recebido, &c.tblIngresso,
                      &c.tblDado_Fiscal_Regime, &c.tblDado_Fiscal, &c.tblDeclaracao_Servico, &c.tblDeclarante,
                      &c.tblServico_declarante}) {
        if (v->inEdit()) v->cancel();
        v->close();
    }
}

void relataFalha(TdtmClone& clone, Prompter& prompter, ProgressoExclusao& progresso, const std::exception& e) {
    prompter.error(std::string("Ocorreu um erro na exclusão\n\r") + e.what(), "ATENÇÃO");
    progresso.posicao(0);
    progresso.escondeBarra();
    if (clone.DBZIMClone.inTransaction()) clone.DBZIMClone.rollback();
    fechaViews(clone);
    progresso.fecha();
}

// Positions the clone's declarant and month views on a month; false when
// the month does not exist.
bool posicionaMes(TdtmClone& c, const std::string& cnpjCpf, const std::string& ccm, const Date& dtMes) {
    c.tblDeclarante.clearFilter();
    c.tblDeclarante.open();
    if (!c.tblDeclarante.locate({"CD_CNPJ_CPF_DEC", "CD_CCM_DEC"}, {cnpjCpf, ccm})) return false;
    c.tblDeclaracao_Servico.open();
    return c.tblDeclaracao_Servico.locate({"DT_MES"}, {dtMes});
}

void excluiNotas(TdtmClone& c, LoteExclusao& lote, ProgressoExclusao& progresso) {
    Cursor& nf = c.tblNF_emitida;
    nf.open();
    for (nf.first(); !nf.isEmpty(); nf.first()) {
        lote.conta();
        excluiTodas(c.tblNF_Complemento);
        excluiTodas(c.tblDeducao);
        nf.remove();
    }
    progresso.posicao(2);
    nf.close();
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

bool ExcluiDadoFiscal(TdtmClone& c, Prompter& prompter, ProgressoExclusao& progresso, const std::string& cnpjCpf,
                      const std::string& ccm, const std::string& tpDf, const std::string& nrServ, const Date& dtMes) {
    Database& db = c.DBZIMClone;
    try {
        db.begin();
        LoteExclusao lote(db);
        if (posicionaMes(c, cnpjCpf, ccm, dtMes)) {
            Cursor& df = c.tblDado_Fiscal;
            df.checkBrowseMode();
            df.open();
            if (df.locate({"TP_DF", "NR_SERV"}, {tpDf, nrServ})) {
                excluiNotas(c, lote, progresso);
                excluiContando(c.tblDocumento_recebido, lote);
                progresso.posicao(3);
                excluiContando(c.tblIngresso, lote);
                excluiTodas(c.tblDado_Fiscal_Regime);
                df.remove();
                progresso.posicao(4);
            }
        }
        db.commit();
    } catch (const std::exception& e) {
        relataFalha(c, prompter, progresso, e);
        return false;
    }
    fechaViews(c);
    progresso.escondeBarra();
    return true;
}

bool ExcluiIncidencia(TdtmClone& c, Prompter& prompter, ProgressoExclusao& progresso, const std::string& cnpjCpf,
                      const std::string& ccm, const Date& dtMes) {
    progresso.mostra("Excluindo incidência " + dtMes.monthText() + "...");
    progresso.posicao(0);
    try {
        // A month already gone is already deleted.
        if (posicionaMes(c, cnpjCpf, ccm, dtMes)) {
            progresso.posicao(1);
            // The month's services, all families, one after the other.
            for (;;) {
                c.tblDado_Fiscal.open();
                if (c.tblDado_Fiscal.isEmpty()) break;
                c.tblDado_Fiscal.first();
                std::string tpDf = c.tblDado_Fiscal.asString("TP_DF"), nrServ = c.tblDado_Fiscal.asString("NR_SERV");
                if (!ExcluiDadoFiscal(c, prompter, progresso, cnpjCpf, ccm, tpDf, nrServ, dtMes)) return false;
                if (!posicionaMes(c, cnpjCpf, ccm, dtMes)) break;
            }
            progresso.posicao(4);
            c.tblDado_Fiscal.close();
            Transaction tx(c.DBZIMClone);
            if (posicionaMes(c, cnpjCpf, ccm, dtMes)) c.tblDeclaracao_Servico.remove();
            tx.commit();
        }
    } catch (const std::exception& e) {
        relataFalha(c, prompter, progresso, e);
        return false;
    }
    fechaViews(c);
    progresso.escondeBarra();
    return true;
}

bool ExcluiDeclarante(TdtmClone& c, Prompter& prompter, ProgressoExclusao& progresso, const std::string& cnpjCpf,
                      const std::string& ccm) {
    std::vector<Date> meses;
    {
        Statement st(c.DBZIMClone,
                     "SELECT DT_MES FROM declaracao_servico WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? ORDER BY DT_MES");
        st.bind(1, cnpjCpf);
        st.bind(2, ccm);
        while (st.step())
            if (auto d = st.column(0).asDate()) meses.push_back(*d);
    }
    for (const Date& mes : meses) {
        bool ok = ExcluiIncidencia(c, prompter, progresso, cnpjCpf, ccm, mes);
        progresso.fecha();
        if (!ok) return false;
    }
    Database& db = c.DBZIMClone;
    try {
        Transaction tx(db);
        c.tblDeclarante.clearFilter();
        c.tblDeclarante.open();
        if (c.tblDeclarante.locate({"CD_CNPJ_CPF_DEC", "CD_CCM_DEC"}, {cnpjCpf, ccm})) {
            excluiTodas(c.tblServico_declarante);
            c.tblDeclarante.remove();
        }
        tx.commit();
    } catch (const std::exception& e) {
        prompter.error(std::string("Ocorreu um erro na exclusão do declarante!\r") + e.what());
        fechaViews(c);
        return false;
    }
    fechaViews(c);
    return true;
}

}  // namespace zim
