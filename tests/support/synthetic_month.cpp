/*
 * Writes a synthetic month of one declarant and makes identifiers that pass their own checks.
 * Gerador holds the database, the request, the month date and the customer and provider lists. It
 * writes the declarant and the month, then invoices, ticket batches and documents taken, all
 * inside one transaction. Each value comes only from the request, the loop index and the reference
 * rates, so the same request over the same reference tables gives the same rows. Check digits are
 * found by trying every candidate against the identifier's own check.
 */
#include "support/synthetic_month.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "base/date.h"
#include "domain/identifiers.h"
#include "store/database.h"

namespace zim::test {

namespace {

// The value is zero-padded to `largura` and then cut to its last `largura` digits: digitos(7, 2)
// is "07" and digitos(123456789, 8) is "23456789".
std::string digitos(long n, int largura) {
    char b[32];
    std::snprintf(b, sizeof b, "%0*ld", largura, n);
    std::string s(b);
    return s.substr(s.size() - size_t(largura));
}

// The check digits found by trying them against the identifier's own check.
template <class Verifica>
std::string completa(const std::string& base, int faltam, Verifica verifica) {
    // With two digits missing it tries 00 to 99, with one it tries 0 to 9, and the first candidate
    // that passes is returned.
    const int limite = faltam == 2 ? 100 : 10;
    for (int d = 0; d < limite; ++d) {
        std::string s = base + digitos(d, faltam);
        if (verifica(s)) return s;
    }
    throw std::logic_error("no check digit for " + base);
}

void roda(Database& db, const std::string& sql, const std::vector<Value>& valores) {
    auto st = db.prepared(sql);
    // Parameters are bound from 1, as SQLite numbers them.
    for (size_t i = 0; i < valores.size(); ++i) st->bind(int(i + 1), valores[i]);
    // Steps until the statement is done; any result rows are dropped.
    while (st->step()) {
    }
}

struct Gerador {
    Database& db;
    const MesSintetico& p;
    Date mes;
    std::vector<std::string> clientes, prestadores;

    // Only days 1 to 28 are used, which exist in every month: i = 29 gives day 2.
    Date dia(int i) const { return Date(mes.year(), mes.month(), unsigned(1 + i % 28)); }
    // The reference rate of `codigo` on `d`.
    double aliquota(const std::string& codigo, const Date& d) {
        // Picks the rate of the period in force on `d` (started on or before it, with no end or
        // ending on or after it), ordered by start date.
        Value v = db.scalar(
            "SELECT PC_ISS_SERV FROM servico_detalhe WHERE NR_SERV = ? AND DT_INI_SERV <= ? "
            "AND (DT_FIM_SERV IS NULL OR DT_FIM_SERV >= ?) ORDER BY DT_INI_SERV",
            {codigo, d, d});
        // With no period in force (for example when the reference tables were never loaded),
        // generation stops with an exception.
        if (v.isNull()) throw std::logic_error("service " + codigo + " has no period on " + d.display());
        return v.asDouble();
    }

    void declarante() {
        // Declarant and registered services use INSERT OR IGNORE, so another month of the same
        // declarant reuses them; the month and its declared services are plain inserts.
        roda(db,
             "INSERT OR IGNORE INTO declarante (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_DEC, NM_RZSOC_DEC, CD_LOGR_DEC, "
             "NM_LOGR_DEC, NR_LOGR_DEC, NM_BAIR_DEC, NM_MUNI_DEC, CD_EST_DEC, CD_CEP_DEC) VALUES (?, ?, '1', "
             "'EMPRESA SINTETICA LTDA', 'RUA', 'DAS FLORES', 10, 'CENTRO', 'ÁGUA ROXA', 'ZR', '01001000')",
             {p.cnpj, p.ccm});
        for (const char* s : {"01011", "12021"})
            roda(db, "INSERT OR IGNORE INTO servico_declarante (CD_CNPJ_CPF_DEC, CD_CCM_DEC, NR_SERV) VALUES (?, ?, ?)",
                 {p.cnpj, p.ccm, s});
        roda(db,
             "INSERT INTO declaracao_servico (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_REG_DS, PC_RED_ISS, IN_GER_DS, "
             "IN_RET_DS, IN_TRANS_DS) VALUES (?, ?, ?, 'N', 0, 'N', 'N', 'N')",
             {p.cnpj, p.ccm, mes});
        // One declared service for each kind of document written later: "N"/01011 for invoices,
        // "I"/12021 for tickets, "D"/"0" for documents taken.
        for (auto [df, serv] : {std::pair{"N", "01011"}, {"I", "12021"}, {"D", "0"}})
            roda(db,
                 "INSERT INTO dado_fiscal (CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, IN_MOV_DF, "
                 "IN_REG_ESTIM, IN_DISP_DOC) VALUES (?, ?, ?, ?, ?, 'N', 'N', 'N')",
                 {p.cnpj, p.ccm, mes, df, serv});
    }

