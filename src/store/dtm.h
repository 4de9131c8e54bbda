#pragma once
// The two data modules. `Tdtm` holds the chain of linked views that follows
// the user's selection and feeds the main window's grids; its views carry the
// record rules. `TdtmClone`, on a connection of its own, holds independent
// views for look-ups that must not move the visible cursors and for batch
// work inside explicit transactions.
//
// Every post and delete outside an explicit transaction commits at once, and
// the connection runs with synchronous=FULL: a row that was posted survives a
// crash, which is what the store's "flush after every post" asks for.
#include <memory>
#include <string>
#include <vector>

#include "store/cursor.h"
#include "store/database.h"
#include "store/query.h"

namespace zim {

class AppSession;

class Tdtm {
public:
    Tdtm(const std::string& databasePath, AppSession& session);
    ~Tdtm();

    Database DBZIM;
    AppSession& session;

    Cursor tblDeclarante;
    Cursor tblServico_declarante;
    Cursor tblDeclaracao_Servico;
    Cursor tblDado_Fiscal;
    Cursor tblDado_Fiscal_Regime;
    Cursor tblNF_emitida;
    Cursor tblNF_Complemento;
    Cursor tblDeducao;
    Cursor tbldeducaosubempreitadas;
    Cursor tbldeducaomateriais;
    Cursor tblIngressoChancelado;
    Cursor tblIngressoConsumido;
    Cursor tblDocumento_recebido;
    Cursor tblServicos;
    Cursor tblServico_detalhe;
    Cursor tblMunicipios;
    Cursor tblServicos_novo;
    Cursor tblServico_detalhe_novo;
    Cursor tblMunicipios_novo;

    Query qryMesIncidencia;
    Query qryServicoDeclarado;
    Query qryValidaServico;
    Query qryDeducaoNF;
    Query qryIssNF_emitida;
    Query qryISSIngressos;
    Query qryIssDocumentoRecebido;
    Query qryIssRetido;
    Query qryVerificaQuebraNF;
    Query qryDado_Fiscal;
    Query qryIngressoConsumido;
    Query qryIngressoChancelado;
    Query qryVerificaCCM;
    Query qryServicos;
    Query qryIsen_iss;
    Query qryRazaoDed;
    Query qryListaDeclarante;
    Query qryServico;
    Query qryIncidencia;
    Query qryEstado;
    Query qryMunicipio;
    Query qryEstado_Municipio;
    Query qryServico_Detalhe;

    // Every view of the module, for routines that walk them (the guard).
    std::vector<Cursor*> views();

    // Keeps a rules object alive as long as the module, for attaching it to views.
    template <class R, class... A>
    R* own(A&&... args) {
        rules_.push_back(std::make_unique<R>(std::forward<A>(args)...));
        return static_cast<R*>(rules_.back().get());
    }

private:
    std::vector<std::unique_ptr<CursorRules>> rules_;
};

class TdtmClone {
public:
    explicit TdtmClone(const std::string& databasePath);

    Database DBZIMClone;

    Cursor tblDeclarante;
    Cursor tblServico_declarante;
    Cursor tblDeclaracao_Servico;
    Cursor tblDado_Fiscal;
    Cursor tblDado_Fiscal_Regime;
    Cursor tblNF_emitida;
    Cursor tblNF_Complemento;
    Cursor tblDeducao;
    Cursor tblIngresso;
    Cursor tblDocumento_recebido;
    Cursor tblServico;
    Cursor tblServico_detalhe;

    // Restores the links and orders the module was created with, after a
    // batch that changed them.
    void restoreLinks();
};

}  // namespace zim
