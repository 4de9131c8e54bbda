/*
 * Builds the two data modules, each on its own connection to one store file. Tdtm's constructor
 * creates its cursors and queries on DBZIM, marks every cursor as needing a post, links each
 * detail view to its master by shared key fields, and splits the deduction and ingresso tables
 * into filtered views. It then attaches rule objects that post a pending edit before a row is left
 * or a detail row is added. TdtmClone builds unfiltered views and sets their links through
 * restoreLinks, which is also called after a batch that changed them.
 */
#include "store/dtm.h"

#include "base/errors.h"
#include "store/queries.h"
#include "store/schema.h"

namespace zim {

namespace {

// Key field lists shared by both modules: the declarant, the declared month, the declared service,
// and an invoice within a declarant.
const std::vector<std::string> kDeclarantKey = {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC"};
const std::vector<std::string> kMonthKey = {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "DT_MES"};
const std::vector<std::string> kFiveKeys = {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "DT_MES", "TP_DF", "NR_SERV"};
const std::vector<std::string> kInvoiceKey = {"CD_CNPJ_CPF_DEC", "CD_CCM_DEC", "TP_NF", "TP_SERIE_NF", "NR_NF"};

// Master and detail name their key fields alike, so one list serves as both the detail's fields
// and the master's.
void link(Cursor& detail, Cursor& master, const std::vector<std::string>& fields) {
    detail.setMasterLink(&master, fields, fields);
}

// Leaving a declaration or declared-service row stores its pending edit.
class PostPendingEditOnLeave : public CursorRules {
public:
    // Holds no state, so one instance is shared by both cursors it is attached to.
    void beforeClose(Cursor& c) override { postIfEditing(c); }
    void beforeScroll(Cursor& c) override { postIfEditing(c); }

private:
    static void postIfEditing(Cursor& c) {
        if (c.inEdit()) c.post();
    }
};

// A master row is stored before a detail row is added under it.
class PostMasterBeforeInsert : public CursorRules {
public:
    explicit PostMasterBeforeInsert(Cursor& master) : master_(master) {}
    // Posting the master first means the detail row is added under a master row that is already
    // stored, not one that exists only as an edit.
    void beforeInsert(Cursor&) override {
        if (master_.inEdit()) master_.post();
    }

private:
    // A reference, so the master cursor must outlive this rule; both belong to Tdtm.
    Cursor& master_;
};

}  // namespace

// DBZIM is declared before every cursor and query in Tdtm, so it is open before they are built on
// it. Moving it below them in the class would hand them an unopened Database. Three views share
// the deducao definition and two share ingresso; filters set below tell them apart.
Tdtm::Tdtm(const std::string& databasePath, AppSession& s)
    : DBZIM(databasePath, false),
      session(s),
      tblDeclarante(DBZIM, tableDef("declarante"), "tblDeclarante"),
      tblServico_declarante(DBZIM, tableDef("servico_declarante"), "tblServico_declarante"),
      tblDeclaracao_Servico(DBZIM, tableDef("declaracao_servico"), "tblDeclaracao_Servico"),
      tblDado_Fiscal(DBZIM, tableDef("dado_fiscal"), "tblDado_Fiscal"),
      tblDado_Fiscal_Regime(DBZIM, tableDef("dado_fiscal_regime"), "tblDado_Fiscal_Regime"),
      tblNF_emitida(DBZIM, tableDef("nf_emitida"), "tblNF_emitida"),
      tblNF_Complemento(DBZIM, tableDef("nf_complemento"), "tblNF_Complemento"),
      tblDeducao(DBZIM, tableDef("deducao"), "tblDeducao"),
      tbldeducaosubempreitadas(DBZIM, tableDef("deducao"), "tbldeducaosubempreitadas"),
      tbldeducaomateriais(DBZIM, tableDef("deducao"), "tbldeducaomateriais"),
      tblIngressoChancelado(DBZIM, tableDef("ingresso"), "tblIngressoChancelado"),
      tblIngressoConsumido(DBZIM, tableDef("ingresso"), "tblIngressoConsumido"),
      tblDocumento_recebido(DBZIM, tableDef("documento_recebido"), "tblDocumento_recebido"),
      tblServicos(DBZIM, tableDef("servico"), "tblServicos"),
      tblServico_detalhe(DBZIM, tableDef("servico_detalhe"), "tblServico_detalhe"),
      tblMunicipios(DBZIM, tableDef("estado_municipio"), "tblMunicipios"),
      tblServicos_novo(DBZIM, tableDef("servico_1"), "tblServicos_novo"),
      tblServico_detalhe_novo(DBZIM, tableDef("servico_detalhe_1"), "tblServico_detalhe_novo"),
      tblMunicipios_novo(DBZIM, tableDef("estado_municipio_1"), "tblMunicipios_novo"),
      qryMesIncidencia(DBZIM, "qryMesIncidencia", sql::qryMesIncidencia),
      qryServicoDeclarado(DBZIM, "qryServicoDeclarado", sql::qryServicoDeclarado),
      qryValidaServico(DBZIM, "qryValidaServico", sql::qryValidaServico),
      qryDeducaoNF(DBZIM, "qryDeducaoNF", sql::qryDeducaoNF),
      qryIssNF_emitida(DBZIM, "qryIssNF_emitida", sql::qryIssNF_emitida),
      qryISSIngressos(DBZIM, "qryISSIngressos", sql::qryISSIngressos),
      qryIssDocumentoRecebido(DBZIM, "qryIssDocumentoRecebido", sql::qryIssDocumentoRecebido),
      qryIssRetido(DBZIM, "qryIssRetido", sql::qryIssRetido),
      qryVerificaQuebraNF(DBZIM, "qryVerificaQuebraNF", sql::qryVerificaQuebraNF),
      qryDado_Fiscal(DBZIM, "qryDado_Fiscal", sql::qryDado_Fiscal),
      qryIngressoConsumido(DBZIM, "qryIngressoConsumido", sql::qryIngressoConsumido),
      qryIngressoChancelado(DBZIM, "qryIngressoChancelado", sql::qryIngressoChancelado),
      qryVerificaCCM(DBZIM, "qryVerificaCCM", sql::qryVerificaCCM),
      qryServicos(DBZIM, "qryServicos", sql::qryServicos),
      qryIsen_iss(DBZIM, "qryIsen_iss", sql::qryIsen_iss),
      qryRazaoDed(DBZIM, "qryRazaoDed", sql::qryRazaoDed),
      qryListaDeclarante(DBZIM, "qryListaDeclarante", sql::qryListaDeclarante),
      qryServico(DBZIM, "qryServico", sql::qryServico),
      qryIncidencia(DBZIM, "qryIncidencia", sql::qryIncidencia),
      qryEstado(DBZIM, "qryEstado", sql::qryEstado),
      qryMunicipio(DBZIM, "qryMunicipio", sql::qryMunicipio),
      qryEstado_Municipio(DBZIM, "qryEstado_Municipio", sql::qryEstado_Municipio),
      qryServico_Detalhe(DBZIM, "qryServico_Detalhe", sql::qryServico_Detalhe) {
    // Only cursors get this; views() returns no queries.
    for (Cursor* v : views()) v->setPostRequired(true);

    tblServico_declarante.setIndexName("fk_serv_declarante_decla");
    link(tblServico_declarante, tblDeclarante, kDeclarantKey);
    link(tblDado_Fiscal, tblDeclaracao_Servico, kMonthKey);
    link(tblDado_Fiscal_Regime, tblDado_Fiscal, kFiveKeys);
    tblNF_emitida.setIndexName("i_nf_emitida_dia_tipo_nf");
    link(tblNF_emitida, tblDado_Fiscal, kFiveKeys);
    link(tblNF_Complemento, tblNF_emitida, kInvoiceKey);
    // The three deduction views use the same index and hang off the selected invoice. Only the two
    // named ones get a TP_DED filter, so tblDeducao sees every deduction of the invoice.
    for (Cursor* d : {&tblDeducao, &tbldeducaosubempreitadas, &tbldeducaomateriais}) {
        d->setIndexName("i_deducao_dia_tipo_doc");
        link(*d, tblNF_emitida, kInvoiceKey);
    }
    tbldeducaosubempreitadas.setFilter({{"TP_DED", "=", "E"}});
    tbldeducaomateriais.setFilter({{"TP_DED", "=", "M"}});
    // Only the materials view gets this cap; the other two deduction views have none.
    tbldeducaomateriais.setMaximum("VL_DED", 999999999.99);
    for (Cursor* t : {&tblIngressoChancelado, &tblIngressoConsumido}) {
        t->setIndexName("i_ingresso_dia_tipo_ing");
        link(*t, tblDado_Fiscal, kFiveKeys);
    }
    // The two ingresso views use the same table and link and differ only by TP_ING. The consumed
    // view alone gets the value and guide-number caps.
    tblIngressoChancelado.setFilter({{"TP_ING", "=", "H"}});
    tblIngressoConsumido.setFilter({{"TP_ING", "=", "C"}});
    tblIngressoConsumido.setMaximum("VL_ING", 999999999.99);
    tblIngressoConsumido.setMaximum("NR_GUIA_ING", 9999999);
    tblDocumento_recebido.setIndexName("i_docto_recebido_dia_tipo");
    link(tblDocumento_recebido, tblDado_Fiscal, kFiveKeys);
    // These four look-up views get an empty order list; tblServicos and tblServico_detalhe keep
    // what their table definitions give them.
    tblMunicipios.setOrderFields({});
    tblServicos_novo.setOrderFields({});
    tblServico_detalhe_novo.setOrderFields({});
    tblMunicipios_novo.setOrderFields({});

    for (const char* f : {"VL_BASE_NF", "VL_ISS_NF", "VL_TOT_DED", "NR_NF_FINAL"}) tblNF_emitida.addCalcField(f);
    for (const char* f : {"VL_BASE_ING", "VL_ISS_ING"}) tblIngressoConsumido.addCalcField(f);
    tblDocumento_recebido.addCalcField("VL_ISS_RET");
    qryDado_Fiscal.addCalcField("mes_ano");
    qryDado_Fiscal.addCalcField("TP_REG_DS");

    // own keeps the rule alive for the module's lifetime; cursors receive only a raw pointer. The
    // same instance serves both the declaration and the declared-service view.
    auto* leave = own<PostPendingEditOnLeave>();
    tblDeclaracao_Servico.addRules(leave);
    tblDado_Fiscal.addRules(leave);
    // Adding a declared-service row first posts any pending edit of its declaration.
    tblDado_Fiscal.addRules(own<PostMasterBeforeInsert>(tblDeclaracao_Servico));
    // One shared instance makes each of the four detail views of the declared service post it
    // before an insert.
    auto* declaredServiceFirst = own<PostMasterBeforeInsert>(tblDado_Fiscal);
    for (Cursor* d : {&tblNF_emitida, &tblIngressoChancelado, &tblIngressoConsumido, &tblDocumento_recebido})
        d->addRules(declaredServiceFirst);
}

// Members are destroyed in reverse order of declaration: the rules first, then queries and
// cursors, and DBZIM last, after everything built on it.
Tdtm::~Tdtm() = default;

// Lists all 19 cursors of Tdtm. A cursor added to the class must be added here too, or it is not
// marked as needing a post in the constructor.
std::vector<Cursor*> Tdtm::views() {
    return {&tblDeclarante,        &tblServico_declarante,    &tblDeclaracao_Servico, &tblDado_Fiscal,
            &tblDado_Fiscal_Regime, &tblNF_emitida,           &tblNF_Complemento,     &tblDeducao,
            &tbldeducaosubempreitadas, &tbldeducaomateriais,  &tblIngressoChancelado, &tblIngressoConsumido,
            &tblDocumento_recebido, &tblServicos,             &tblServico_detalhe,    &tblMunicipios,
            &tblServicos_novo,     &tblServico_detalhe_novo,  &tblMunicipios_novo};
}

// Unlike Tdtm, this module attaches no rules and does not require posts. It has one unfiltered
// view each for deducao and ingresso.
TdtmClone::TdtmClone(const std::string& databasePath)
    : DBZIMClone(databasePath, false),
      tblDeclarante(DBZIMClone, tableDef("declarante"), "tblDeclarante"),
      tblServico_declarante(DBZIMClone, tableDef("servico_declarante"), "tblServico_declarante"),
      tblDeclaracao_Servico(DBZIMClone, tableDef("declaracao_servico"), "tblDeclaracao_Servico"),
      tblDado_Fiscal(DBZIMClone, tableDef("dado_fiscal"), "tblDado_Fiscal"),
      tblDado_Fiscal_Regime(DBZIMClone, tableDef("dado_fiscal_regime"), "tblDado_Fiscal_Regime"),
      tblNF_emitida(DBZIMClone, tableDef("nf_emitida"), "tblNF_emitida"),
      tblNF_Complemento(DBZIMClone, tableDef("nf_complemento"), "tblNF_Complemento"),
      tblDeducao(DBZIMClone, tableDef("deducao"), "tblDeducao"),
      tblIngresso(DBZIMClone, tableDef("ingresso"), "tblIngresso"),
      tblDocumento_recebido(DBZIMClone, tableDef("documento_recebido"), "tblDocumento_recebido"),
      tblServico(DBZIMClone, tableDef("servico"), "tblServico"),
      tblServico_detalhe(DBZIMClone, tableDef("servico_detalhe"), "tblServico_detalhe") {
    // Building through restoreLinks makes the initial setup and the restore after a batch one and
    // the same code.
    restoreLinks();
}

// Unlike Tdtm, the declaration view here is linked to the declarant. Views that had no index are
// set to an empty name, which resets whatever index a batch chose. tblDeclarante, tblServico and
// tblServico_detalhe only have their filters cleared.
void TdtmClone::restoreLinks() {
    tblServico_declarante.setIndexName("fk_serv_declarante_decla");
    link(tblServico_declarante, tblDeclarante, kDeclarantKey);
    tblDeclaracao_Servico.setIndexName("");
    link(tblDeclaracao_Servico, tblDeclarante, kDeclarantKey);
    tblDado_Fiscal.setIndexName("");
    link(tblDado_Fiscal, tblDeclaracao_Servico, kMonthKey);
    tblNF_emitida.setIndexName("fk_nf_emitida_dado_fiscal");
    link(tblNF_emitida, tblDado_Fiscal, kFiveKeys);
    tblIngresso.setIndexName("fk_ingresso_dado_fiscal");
    link(tblIngresso, tblDado_Fiscal, kFiveKeys);
    tblDocumento_recebido.setIndexName("fk_docto_recebido_dado_f");
    link(tblDocumento_recebido, tblDado_Fiscal, kFiveKeys);
    tblDado_Fiscal_Regime.setIndexName("");
    link(tblDado_Fiscal_Regime, tblDado_Fiscal, kFiveKeys);
    tblNF_Complemento.setIndexName("");
    link(tblNF_Complemento, tblNF_emitida, kInvoiceKey);
    tblDeducao.setIndexName("");
    link(tblDeducao, tblNF_emitida, kInvoiceKey);
    // Clears filters on all twelve cursors of the module.
    for (Cursor* c : {&tblDeclarante, &tblServico_declarante, &tblDeclaracao_Servico, &tblDado_Fiscal,
                      &tblDado_Fiscal_Regime, &tblNF_emitida, &tblNF_Complemento, &tblDeducao, &tblIngresso,
                      &tblDocumento_recebido, &tblServico, &tblServico_detalhe})
        c->clearFilter();
}

}  // namespace zim
