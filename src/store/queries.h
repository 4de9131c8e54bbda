/*
 * Declares the SQL texts defined in queries.cpp; Query binds each text's :name parameters by name.
 */
#pragma once
// SQL texts of the main data module's named queries, in SQLite's dialect.
#include <string>

namespace zim::sql {

extern const char* const qryMesIncidencia;
extern const char* const qryServicoDeclarado;
extern const char* const qryValidaServico;
extern const char* const qryDeducaoNF;
// These four give the month's summary per service. Their amounts are whole ten-thousandths, added
// exactly, and are not cut to cents.
extern const char* const qryIssNF_emitida;
extern const char* const qryISSIngressos;
extern const char* const qryIssDocumentoRecebido;
extern const char* const qryIssRetido;
extern const char* const qryVerificaQuebraNF;
extern const char* const qryDado_Fiscal;
extern const char* const qryIngressoConsumido;
extern const char* const qryIngressoChancelado;
extern const char* const qryVerificaCCM;
extern const char* const qryServicos;
extern const char* const qryIsen_iss;
extern const char* const qryRazaoDed;
extern const char* const qryListaDeclarante;
extern const char* const qryServico;
extern const char* const qryIncidencia;
extern const char* const qryEstado;
extern const char* const qryMunicipio;
extern const char* const qryEstado_Municipio;
extern const char* const qryServico_Detalhe;

}  // namespace zim::sql