    void notas() {
        const std::string nota =
            "INSERT INTO nf_emitida (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, DT_MES, TP_DF, NR_SERV, "
            "IN_SIT_NF, DT_EMIS_NF, VL_NF, VL_DED_NF, PC_ISS_NF, VL_ISS_TOM, CD_CNPJ_CPF_TOM, SG_ESTADO_NF, "
            "NM_MUNI_NF, DC_OBS_NF, IN_GUIMU_NF) VALUES (?, ?, 'NFS', 'A', ?, ?, 'N', '01011', ?, ?, ?, ?, ?, 0, ?, "
            "'ZR', 'ÁGUA ROXA', NULL, 'N')";
        const std::string deducao =
            "INSERT INTO deducao (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, CD_CNPJ_CPF_DED, NR_DOC_DED, "
            "TP_DED, NM_RZSOC_DED, DT_EMIS_DED, VL_DOC_DED, NM_MUNI_DED, VL_DED, SG_ESTADO_DED) VALUES (?, ?, 'NFS', "
            "'A', ?, ?, ?, ?, 'FORNECEDOR SINTETICO', ?, 500, 'ÁGUA ROXA', ?, 'ZR')";
        const std::string complemento =
            "INSERT INTO nf_complemento (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, IN_COMPL_NF, "
            "NR_NF_FINAL, DC_COMPL_NF) VALUES (?, ?, 'NFS', 'A', ?, 'E', ?, ?)";
        std::vector<double> aliquotas;
        // The 28 daily rates are looked up once; index i % 28 matches day dia(i).
        for (int d = 0; d < 28; ++d) aliquotas.push_back(aliquota("01011", dia(d)));
        for (int i = 1; i <= p.notas; ++i) {
            // i = 10 gets deductions, while i = 50 is lost and, for that reason, gets none.
            const bool extraviada = i % 50 == 0, comDeducoes = i % 10 == 0 && !extraviada;
            // Amounts run 101, 102, … and wrap: i = 900 gives 100 again.
            const double valor = 100 + i % 900;
            roda(db, nota,
                 {p.cnpj, p.ccm, i, mes, extraviada ? "E" : "T", dia(i), valor, comDeducoes ? 60.0 : 0.0,
                  aliquotas[size_t(i % 28)], clientes[size_t(i) % clientes.size()]});
            if (comDeducoes) {
                const std::string parte = prestadores[size_t(i) % prestadores.size()];
                // Two deductions on the same document, 40 of kind "E" and 20 of kind "M", adding
                // up to the 60 put in VL_DED_NF.
                roda(db, deducao, {p.cnpj, p.ccm, i, parte, i, "E", dia(0), 40.0});
                roda(db, deducao, {p.cnpj, p.ccm, i, parte, i, "M", dia(0), 20.0});
            }
            // A lost invoice ends at its own number, so the numbering goes on at the next one.
            if (extraviada) roda(db, complemento, {p.cnpj, p.ccm, i, i, "LIVRO 57 PAG " + std::to_string(i)});
        }
    }

