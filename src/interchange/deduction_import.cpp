/*
 * Imports lines of deductions against invoices the declarant issued, through the LinhasDoTipo
 * interface. tamanhoAceito accepts either line width. confere reads the line, finds the stored
 * invoice it names, and reads the line again in the layout chosen by that invoice's month. It then
 * collects errors and warnings, including checks against an already stored deduction of the other
 * kind and against an identical stored deduction. carrega repeats the lookup, inserts the
 * deduction, and adds its value to the invoice's deduction total, reporting when that total passes
 * the invoice value.
 */
#include <memory>

#include "declaration/layout.h"
#include "domain/identifiers.h"
#include "domain/places.h"
#include "fixed_width/cells.h"
#include "fixed_width/windows1252.h"
#include "interchange/line_kind.h"
#include "interchange/line_layouts.h"
#include "store/database.h"

namespace zim {

namespace {

// The invoice a deduction line names, as stored.
struct NotaDeduzida {
    // The invoice's month decides which line layout applies, through MesComEstado. Null dates come
    // back as Date().
    Date mes, emissao;
    std::string municipio, tomador;
};

// What a deduction line holds, the issuer as stored.
struct DeducaoDaLinha {
    std::string tipoNf, serie, tipo, nome, emissor, estado, municipio;
    std::optional<std::int64_t> numeroNf, documento;
    std::optional<Date> data;
    std::optional<Currency> valorDocumento, valor;
};

// comEstado selects the layout that has the SG_ESTADO_DED field; without it the state is left
// empty. Dates before 1900 are treated as unreadable, and an issuer of fourteen zeros is cleared,
// so it later binds as NULL.
DeducaoDaLinha corta(std::string_view linha, bool comEstado) {
    const auto bruto = [&](const char* c) { return CampoNaLinha(kLinhaDeducao, linha, c, comEstado); };
    const auto texto = [&](const char* c) { return TextoDoCampo(kLinhaDeducao, linha, c, comEstado); };
    DeducaoDaLinha d;
    d.tipoNf = texto("TP_NF");
    d.serie = texto("TP_SERIE_NF");
    d.tipo = texto("TP_DED");
    d.nome = texto("NM_RZSOC_DED");
    d.emissor = texto("CD_CNPJ_CPF_DED");
    if (d.emissor == "00000000000000") d.emissor.clear();
    d.estado = comEstado ? texto("SG_ESTADO_DED") : "";
    d.municipio = texto("NM_MUNI_DED");
    d.numeroNf = celula::LeInteiro(bruto("NR_NF"));
    d.documento = celula::LeInteiro(bruto("NR_DOC_DED"));
    d.data = celula::LeData(bruto("DT_EMIS_DED"));
    if (d.data && *d.data < Date(1900, 1, 1)) d.data.reset();
    d.valorDocumento = celula::LeCentavos(bruto("VL_DOC_DED"));
    d.valor = celula::LeCentavos(bruto("VL_DED"));
    return d;
}

// Deductions of issued invoices: each line names a stored invoice, whose
// month chooses the variant of the line, and adds to its deduction total.
class LinhasDeDeducao : public LinhasDoTipo {
public:
    explicit LinhasDeDeducao(Database& db) : db_(db), locais_(db) {}

    // The message reports the length actually found, followed by the fixed expected width and the
    // hint that the file is of another kind.
    std::string mensagemDeTamanho(size_t tamanho) const override {
        return "- Contém " + std::to_string(tamanho) +
               " caracteres e deverá conter 247 caracteres.\r\rO arquivo selecionado não corresponde à um arquivo de "
               "Deduções.";
    }
    // Both widths of the deduction layout are accepted here; which one is right for the line is
    // only settled by the invoice's month in confere.
    bool tamanhoAceito(size_t tamanho) const override {
        return tamanho == TamanhoDaLinha(kLinhaDeducao, false) || tamanho == TamanhoDaLinha(kLinhaDeducao, true);
    }

