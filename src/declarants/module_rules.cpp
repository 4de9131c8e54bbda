#include "declarants/module_rules.h"

#include "base/errors.h"
#include "base/session.h"
#include "domain/input_check.h"
#include "domain/services.h"
#include "records/deducao_rules.h"
#include "records/documento_rules.h"
#include "records/ingresso_rules.h"
#include "records/nf_emitida_calc.h"
#include "records/nf_emitida_rules.h"
#include "store/dtm.h"

namespace zim {

namespace {

class DeclaracaoServicoRules : public CursorRules {
public:
    void beforePost(Cursor& c) override {
        if (c.asString("TP_REG_DS") == "M" && c.isNull("PC_RED_ISS"))
            throw erro("Percentual de redução de ISS deve ser preenchido");
    }
};

// Every text of the declarant and of its documents is checked where it is
// stored, whatever typed it (a grid, a dialog's box, a paste): valid UTF-8
// without control characters, so no value can break a list, a report line
// or a declaration file. It runs after the views' own checks.
class TextoLimpoRules : public CursorRules {
public:
    void beforePost(Cursor& c) override {
        for (const auto& f : c.table().fields)
            if (f.type == FieldType::Text && !c.isNull(f.name)) exigeTextoLimpo(f.name, c.asString(f.name));
    }
};

// Keeps the register tab's identifier entries and confirm button in step
// with the declarant view.
class DeclaranteEntryRules : public CursorRules {
public:
    explicit DeclaranteEntryRules(AppSession& s) : session_(s) {}
    void afterInsert(Cursor& c) override {
        DeclarantEntries e = session_.declarantEntries();
        e.btnConfirmaDeclaranteEnabled = true;
        e.mskCD_CNPJ_CPF_DEC = c.asString("CD_CNPJ_CPF_DEC");
        if (c.asString("CD_CCM_DEC") != "0") e.mskCD_CCM_DEC = c.asString("CD_CCM_DEC");
        session_.setDeclarantEntries(e);
    }
    void beforeEdit(Cursor&) override {
        DeclarantEntries e = session_.declarantEntries();
        e.btnConfirmaDeclaranteEnabled = true;
        session_.setDeclarantEntries(e);
    }
    void afterScroll(Cursor& c) override {
        DeclarantEntries e = session_.declarantEntries();
        e.mskCD_CNPJ_CPF_DEC = c.asString("CD_CNPJ_CPF_DEC");
        std::string ccm = c.asString("CD_CCM_DEC");
        e.mskCD_CCM_DEC = ccm == "0" ? std::string() : ccm;
        session_.setDeclarantEntries(e);
    }

private:
    AppSession& session_;
};

}  // namespace

void AnexaRegrasDoModulo(Tdtm& dtm) {
    dtm.tblDeclarante.addRules(dtm.own<TextoLimpoRules>());
    dtm.tblDeclarante.addRules(dtm.own<DeclaranteEntryRules>(dtm.session));
    dtm.tblDeclaracao_Servico.addRules(dtm.own<DeclaracaoServicoRules>());
    dtm.qryDado_Fiscal.onCalcFields = [&dtm](Query& q) { qryDado_FiscalCalcFields(dtm, q); };
    AnexaCalculoNF_emitida(dtm);
    AnexaRegrasNF_emitida(dtm);
    AnexaRegrasDeducao(dtm);
    AnexaRegrasIngresso(dtm);
    AnexaRegrasDocumento_recebido(dtm);
    for (Cursor* v : {&dtm.tblDado_Fiscal_Regime, &dtm.tblNF_emitida, &dtm.tblNF_Complemento,
                      &dtm.tbldeducaosubempreitadas, &dtm.tbldeducaomateriais, &dtm.tblIngressoChancelado,
                      &dtm.tblIngressoConsumido, &dtm.tblDocumento_recebido})
        v->addRules(dtm.own<TextoLimpoRules>());
}

std::unique_ptr<Tdtm> CriaTdtm(const std::string& databasePath, AppSession& session) {
    auto dtm = std::make_unique<Tdtm>(databasePath, session);
    AnexaRegrasDoModulo(*dtm);
    return dtm;
}

}  // namespace zim