    void ingressos() {
        // One rate, that of the first day of the month, is used for every batch.
        const double pc = aliquota("12021", dia(0));
        for (int i = 0; i < p.ingressos; ++i) {
            // Every fifth batch is authorised ("H"), with amount 0 and guide 1000 + i; the others
            // are "C", amount 15, with no guide.
            const bool autorizado = i % 5 == 0;
            // Batches never overlap: i = 0 covers 1 to 100, i = 1 covers 101 to 200.
            const int inicio = 1 + i * 100;
            // The sequence number is the highest one in the table plus one, worked out inside the
            // insert itself.
            roda(db,
                 "INSERT INTO ingresso (NR_SEQ_ING, CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, TP_ING, DT_ING, "
                 "NR_INI_ING, NR_FIM_ING, QT_ING, VL_ING, PC_ISS_ING, NR_GUIA_ING, IN_GUIMU_ING, IN_SIT_ING) "
                 "VALUES ((SELECT COALESCE(MAX(NR_SEQ_ING), 0) + 1 FROM ingresso), ?, ?, ?, 'I', '12021', ?, ?, ?, ?, 100, "
                 "?, ?, ?, 'N', 'T')",
                 {p.cnpj, p.ccm, mes, autorizado ? "H" : "C", dia(i), inicio, inicio + 99, autorizado ? 0.0 : 15.0,
                  pc, autorizado ? Value(1000 + i) : Value()});
        }
    }

    void documentos() {
        for (int i = 1; i <= p.documentos; ++i) {
            // Every fourth document has ISS retained under 90010 on a base of 250 at that code's
            // rate; the others get no code, base 0 and rate 0.
            const bool retido = i % 4 == 0;
            const Date d = dia(i);
            roda(db,
                 "INSERT INTO documento_recebido (NR_SEQ_DOC, CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, TP_DOC, "
                 "TP_SERIE_DOC, NR_DOC, DT_EMIS_DOC, VL_DOC, NR_SERV_DOC, VL_BASE_DOC, PC_ISS_RET, CD_CNPJ_CPF_PRES, "
                 "SG_ESTADO_DOC, NM_MUNI_DOC, IN_GUIMU_DOC) VALUES ((SELECT COALESCE(MAX(NR_SEQ_DOC), 0) + 1 FROM "
                 "documento_recebido), ?, ?, ?, 'D', '0', 'NFS', 'A', ?, ?, 250, ?, ?, "
                 "?, ?, 'ZR', 'ÁGUA ROXA', 'N')",
                 {p.cnpj, p.ccm, mes, i, d, retido ? Value("90010") : Value(), retido ? 250.0 : 0.0,
                  retido ? aliquota("90010", d) : 0.0, prestadores[size_t(i) % prestadores.size()]});
        }
    }
};

}  // namespace

// Eight digits of the seed, branch "0001" and two check digits make the 14-digit CNPJ.
std::string CnpjSintetico(long semente) { return completa(digitos(semente, 8) + "0001", 2, VerificaCNPJ); }
std::string CpfSintetico(long semente) { return completa(digitos(semente, 9), 2, VerificaCPF); }
std::string CcmSintetico(long semente) {
    // VerificaCCM returns a number; only 1 counts as a pass.
    return completa(digitos(semente, 7), 1, [](const std::string& s) { return VerificaCCM(s) == 1; });
}

void GeraMesSintetico(Database& db, const MesSintetico& pedido) {
    Gerador g{db, pedido, *Date::fromMonthText(pedido.mes), {}, {}};
    // Customers of both kinds and providers, none the declarant itself.
    for (long i = 1; i <= 40; ++i) {
        // Every fourth customer is a CPF and the rest are CNPJs, 40 customers and 40 providers in
        // all.
        g.clientes.push_back(i % 4 == 0 ? CpfSintetico(123456 + i * 7919) : CnpjSintetico(60000000 + i * 7919));
        g.prestadores.push_back(CnpjSintetico(70000000 + i * 104729));
    }
    // All rows are committed together at the end; an exception from any step skips the commit.
    Transaction t(db);
    g.declarante();
    g.notas();
    g.ingressos();
    g.documentos();
    t.commit();
}

}  // namespace zim::test
