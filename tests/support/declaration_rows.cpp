/*
 * Fills a store with the rows of two declaration months, written straight with INSERTs, and writes
 * the declaration file of one month. `insere` turns an ordered list of name/value pairs into one
 * INSERT with bound values. `chave` puts the declarant's key columns in front of every row.
 * `PreencheOsDoisMeses` prepares the service table, then fills the company's March 2006 and the
 * person's May 2006. `GeraArquivoDoMes` sets a month's rectification flag and writes its file to
 * the path `CaminhoArquivoDeclaracao` gives.
 */
#include "support/declaration_rows.h"

#include <string>
#include <utility>
#include <vector>

#include "declaration/declaration_file.h"
#include "store/database.h"

namespace zim::test {

namespace {

using Campos = std::vector<std::pair<std::string, Value>>;

// Columns follow the order of `campos`. For example, {{"A",1},{"B","x"}} gives "INSERT INTO t (A,
// B) VALUES (?, ?)" with 1 and "x" bound. Names are pasted into the text; only the values are
// bound.
void insere(Database& db, const std::string& tabela, const Campos& campos) {
    std::string nomes, marcas;
    std::vector<Value> valores;
    for (const auto& [nome, valor] : campos) {
        nomes += (nomes.empty() ? "" : ", ") + nome;
        marcas += marcas.empty() ? "?" : ", ?";
        valores.push_back(valor);
    }
    db.run("INSERT INTO " + tabela + " (" + nomes + ") VALUES (" + marcas + ")", valores);
}

// `resto` is taken by value and the two key columns are inserted in front, so every row starts
// with `CD_CNPJ_CPF_DEC`, `CD_CCM_DEC`.
Campos chave(const std::string& cnpj, const std::string& ccm, Campos resto) {
    resto.insert(resto.begin(), {{"CD_CNPJ_CPF_DEC", cnpj}, {"CD_CCM_DEC", ccm}});
    return resto;
}

// One declared service of a month, with `IN_REG_ESTIM` and `IN_DISP_DOC` always 'N' and only the
// movement flag chosen by the caller.
void declara(Database& db, const std::string& cnpj, const std::string& ccm, const std::string& mes,
             const std::string& df, const std::string& serv, const std::string& mov) {
    insere(db, "dado_fiscal",
           chave(cnpj, ccm,
                 {{"DT_MES", mes}, {"TP_DF", df}, {"NR_SERV", serv}, {"IN_MOV_DF", mov}, {"IN_REG_ESTIM", "N"},
                  {"IN_DISP_DOC", "N"}}));
}

// Every note belongs to the company, the month 2006-03 and service 17141 of type "N". The caller
// sets the key, situation, dates, amounts, taker, municipality, remark and `IN_GUIMU_NF`.
void nota(Database& db, const std::string& tp, const std::string& serie, int nr, const std::string& sit,
          const std::string& emis, Value vl, Value ded, double pc, double iss, Value tom, Value muni, Value obs,
          Value guimu) {
    insere(db, "nf_emitida",
           chave(kEmpresa, kEmpresaCcm,
                 {{"TP_NF", tp}, {"TP_SERIE_NF", serie}, {"NR_NF", nr}, {"DT_MES", "2006-03-01"}, {"TP_DF", "N"},
                  {"NR_SERV", "17141"}, {"IN_SIT_NF", sit}, {"DT_EMIS_NF", emis}, {"VL_NF", vl},
                  {"VL_DED_NF", ded}, {"PC_ISS_NF", pc}, {"VL_ISS_TOM", iss}, {"CD_CNPJ_CPF_TOM", tom},
                  {"NM_MUNI_NF", muni}, {"DC_OBS_NF", obs}, {"IN_GUIMU_NF", guimu}}));
}

// A complement is tied to a note through `TP_NF`, `TP_SERIE_NF` and `NR_NF`, so each call here
// must name a note already inserted.
void complemento(Database& db, const std::string& tp, const std::string& serie, int nr, const std::string& tipo,
                 Value fim, Value dc, Value isen) {
    insere(db, "nf_complemento",
           chave(kEmpresa, kEmpresaCcm,
                 {{"TP_NF", tp}, {"TP_SERIE_NF", serie}, {"NR_NF", nr}, {"IN_COMPL_NF", tipo}, {"NR_NF_FINAL", fim},
                  {"DC_COMPL_NF", dc}, {"TP_ISEN_NF", isen}}));
}

}  // namespace

// `servico_detalhe` is emptied completely. Service '0' is inserted, or, if the insert conflicts,
// only its `DC_SERV` is overwritten and its other columns are kept.
void PreparaTabelasServico(Database& db) {
    db.run("DELETE FROM servico_detalhe");
    db.run("INSERT INTO servico (NR_SERV, DC_SERV, TP_SERV, NR_SERV_RECOL) VALUES ('0', '2006A TESTE', 'M', '0') "
           "ON CONFLICT DO UPDATE SET DC_SERV = excluded.DC_SERV");
}

// The declarant, its services and the month are written before the rows that carry their keys, so
// each later row finds its owners.
void PreencheEmpresa032006(Database& db) {
    const std::string mes = "2006-03-01";
    insere(db, "declarante",
           chave(kEmpresa, kEmpresaCcm,
                 {{"TP_DEC", "1"}, {"NM_RZSOC_DEC", "EMPRESA ÁGUA ROXA LTDA"}, {"NM_FANT_DEC", "ÁGUA ROXA"},
                  {"CD_LOGR_DEC", "RUA"}, {"NM_LOGR_DEC", "DAS FLORES"}, {"NR_LOGR_DEC", 10},
                  {"DC_CLOGR_DEC", "SALA 2"}, {"NM_BAIR_DEC", "CENTRO"}, {"NM_MUNI_DEC", "ÁGUA ROXA"},
                  {"CD_EST_DEC", "ZR"}, {"CD_CEP_DEC", "01001000"}, {"CD_TEL_DEC", "1133334444"},
                  {"DC_EMAIL_DEC", "CONTATO@EMPRESA.COM.BR"}}));
    for (const char* s : {"17141", "99999", "12021"})
        insere(db, "servico_declarante", chave(kEmpresa, kEmpresaCcm, {{"NR_SERV", s}}));
    insere(db, "declaracao_servico",
           chave(kEmpresa, kEmpresaCcm,
                 {{"DT_MES", mes}, {"TP_REG_DS", "M"}, {"PC_RED_ISS", 5.0}, {"IN_GER_DS", "N"}, {"IN_RET_DS", "N"},
                  {"IN_TRANS_DS", "N"}, {"CD_CPF_RESP", "11144477735"}, {"CD_RG_RESP", "123456789"},
                  {"NM_RESP", "JOSÉ DA SILVA"}, {"DC_RESP", "CONTADOR"}, {"CD_TEL_RESP", "1133335555"},
                  {"DC_EMAIL_RESP", "JOSE@EXEMPLO.COM"}}));
    // Stored out of key order: the file follows the key, not the insertion.
    declara(db, kEmpresa, kEmpresaCcm, mes, "N", "17141", "S");
    declara(db, kEmpresa, kEmpresaCcm, mes, "I", "12021", "S");
    // The documents-taken service "D"/"0" is the only one of the three declared with movement 'N'.
    declara(db, kEmpresa, kEmpresaCcm, mes, "D", "0", "N");

    // The remark is the 11 characters of "OBSERVAÇÃO " followed by 199 X's, 210 characters in all.
    const std::string obs = "OBSERVAÇÃO " + std::string(199, 'X');
    // Note 2 is written before note 1, in line with the key-order comment above. The notes cover
    // two series of "NFS", plus "CF" and "NFSS", a note in situation "E" without a value, and a
    // taker identified by CPF.
    nota(db, "NFS", "A", 2, "T", "2006-03-11", 100.0, {}, 2.5, 2.5, "MESMO CNPJ/CPF", "ÁGUA ROXA", "SEM OBS", {});
    nota(db, "NFS", "A", 1, "T", "2006-03-10", 1234.50, 200.0, 5, 0, "NÃO POSSUI", "ÁGUA ROXA", obs, "N");
    nota(db, "CF", "U", 5, "T", "2006-03-02", 0.125, {}, 5, 0, {}, "ÁGUA ROXA", {}, "N");
    nota(db, "NFS", "A", 3, "E", "2006-03-12", {}, {}, 5, 0, "11444777000161", {}, {}, {});
    nota(db, "NFS", "E", 7, "T", "2006-03-13", 99.99, {}, 5, 0, "11144477735", "ÁGUA ROXA", {}, "N");
    nota(db, "NFSS", "U", 20, "T", "2006-03-14", 50.0, {}, 5, 0, {}, "ÁGUA ROXA", {}, "N");
    // Every note except NFS A 2 gets one complement. Each names the same
    // `TP_NF`/`TP_SERIE_NF`/`NR_NF` as a note above.
    complemento(db, "CF", "U", 5, "CF", 9, {}, {});
    complemento(db, "NFS", "A", 1, "I", {}, "PROC 123", "HIS");
    complemento(db, "NFS", "A", 3, "E", 4, "LIVRO 2", {});
    complemento(db, "NFS", "E", 7, "NFS_E", 12, {}, {});
    complemento(db, "NFSS", "U", 20, "NFSS", 25, {}, {});
    // Two deductions of note NFS A 1, with document 101 written before 100. Their `VL_DED`, 50 +
    // 150 = 200, equals that note's `VL_DED_NF` of 200.0.
    insere(db, "deducao",
           chave(kEmpresa, kEmpresaCcm,
                 {{"TP_NF", "NFS"}, {"TP_SERIE_NF", "A"}, {"NR_NF", 1}, {"CD_CNPJ_CPF_DED", "11444777000161"},
                  {"NR_DOC_DED", 101}, {"TP_DED", "M"}, {"NM_RZSOC_DED", "MATERIAIS BRASIL"},
                  {"DT_EMIS_DED", "2006-03-06"}, {"VL_DOC_DED", 80.10}, {"NM_MUNI_DED", "CAMPINAS"},
                  {"VL_DED", 50.0}}));
    insere(db, "deducao",
           chave(kEmpresa, kEmpresaCcm,
                 {{"TP_NF", "NFS"}, {"TP_SERIE_NF", "A"}, {"NR_NF", 1}, {"CD_CNPJ_CPF_DED", "11444777000161"},
                  {"NR_DOC_DED", 100}, {"TP_DED", "E"}, {"NM_RZSOC_DED", "CONSTRUTORA ÔMEGA"},
                  {"DT_EMIS_DED", "2006-03-05"}, {"VL_DOC_DED", 500.0}, {"NM_MUNI_DED", "ÁGUA ROXA"},
                  {"VL_DED", 150.0}}));
    // The regime row is for service 17141, the only "N" service of the month.
    insere(db, "dado_fiscal_regime",
           chave(kEmpresa, kEmpresaCcm,
                 {{"DT_MES", mes}, {"TP_DF", "N"}, {"NR_SERV", "17141"}, {"IN_REG_CONS_NF", "S"},
                  {"DC_PROC_CONS_NF", "PROC-1"}, {"IN_REG_ECF", "S"}, {"DC_PROC_ECF", "ECF-9"},
                  {"IN_REG_CCM_CENTRA", "N"}, {"IN_REG_AUT", "N"}, {"PC_ISEN_ISS", 12.5}}));
    // `QT_ING` is set to `fim` and numbering starts at 1, so the count always equals the last
    // number. For example, `fim` = 500 covers tickets 1 to 500.
    const auto ingresso = [&](int seq, const char* tp, const char* dia, int fim, Value guia, Value obs, Value guimu,
                              Value sit) {
        insere(db, "ingresso",
               chave(kEmpresa, kEmpresaCcm,
                     {{"NR_SEQ_ING", seq}, {"DT_MES", mes}, {"TP_DF", "I"}, {"NR_SERV", "12021"}, {"TP_ING", tp},
                      {"DT_ING", dia}, {"NR_INI_ING", 1}, {"NR_FIM_ING", fim}, {"QT_ING", fim}, {"VL_ING", 15.0},
                      {"PC_ISS_ING", 5.0}, {"NR_GUIA_ING", guia}, {"DC_OBS_ING", obs}, {"IN_GUIMU_ING", guimu},
                      {"IN_SIT_ING", sit}}));
    };
    ingresso(1, "H", "2006-03-20", 500, {}, "SHOW", "N", "N");
    // The second batch has guide number 1234 and passes `{}` for its remark, `IN_GUIMU_ING` and
    // `IN_SIT_ING`.
    ingresso(2, "C", "2006-03-21", 300, 1234, {}, {}, {});
    // The first received document is an "NFS" with a base of 1000.0 and 2.0 retained. The second
    // is a "RECIB" with no series, number or base.
    insere(db, "documento_recebido",
           chave(kEmpresa, kEmpresaCcm,
                 {{"NR_SEQ_DOC", 1}, {"DT_MES", mes}, {"TP_DF", "D"}, {"NR_SERV", "0"}, {"TP_DOC", "NFS"},
                  {"TP_SERIE_DOC", "B"}, {"NR_DOC", 55}, {"DT_EMIS_DOC", "2006-03-07"}, {"VL_DOC", 1000.0},
                  {"PC_ISS_RET", 2.0}, {"NR_SERV_DOC", "17141"}, {"CD_CNPJ_CPF_PRES", "11444777000161"},
                  {"NM_MUNI_DOC", "ÁGUA ROXA"}, {"DC_OBS_DOC", "RETIDO"}, {"IN_GUIMU_DOC", "N"},
                  {"VL_BASE_DOC", 1000.0}}));
    insere(db, "documento_recebido",
           chave(kEmpresa, kEmpresaCcm,
                 {{"NR_SEQ_DOC", 2}, {"DT_MES", mes}, {"TP_DF", "D"}, {"NR_SERV", "0"}, {"TP_DOC", "RECIB"},
                  {"DT_EMIS_DOC", "2006-03-08"}, {"VL_DOC", 300.0}, {"PC_ISS_RET", 0.0},
                  {"CD_CNPJ_CPF_PRES", "MESMO CNPJ/CPF"}, {"NM_MUNI_DOC", "CAMPINAS"}}));
}

// A person declarant with CCM "0" and `TP_DEC` "4". Their May 2006 month is flagged with
// `IN_RET_DS` and `IN_TRANS_DS` 'S' and carries a previous responsible person.
void PreenchePessoa052006(Database& db) {
    const std::string mes = "2006-05-01";
    insere(db, "declarante",
           chave(kPessoa, "0",
                 {{"TP_DEC", "4"}, {"NM_RZSOC_DEC", "ANA LÚCIA PEREIRA"}, {"CD_LOGR_DEC", "AV"},
                  {"NM_LOGR_DEC", "PAULISTA"}, {"NR_LOGR_DEC", 1000}, {"NM_BAIR_DEC", "BELA VISTA"},
                  {"NM_MUNI_DEC", "SÃO PAULO"}, {"CD_EST_DEC", "SP"}, {"CD_CEP_DEC", "01310100"}}));
    insere(db, "servico_declarante", chave(kPessoa, "0", {{"NR_SERV", "17141"}}));
    insere(db, "declaracao_servico",
           chave(kPessoa, "0",
                 {{"DT_MES", mes}, {"TP_REG_DS", "N"}, {"IN_GER_DS", "N"}, {"IN_RET_DS", "S"}, {"IN_TRANS_DS", "S"},
                  {"CD_CPF_RESP", "11144477735"}, {"CD_RG_RESP", "998877"}, {"NM_RESP", "ANA LÚCIA PEREIRA"},
                  {"DC_RESP", "TITULAR"}, {"CD_CPF_RESP_ANT", "52998224725"}, {"CD_RG_RESP_ANT", "MG1234"}}));
    declara(db, kPessoa, "0", mes, "N", "17141", "N");
    declara(db, kPessoa, "0", mes, "D", "0", "N");
    insere(db, "nf_emitida",
           chave(kPessoa, "0",
                 {{"TP_NF", "NFS"}, {"TP_SERIE_NF", "A"}, {"NR_NF", 10}, {"DT_MES", mes}, {"TP_DF", "N"},
                  {"NR_SERV", "17141"}, {"IN_SIT_NF", "T"}, {"DT_EMIS_NF", "2006-05-03"}, {"VL_NF", 200.0},
                  {"VL_DED_NF", 20.0}, {"PC_ISS_NF", 5.0}, {"VL_ISS_TOM", 0.0},
                  {"CD_CNPJ_CPF_TOM", "11444777000161"}, {"SG_ESTADO_NF", "SP"}, {"NM_MUNI_NF", "SÃO PAULO"},
                  {"IN_GUIMU_NF", "N"}}));
    // The single deduction's `VL_DED` of 20.0 equals the note's `VL_DED_NF`.
    insere(db, "deducao",
           chave(kPessoa, "0",
                 {{"TP_NF", "NFS"}, {"TP_SERIE_NF", "A"}, {"NR_NF", 10}, {"CD_CNPJ_CPF_DED", "11222333000181"},
                  {"NR_DOC_DED", 7}, {"TP_DED", "E"}, {"NM_RZSOC_DED", "SUBEMPREITEIRA"},
                  {"DT_EMIS_DED", "2006-05-02"}, {"VL_DOC_DED", 20.0}, {"SG_ESTADO_DED", "SP"},
                  {"NM_MUNI_DED", "SÃO PAULO"}, {"VL_DED", 20.0}}));
    insere(db, "documento_recebido",
           chave(kPessoa, "0",
                 {{"NR_SEQ_DOC", 1}, {"DT_MES", mes}, {"TP_DF", "D"}, {"NR_SERV", "0"}, {"TP_DOC", "NFS"},
                  {"TP_SERIE_DOC", "A"}, {"NR_DOC", 9}, {"DT_EMIS_DOC", "2006-05-04"}, {"VL_DOC", 100.0},
                  {"PC_ISS_RET", 5.0}, {"NR_SERV_DOC", "17141"}, {"CD_CNPJ_CPF_PRES", "11222333000181"},
                  {"SG_ESTADO_DOC", "ZR"}, {"NM_MUNI_DOC", "ÁGUA ROXA"}, {"IN_GUIMU_DOC", "N"},
                  {"VL_BASE_DOC", 100.0}}));
}

// `PreparaTabelasServico` runs first so that service '0', which the "D" rows name, is in place
// before they are written.
void PreencheOsDoisMeses(Database& db) {
    PreparaTabelasServico(db);
    PreencheEmpresa032006(db);
    PreenchePessoa052006(db);
}

// The month's `IN_RET_DS` is set from `retificacao` before the file is written, so the stored flag
// matches the file. The same flag is passed to `CaminhoArquivoDeclaracao` to choose the path. If
// no month row matches the key, the UPDATE changes nothing.
std::string GeraArquivoDoMes(Database& db, const std::string& pasta, const ChaveDeclaracao& chave, bool retificacao) {
    db.run("UPDATE declaracao_servico SET IN_RET_DS = ? WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ?",
           {std::string(retificacao ? "S" : "N"), chave.cnpjCpf, chave.ccm, chave.mes.iso()});
    const std::string caminho = CaminhoArquivoDeclaracao(pasta, chave, retificacao);
    GravaDeclaracao(db, chave, caminho);
    return caminho;
}

}  // namespace zim::test