    std::vector<EntradaDaLinha> confere(std::string_view linha, const DeclaranteDaImportacao& dec,
                                        PerguntaDaImportacao&) override {
        std::vector<EntradaDaLinha> e;
        using T = EntradaDaLinha::Tipo;
        const auto erro = [&e](const std::string& m, T tipo = T::Erro) { e.push_back({tipo, m}); };
        // This first cut picks the variant by line length, only to read the invoice's type, series
        // and number. The line is cut again below with the variant of the month of the invoice
        // found.
        DeducaoDaLinha d = corta(linha, linha.size() == TamanhoDaLinha(kLinhaDeducao, true));
        if (d.tipoNf.empty()) erro("- Tipo da Nota Fiscal deve ser preenchido.");
        if (d.tipoNf == "CF")
            erro("- As deduções devem ser zeradas para Cupom Fiscal. Preencha no campo \"Valor da Nota\" do arquivo "
                 "de Notas Fiscais emitidas o montante das prestações de serviços realizadas no dia. ");
        if (d.serie.empty()) erro("- Série da Nota Fiscal deve ser preenchida.");
        if (!d.numeroNf) erro("- Número da Nota Fiscal inválido.");
        else if (*d.numeroNf < 1) erro("- Número da Nota Fiscal deve ser maior que zero.");
        const auto nota = d.numeroNf ? notaDeduzida(dec, d.tipoNf, d.serie, *d.numeroNf) : std::nullopt;
        if (!nota)
            erro("- Nota Fiscal Tipo " + d.tipoNf + " Série " + d.serie + " Número " +
                 (d.numeroNf ? std::to_string(*d.numeroNf)
                             : std::string(celula::LeTexto(CampoNaLinha(kLinhaDeducao, linha, "NR_NF", false)))) +
                 " não está cadastrada.");
        // Without a stored invoice there is no month, so the line's own length decides the
        // variant.
        const bool comEstado = nota ? MesComEstado(nota->mes) : linha.size() == TamanhoDaLinha(kLinhaDeducao, true);
        d = corta(linha, comEstado);
        if (d.tipo != "E" && d.tipo != "M") erro("- Tipo da Nota de dedução inválido.");
        if (d.nome.empty()) erro("- Nome ou Razão Social de Nota de dedução deve ser preenchido.");
        if (!d.data) erro("- Data de emissão da Nota de dedução inválida.");
        if (!d.documento) erro("- Número da Nota de dedução inválido.");
        else if (*d.documento < 1) erro("- Número da Nota de dedução deve ser maior que zero.");
        if (!d.valorDocumento) erro("- Valor da Nota de dedução inválido.");
        else if (*d.valorDocumento <= Currency()) erro("- Valor da Nota de dedução deve ser maior que zero.");
        if (!d.valor) erro("- Valor da dedução inválido.");
        if (d.municipio != "EXTERIOR") {
            // id aliases d.emissor, so the shortening below stays in effect for the twin and
            // duplicate checks. An identifier that fails as a CNPJ is read as a CPF after its
            // first three characters: fourteen characters give eleven.
            std::string& id = d.emissor;
            if (id == "00000000000" || id == "11111111111" || id == "11111111111111") {
                erro("- CNPJ ou CPF da Nota de dedução inválido.");
            } else if (!VerificaCNPJ(id)) {
                id = id.size() > 3 ? id.substr(3) : "";
                if (!VerificaCPF(id)) erro("- CNPJ ou CPF da Nota de dedução inválido.");
            }
            // Only compared when neither side is abroad and an identifier remains after the CPF
            // shortening.
            if (nota && nota->municipio != "EXTERIOR" && !id.empty() && id == nota->tomador)
                erro("- CNPJ ou CPF da Nota de dedução deve ser diferente do CNPJ ou CPF do tomador da Nota Fiscal.",
                     T::ErroComEspaco);
        }
        // Only deductions of type E are refused for carrying the declarant's own identifier.
        if (d.tipo == "E" && !d.emissor.empty() && d.emissor == dec.identificador)
            erro("- CNPJ ou CPF da Nota de dedução deve ser diferente do CNPJ ou CPF do declarante.",
                 T::ErroSemLinhaEmBranco);
        confereLocal(d, comEstado, erro);
        if (d.valor && *d.valor <= Currency()) erro("- Valor da dedução deve ser maior que zero.");
        if (d.valor && d.valorDocumento && *d.valorDocumento < *d.valor)
            erro("- Valor da dedução deve ser menor que o valor da Nota de dedução.");
        // A deduction document dated after the invoice only warns; the line can still be loaded.
        if (nota && d.data && *d.data > nota->emissao)
            e.push_back({T::Aviso, "- A data da Nota de dedução está maior do que a data da Nota Fiscal."});
        confereGemea(dec, d, erro);
        // A stored deduction with the same key is reported as ErroInteiro, while a matching one of
        // the other type goes through confereGemea.
        if (d.numeroNf && d.documento && jaCadastrada(dec, d))
            e.push_back({T::ErroInteiro, "- Importação não poderá ser feita. Deduções deste declarante para esta Nota "
                                         "Fiscal já cadastradas."});
        return e;
    }

