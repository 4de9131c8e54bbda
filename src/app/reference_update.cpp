#include "app/reference_update.h"

#include "base/errors.h"
#include "base/prompter.h"
#include "store/batch.h"
#include "store/dtm.h"

namespace zim {

namespace {

// Written rows are counted across the whole copy and committed every 100, so
// a long update holds no huge transaction and a failure keeps the batches
// before it.
constexpr int kRowsPerBatch = 100;

void copyFields(Cursor& from, Cursor& to, std::initializer_list<const char*> fields) {
    for (const char* f : fields) to.set(f, from.field(f));
}

// The servico_detalhe columns the update table may leave empty come from the
// service's own row, so every period carries its description and kind.
void fillFromService(Cursor& servico, Cursor& detalhe, Cursor& novo) {
    for (const char* f : {"DC_SERV", "TP_SERV", "NR_SERV_RECOL"}) {
        Value v = novo.field(f);
        if (v.isNull() && servico.locate({"NR_SERV"}, {novo.field("NR_SERV")})) v = servico.field(f);
        detalhe.set(f, v);
    }
}

void copyServices(Tdtm& dtm, BatchTransaction& batch) {
    Cursor& servico = dtm.tblServicos;
    Cursor& novo = dtm.tblServicos_novo;
    novo.setFilter({{"NR_SERV", "<>", "0"}});
    for (novo.first(); !novo.eof(); novo.next()) {
        batch.countRow();
        if (servico.locate({"NR_SERV"}, {novo.field("NR_SERV")})) servico.edit();
        else servico.append();
        copyFields(novo, servico, {"NR_SERV", "DC_SERV", "TP_SERV", "NR_SERV_RECOL"});
        servico.post();
    }
}

void replaceDetails(Tdtm& dtm, BatchTransaction& batch) {
    Cursor& detalhe = dtm.tblServico_detalhe;
    for (detalhe.first(); !detalhe.isEmpty(); detalhe.first()) {
        batch.countRow();
        detalhe.remove();
    }
    Cursor& novo = dtm.tblServico_detalhe_novo;
    for (novo.first(); !novo.eof(); novo.next()) {
        batch.countRow();
        detalhe.append();
        copyFields(novo, detalhe,
                   {"NR_SERV", "DT_INI_SERV", "DT_FIM_SERV", "PC_ISS_SERV", "TP_LIVRO_SERV", "TP_INCID_SERV",
                    "DT_VENC_SERV", "IN_ISEN_SERV"});
        fillFromService(dtm.tblServicos, detalhe, novo);
        detalhe.post();
    }
}

void copyVersionRow(Tdtm& dtm) {
    Cursor& servico = dtm.tblServicos;
    Cursor& novo = dtm.tblServicos_novo;
    novo.setFilter({{"NR_SERV", "=", "0"}});
    if (servico.locate({"NR_SERV"}, {novo.field("NR_SERV")})) {
        servico.edit();
    } else {
        servico.append();
        servico.set("NR_SERV", novo.field("NR_SERV"));
    }
    copyFields(novo, servico, {"DC_SERV", "TP_SERV", "NR_SERV_RECOL"});
    servico.post();
}

void closeServiceTables(Tdtm& dtm) {
    for (Cursor* c : {&dtm.tblServicos, &dtm.tblServico_detalhe, &dtm.tblServicos_novo, &dtm.tblServico_detalhe_novo,
                      &dtm.tblMunicipios_novo}) {
        if (c->inEdit()) c->cancel();
        c->close();
    }
}

std::string versionText(Cursor& c, const char* keyField, const char* textField) {
    c.setFilter({{keyField, "=", "0"}});
    c.open();
    std::string v = c.isEmpty() ? std::string() : c.asString(textField);
    c.close();
    c.clearFilter();
    return v;
}

}  // namespace

bool AtualizaTabelasReferencia(Tdtm& dtm, Prompter& prompter) {
    dtm.tblServicos.clearFilter();
    dtm.tblServicos.open();
    dtm.tblServico_detalhe.open();
    try {
        dtm.tblServicos_novo.open();
        dtm.tblServico_detalhe_novo.open();
        dtm.tblMunicipios_novo.open();  // opened only to check the update is complete
    } catch (const std::exception&) {
        prompter.error(MsgAtualizacaoFalhou);
        closeServiceTables(dtm);
        return false;
    }

    dtm.tblServicos_novo.setFilter({{"NR_SERV", "=", "0"}});
    // The version row (code "0") is the first in code order. Without it, as
    // after a first update that failed before writing it, the installed
    // version is the empty text, so the update runs again; the description
    // of some service must never stand in for it.
    std::string installed =
        dtm.tblServicos.locate({"NR_SERV"}, {"0"}) ? dtm.tblServicos.asString("DC_SERV") : std::string();
    std::string offered = dtm.tblServicos_novo.isEmpty() ? std::string() : dtm.tblServicos_novo.asString("DC_SERV");
    if (!(installed < offered)) {
        dtm.tblServicos_novo.clearFilter();
        closeServiceTables(dtm);
        return true;
    }

    try {
        BatchTransaction batch(dtm.DBZIM, kRowsPerBatch);
        copyServices(dtm, batch);
        replaceDetails(dtm, batch);
        copyVersionRow(dtm);
        batch.commit();
    } catch (const std::exception& e) {
        // The open batch was rolled back as the block unwound, before the message.
        dtm.tblServicos_novo.clearFilter();
        closeServiceTables(dtm);
        // A full disk or another program holding the store is said, so the
        // user knows the update will go through once it is dealt with.
        auto* store = dynamic_cast<const StoreError*>(&e);
        prompter.error(store && store->fault() != StoreFault::Other
                           ? std::string(MsgAtualizacaoFalhou) + "\r" + textOfFailure(e)
                           : std::string(MsgAtualizacaoFalhou));
        return false;
    }
    dtm.tblServicos_novo.clearFilter();
    closeServiceTables(dtm);
    return true;
}

VersoesTabelas LerVersoesTabelas(Tdtm& dtm) {
    return {versionText(dtm.tblServicos, "NR_SERV", "DC_SERV"),
            versionText(dtm.tblMunicipios, "SG_ESTADO", "NM_MUNICIPIO")};
}

}  // namespace zim
