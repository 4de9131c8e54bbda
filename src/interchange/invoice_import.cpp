/*
 * Adapts ConferenciaDeNotas to the LinhasDoTipo interface for issued-invoice lines: it supplies
 * the length rule and its message, the checks, and the loading of one checked line. Loading runs
 * the same checks again to fill a NotaDaLinha. It then makes sure the month and the service are
 * registered, skips a line whose key already has a row in nf_emitida, inserts the invoice, and
 * adds at most one nf_complemento row. LinhasDeNotas returns a new instance bound to the given
 * database.
 */
#include "interchange/line_kind.h"

#include <memory>

#include "declarants/months.h"
#include "interchange/line_layouts.h"
#include "store/database.h"

namespace zim {

namespace {

// Issued-invoice lines: the checks of ConferenciaDeNotas, and each invoice
// written with its month, its declared service and its one complement.
class LinhasDeNota : public LinhasDoTipo {
public:
    explicit LinhasDeNota(Database& db) : db_(db), notas_(db) {}

    std::string mensagemDeTamanho(size_t tamanho) const override {
        return "- Contém " + std::to_string(tamanho) +
               " caracteres e deverá conter 455 caracteres para incidência inferior à 04/2006, ou 457 caracteres  "
               "para incidência superiores.\r\rO arquivo selecionado não corresponde à um arquivo de Notas Fiscais "
               "Emitidas.";
    }
    bool tamanhoAceito(size_t tamanho) const override {
        // Exactly the two layout lengths pass: 455 for the variant without the state field and 457
        // for the one with it.
        return tamanho == TamanhoDaLinha(kLinhaNotaEmitida, false) || tamanho == TamanhoDaLinha(kLinhaNotaEmitida, true);
    }
    std::vector<EntradaDaLinha> confere(std::string_view linha, const DeclaranteDaImportacao& d,
                                        PerguntaDaImportacao&) override {
        NotaDaLinha nota;
        return notas_.confere(linha, d, nota);
    }

    bool carrega(std::uint64_t n, std::string_view linha, const DeclaranteDaImportacao& d,
                 const std::function<void(const std::string&)>& entrada) override {
        NotaDaLinha nota;
        // The checks run again only to fill nota, and their entries are dropped. The dereferences
        // of numero, emissao, valor and retido below rely on the line having already passed these
        // checks.
        notas_.confere(linha, d, nota);
        GaranteMesImportado(db_, d.identificador, d.ccm, nota.mes, true);
        GaranteServicoImportado(db_, d.identificador, d.ccm, nota.mes, "N", nota.servico);
        // The key is declarant, CCM, type, series and number. A row already under that key, such
        // as one written from an earlier line of the same file, makes the line skipped with a
        // report entry and nothing written.
        auto existe = db_.prepared("SELECT 1 FROM nf_emitida WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND "
                                   "TP_NF = ? AND TP_SERIE_NF = ? AND NR_NF = ?");
        existe->bind(1, d.identificador);
        existe->bind(2, d.ccm);
        existe->bind(3, nota.tipo);
        existe->bind(4, nota.serie);
        existe->bind(5, std::int64_t(*nota.numero));
        if (existe->step()) {
            entrada("Registro " + std::to_string(n) + " com dados duplicados no arquivo, foi ignorado.");
            return false;
        }
        // Empty texts are bound as NULL instead of as empty strings.
        const auto texto = [](const std::string& s) { return s.empty() ? Value() : Value(s); };
        auto st = db_.prepared(
            "INSERT INTO nf_emitida (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, DT_MES, TP_DF, NR_SERV, "
            "IN_SIT_NF, DT_EMIS_NF, VL_NF, PC_ISS_NF, VL_ISS_TOM, CD_CNPJ_CPF_TOM, SG_ESTADO_NF, NM_MUNI_NF, "
            "DC_OBS_NF) VALUES (?, ?, ?, ?, ?, ?, 'N', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        int i = 1;
        // The values are bound to placeholders 1 to 16 in this order. TP_DF is the literal 'N' in
        // the statement, so the list leaves it out. The state is stored only in the variant that
        // has the field.
        for (const Value& v : {Value(d.identificador), Value(d.ccm), Value(nota.tipo), Value(nota.serie),
                               Value(std::int64_t(*nota.numero)), Value(nota.mes), Value(nota.servico),
                               Value(nota.situacao), Value(*nota.emissao), Value(nota.valor->toDouble()),
                               Value(nota.aliquota), Value(nota.retido->toDouble()), texto(nota.tomador),
                               texto(nota.comEstado ? nota.estado : ""), texto(nota.municipio), texto(nota.observacao)})
            st->bind(i++, v);
        st->step();
        carregaComplemento(d, nota);
        return true;
    }

    // The one complement an imported invoice gets; the others are typed.
    void carregaComplemento(const DeclaranteDaImportacao& d, const NotaDaLinha& n) {
        std::string k;
        if (n.tipo == "CF") k = "CF";
        if (n.situacao == "E" && ((n.tipo == "NFS" && n.serie == "E") || n.tipo == "NFSS")) {
            k = "E";
        } else {
            if (n.situacao == "E") k = "E";
            if (n.tipo == "NFSS") k = "NFSS";
            if (n.tipo == "NFS" && !n.serie.empty() && n.serie[0] == 'E') k = "NFS_E";
            if (n.situacao == "I") k = "I";
        }
        if (k.empty()) return;
        // ON CONFLICT DO NOTHING leaves an existing complement under the same key untouched. An
        // absent final number is stored as 0.
        auto st = db_.prepared("INSERT INTO nf_complemento (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, "
                               "IN_COMPL_NF, NR_NF_FINAL, DC_COMPL_NF, TP_ISEN_NF) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
                               "ON CONFLICT DO NOTHING");
        int i = 1;
        for (const Value& v : {Value(d.identificador), Value(d.ccm), Value(n.tipo), Value(n.serie),
                               Value(std::int64_t(*n.numero)), Value(k), Value(std::int64_t(n.numeroFinal.value_or(0))),
                               n.complemento.empty() ? Value() : Value(n.complemento),
                               n.objetoIsencao.empty() ? Value() : Value(n.objetoIsencao)})
            st->bind(i++, v);
        st->step();
    }

private:
    Database& db_;
    ConferenciaDeNotas notas_;
};

}  // namespace

std::unique_ptr<LinhasDoTipo> LinhasDeNotas(Database& db) { return std::make_unique<LinhasDeNota>(db); }

}  // namespace zim