    // Relies on the line having passed confere: nota, the number, date, document and both values
    // are dereferenced here without checks.
    bool carrega(std::uint64_t n, std::string_view linha, const DeclaranteDaImportacao& dec,
                 const std::function<void(const std::string&)>& entrada) override {
        // The variant of the invoice the line names (the one the analysis found).
        DeducaoDaLinha d = corta(linha, false);
        const auto nota = notaDeduzida(dec, d.tipoNf, d.serie, *d.numeroNf);
        d = corta(linha, MesComEstado(nota->mes));
        // Applies the same CPF shortening as confere, so the stored issuer equals the one
        // jaCadastrada and confereGemea looked up.
        if (!d.emissor.empty() && d.municipio != "EXTERIOR" && !VerificaCNPJ(d.emissor))
            d.emissor = d.emissor.size() > 3 ? d.emissor.substr(3) : "";
        // Catches a line equal to one already loaded earlier in the same file; it is reported and
        // skipped, and false tells the caller nothing was written.
        if (jaCadastrada(dec, d)) {
            entrada("Registro " + std::to_string(n) + " com dados duplicados no arquivo, foi ignorado.");
            return false;
        }
        // Empty texts are stored as NULL, which is why the lookups compare the issuer with IS
        // rather than =.
        const auto textoOuNulo = [](const std::string& s) { return s.empty() ? Value() : Value(s); };
        auto st = db_.prepared(
            "INSERT INTO deducao (CD_CNPJ_CPF_DEC, CD_CCM_DEC, TP_NF, TP_SERIE_NF, NR_NF, TP_DED, NM_RZSOC_DED, "
            "DT_EMIS_DED, NR_DOC_DED, VL_DOC_DED, CD_CNPJ_CPF_DED, SG_ESTADO_DED, NM_MUNI_DED, VL_DED) VALUES (?, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        int i = 1;
        // Values are bound in the order of the column list above.
        for (const Value& v : {Value(dec.identificador), Value(dec.ccm), Value(d.tipoNf), Value(d.serie),
                               Value(*d.numeroNf), Value(d.tipo), Value(d.nome), Value(*d.data), Value(*d.documento),
                               Value(d.valorDocumento->toDouble()), textoOuNulo(d.emissor), textoOuNulo(d.estado),
                               textoOuNulo(d.municipio), Value(d.valor->toDouble())})
            st->bind(i++, v);
        st->step();
        // The invoice's total of deductions, in exact ten-thousandths.
        auto total = db_.prepared(
            "UPDATE nf_emitida SET VL_DED_NF = (COALESCE(dez_milesimos(VL_DED_NF), 0) + ?) / 10000.0 WHERE "
            "CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND TP_NF = ? AND TP_SERIE_NF = ? AND NR_NF = ? "
            "RETURNING dez_milesimos(VL_NF) < dez_milesimos(VL_DED_NF)");
        i = 1;
        for (const Value& v : {Value(d.valor->tenThousandths()), Value(dec.identificador), Value(dec.ccm),
                               Value(d.tipoNf), Value(d.serie), Value(*d.numeroNf)})
            total->bind(i++, v);
        // Exceeding the invoice value only produces a message; the row stays inserted and the line
        // counts as loaded.
        if (total->step() && total->column(0).asInt())
            entrada("Registro " + std::to_string(n) + " valor total deduções maior que o valor da Nota Fiscal Emitida.");
        // Steps the statement until it has no more rows, so it runs to its end.
        while (total->step()) {
        }
        return true;
    }

private:
    // The five key columns select the invoice; only the first row found is used.
    std::optional<NotaDeduzida> notaDeduzida(const DeclaranteDaImportacao& dec, const std::string& tipo,
                                             const std::string& serie, std::int64_t numero) {
        auto st = db_.prepared("SELECT DT_MES, DT_EMIS_NF, NM_MUNI_NF, CD_CNPJ_CPF_TOM FROM nf_emitida WHERE "
                               "CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND TP_NF = ? AND TP_SERIE_NF = ? AND NR_NF = ?");
        int i = 1;
        for (const Value& v : {Value(dec.identificador), Value(dec.ccm), Value(tipo), Value(serie), Value(numero)})
            st->bind(i++, v);
        if (!st->step()) return std::nullopt;
        return NotaDeduzida{st->column(0).asDate().value_or(Date()), st->column(1).asDate().value_or(Date()),
                            st->column(2).asString(), st->column(3).asString()};
    }

    template <class Erro>
    void confereLocal(const DeducaoDaLinha& d, bool comEstado, Erro erro) {
        // Without a state, only the five fixed municipality names are accepted. With one, the
        // state and the state–municipality pair are checked against locais_, and each empty field
        // skips its own check.
        const char* invalido = "- Município da Nota de dedução inválido.";
        if (!comEstado) {
            const std::string& m = d.municipio;
            if (m != "ÁGUA ROXA" && m != "AGUA ROXA" && m != "EXTERIOR" && m != "OUTROS MUNICÍPIOS" &&
                m != "OUTROS MUNICIPIOS")
                erro(invalido);
            return;
        }
        if (!d.estado.empty() && !locais_.estadoExiste(d.estado)) erro(invalido);
        if (!d.municipio.empty() && !locais_.localExiste(d.estado, d.municipio)) erro(invalido);
    }

    // The same document deducted under the other kind, already stored.
    template <class Erro>
    void confereGemea(const DeclaranteDaImportacao& dec, const DeducaoDaLinha& d, Erro erro) {
        // Runs only when every field it binds could be read and the type is E or M.
        if (!d.numeroNf || !d.documento || !d.valorDocumento || !d.valor || (d.tipo != "E" && d.tipo != "M")) return;
        auto st = db_.prepared("SELECT dez_milesimos(VL_DOC_DED), dez_milesimos(VL_DED) FROM deducao WHERE "
                               "CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND TP_NF = ? AND TP_SERIE_NF = ? AND NR_NF = ? "
                               "AND CD_CNPJ_CPF_DED IS ? AND NR_DOC_DED = ? AND TP_DED = ?");
        int i = 1;
        // Looks for the same document deducted under the opposite type, E against M. An empty
        // issuer binds as NULL, matched through IS.
        for (const Value& v : {Value(dec.identificador), Value(dec.ccm), Value(d.tipoNf), Value(d.serie),
                               Value(*d.numeroNf), d.emissor.empty() ? Value() : Value(d.emissor),
                               Value(*d.documento), Value(std::string(d.tipo == "E" ? "M" : "E"))})
            st->bind(i++, v);
        if (!st->step()) return;
        // Only the first matching row's values are compared.
        const Currency documentoGemeo = Currency::fromTenThousandths(st->column(0).asInt());
        const Currency deduzidoGemeo = Currency::fromTenThousandths(st->column(1).asInt());
        const std::string nd = std::to_string(*d.documento);
        while (st->step()) {
        }
        using T = EntradaDaLinha::Tipo;
        if (*d.valorDocumento != documentoGemeo)
            erro(std::string(d.tipo == "E" ? "- O valor da Nota de dedução" : "- O valor da Notas de dedução") +
                     " subempreitadas número " + nd + " e Nota de dedução materiais número " + nd +
                     " devem ser iguais.",
                 T::ErroComEspaco);
        else if (*d.valorDocumento < deduzidoGemeo + *d.valor)
            erro("- A soma das deduções da Nota de dedução subempreitadas número " + nd +
                     " e Nota de dedução materiais número " + nd + " não pode ser maior que o valor da Nota de dedução.",
                 T::ErroComEspaco);
    }

    // Same key as confereGemea but with this line's own type; any matching row counts, and the
    // rest are stepped through.
    bool jaCadastrada(const DeclaranteDaImportacao& dec, const DeducaoDaLinha& d) {
        auto st = db_.prepared("SELECT 1 FROM deducao WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND TP_NF = ? AND "
                               "TP_SERIE_NF = ? AND NR_NF = ? AND CD_CNPJ_CPF_DED IS ? AND NR_DOC_DED = ? AND TP_DED = ?");
        int i = 1;
        for (const Value& v : {Value(dec.identificador), Value(dec.ccm), Value(d.tipoNf), Value(d.serie),
                               Value(*d.numeroNf), d.emissor.empty() ? Value() : Value(d.emissor),
                               Value(*d.documento), Value(d.tipo)})
            st->bind(i++, v);
        const bool achou = st->step();
        while (achou && st->step()) {
        }
        return achou;
    }

    Database& db_;
    // Known states and municipalities, used by confereLocal for lines with a state.
    LocaisConhecidos locais_;
};

}  // namespace

// Hands out the deduction-line handler as its LinhasDoTipo interface.
std::unique_ptr<LinhasDoTipo> LinhasDeDeducoes(Database& db) { return std::make_unique<LinhasDeDeducao>(db); }

}  // namespace zim
