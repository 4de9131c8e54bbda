/*
 * Writes one declarant's month of one row kind as fixed-width lines. `consultaDo` picks the query,
 * family code and messages for the kind. `ExportaMes` first checks that the month is open and that
 * the kind has fiscal data, then steps through the query and has `Escritor` append each row as one
 * CR LF line, field by field in the layout's order. Lines build up in a byte buffer that is handed
 * to the `ArquivoInteiro` in large pieces. `conclui` is called only after the last row, so a
 * refusal thrown mid-way never reaches it.
 */
#include "interchange/text_export.h"


#include <cmath>

#include "base/errors.h"
#include "base/whole_file.h"
#include "base/format.h"
#include "declaration/layout.h"
#include "fixed_width/cells.h"
#include "fixed_width/windows1252.h"
#include "store/database.h"

namespace zim {

namespace {

// The rows of a kind in the month, their columns named as the layout's
// fields (and the key the refusals name).
struct Consulta {
    // The TP_DF value looked for in dado_fiscal before exporting; deductions use "N" too, since
    // their query only takes deductions of issued invoices.
    const char* familia;
    // Three placeholders, bound in order to CNPJ/CPF, CCM and month; the selected columns must
    // match the layout's fields one to one, the state column included even for months without
    // state.
    const char* sql;
    const char* documento;  // how a refusal names the row
    // `conclusao` is the message when at least one line was written, `nada` when the query gave no
    // rows.
    const char* conclusao;
    const char* nada;
};

const Consulta& consultaDo(TipoDeLinha tipo) {
    // The NOT clause drops invoices with situation 'E' paired with an NFS_E or NFSS complement;
    // the LEFT JOIN otherwise keeps invoices that have no complement row, with null complement
    // columns.
    static const Consulta nota{
        "N",
        "SELECT n.CD_CNPJ_CPF_DEC, n.TP_NF, n.TP_SERIE_NF, n.NR_NF, n.NR_SERV, n.IN_SIT_NF, n.DT_EMIS_NF, n.VL_NF, "
        "n.VL_ISS_TOM, n.CD_CNPJ_CPF_TOM, n.SG_ESTADO_NF, n.NM_MUNI_NF, n.DC_OBS_NF, c.NR_NF_FINAL, c.DC_COMPL_NF, "
        "c.TP_ISEN_NF FROM nf_emitida n LEFT JOIN nf_complemento c ON c.CD_CNPJ_CPF_DEC = n.CD_CNPJ_CPF_DEC AND "
        "c.CD_CCM_DEC = n.CD_CCM_DEC AND c.TP_NF = n.TP_NF AND c.TP_SERIE_NF = n.TP_SERIE_NF AND c.NR_NF = n.NR_NF "
        "WHERE n.CD_CNPJ_CPF_DEC = ? AND n.CD_CCM_DEC = ? AND n.DT_MES = ? AND n.TP_DF = 'N' AND NOT "
        "(n.IN_SIT_NF = 'E' AND c.IN_COMPL_NF IN ('NFS_E', 'NFSS')) ORDER BY n.NR_SERV, n.TP_NF, n.TP_SERIE_NF, "
        "n.NR_NF, c.IN_COMPL_NF",
        "Nota Fiscal", "Exportação concluída com sucesso", "Não há notas fiscais a serem exportadas"};
    static const Consulta bilhete{
        "I",
        "SELECT CD_CNPJ_CPF_DEC, NR_SERV, TP_ING, DT_ING, NR_INI_ING, NR_FIM_ING, QT_ING, VL_ING, NR_GUIA_ING, "
        "DC_OBS_ING, IN_SIT_ING FROM ingresso WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ? AND "
        "TP_DF = 'I' ORDER BY NR_SERV, NR_SEQ_ING",
        "Bilhete", "Exportação concluída com sucesso.", "Não há bilhetes de diversão pública a serem exportados"};
    // Received documents have no TP_DF filter and come out in their stored sequence.
    static const Consulta documento{
        "D",
        "SELECT CD_CNPJ_CPF_DEC, TP_DOC, TP_SERIE_DOC, NR_DOC, DT_EMIS_DOC, VL_DOC, NR_SERV_DOC, VL_BASE_DOC, "
        "CD_CNPJ_CPF_PRES, SG_ESTADO_DOC, NM_MUNI_DOC, DC_OBS_DOC FROM documento_recebido WHERE CD_CNPJ_CPF_DEC = ? "
        "AND CD_CCM_DEC = ? AND DT_MES = ? ORDER BY NR_SEQ_DOC",
        "Documento", "Exportação concluída com sucesso.", "Não há documentos recebidos a serem exportados."};
    // The join to nf_emitida limits deductions to invoices of this month with TP_DF 'N', and the
    // ordering follows the invoices' order in the invoice export.
    static const Consulta deducao{
        "N",
        "SELECT d.CD_CNPJ_CPF_DEC, d.TP_NF, d.TP_SERIE_NF, d.NR_NF, d.TP_DED, d.NM_RZSOC_DED, d.DT_EMIS_DED, "
        "d.NR_DOC_DED, d.VL_DOC_DED, d.CD_CNPJ_CPF_DED, d.SG_ESTADO_DED, d.NM_MUNI_DED, d.VL_DED FROM deducao d JOIN "
        "nf_emitida n ON n.CD_CNPJ_CPF_DEC = d.CD_CNPJ_CPF_DEC AND n.CD_CCM_DEC = d.CD_CCM_DEC AND n.TP_NF = d.TP_NF "
        "AND n.TP_SERIE_NF = d.TP_SERIE_NF AND n.NR_NF = d.NR_NF WHERE n.CD_CNPJ_CPF_DEC = ? AND n.CD_CCM_DEC = ? "
        "AND n.DT_MES = ? AND n.TP_DF = 'N' ORDER BY n.NR_SERV, d.TP_NF, d.TP_SERIE_NF, d.NR_NF, d.TP_DED, "
        "d.NR_DOC_DED",
        "Dedução", "Exportação concluída com sucesso.", "Não há deduções a serem exportadas."};
    // Deducao leaves the switch to the final return, so every path returns a reference to one of
    // the four statics.
    switch (tipo) {
        case TipoDeLinha::NotaEmitida: return nota;
        case TipoDeLinha::Bilhete: return bilhete;
        case TipoDeLinha::DocumentoRecebido: return documento;
        case TipoDeLinha::Deducao: break;
    }
    return deducao;
}

// Only the all-upper and all-lower spellings count; "NÃO POSSUI" counts only when
// `aceitaNaoPossui`, which the caller sets for issued invoices alone.
bool palavraDeContraparte(const std::string& s, bool aceitaNaoPossui) {
    return s == "MESMO CNPJ/CPF" || s == "mesmo cnpj/cpf" || (aceitaNaoPossui && (s == "NÃO POSSUI" || s == "não possui"));
}

// One line from the current row of `st`, whose columns follow the layout's
// fields of the variant.
class Escritor {
public:
    // Keeps references, not copies, so the layout and query must outlive the writer.
    Escritor(const LayoutDeLinha& layout, bool comEstado, const Consulta& consulta)
        : layout_(layout), comEstado_(comEstado), consulta_(consulta) {}

    // `coluna` advances once per layout field even when a field is skipped, so each field keeps
    // reading its own column. `numero` is the 1-based line number that refusals quote.
    void linha(const Statement& st, long long numero, std::string& saida) {
        int coluna = 0;
        for (const CampoDeLinha& c : layout_.campos) {
            if (c.soComEstado && !comEstado_) {
                ++coluna;  // the state is selected for every month
                continue;
            }
            campo(c, st.column(coluna++), numero, saida);
        }
        saida += "\r\n";
    }

private:
    // For example, "Nota Fiscal da linha 3 do arquivo, campo VL_NF: o valor -1 não cabe no campo.
    // Corrija o valor e exporte de novo."
    [[noreturn]] void recusa(const CampoDeLinha& c, long long numero, const std::string& porque) const {
        throw erro(std::string(consulta_.documento) + " da linha " + std::to_string(numero) + " do arquivo, campo " +
                   c.campo + ": " + porque + " Corrija o valor e exporte de novo.");
    }

    void campo(const CampoDeLinha& c, const Value& v, long long numero, std::string& saida) {
        const size_t largura = size_t(c.largura);
        // A null column becomes empty text: zero-padded formats then write all zeros, and Texto
        // writes all spaces.
        const std::string texto = v.isNull() ? std::string() : v.asString();
        std::string bytes;
        switch (c.formato) {
            // Dates take `celula::kLarguraData` bytes from `celula::D`, whatever `c.largura` says.
            case FormatoDeLinha::Data: {
                char buffer[celula::kLarguraData];
                celula::D(buffer, texto);
                saida.append(buffer, sizeof buffer);
                return;
            }
            case FormatoDeLinha::Centavos: {
                // Null counts as zero; 12.5 becomes 1250, and in a 15-wide field
                // "000000000001250". Negative amounts and amounts with more digits than the width
                // are refused.
                const std::int64_t centavos = v.isNull() ? 0 : std::llround(v.asDouble() * 100);
                bytes = std::to_string(centavos);
                if (bytes.size() > largura || centavos < 0) recusa(c, numero, "o valor " + texto + " não cabe no campo.");
                // The retained ISS of an invoice is written left-aligned.
                if (std::string_view(c.campo) == "VL_ISS_TOM") bytes.resize(largura, ' ');
                else bytes.insert(0, largura - bytes.size(), '0');
                saida += bytes;
                return;
            }
            case FormatoDeLinha::Contraparte:
                // The fixed words are uppercased and written left-aligned with spaces; any other
                // value falls through and is zero-padded like an identifier.
                if (palavraDeContraparte(texto, layout_.tipo == TipoDeLinha::NotaEmitida)) {
                    bytes = texto == "não possui" ? "NÃO POSSUI" : texto == "mesmo cnpj/cpf" ? "MESMO CNPJ/CPF" : texto;
                    textoAEsquerda(c, bytes, numero, saida);
                    return;
                }
                [[fallthrough]];
            case FormatoDeLinha::Identificador:
            case FormatoDeLinha::Inteiro:
            case FormatoDeLinha::Codigo:
                // Zero-padded on the left, with no character conversion: "123" in width 6 becomes
                // "000123".
                if (texto.size() > largura) recusa(c, numero, "\"" + texto + "\" tem mais de " + std::to_string(largura) + " caracteres.");
                saida += std::string(largura - texto.size(), '0') + texto;
                return;
            case FormatoDeLinha::Texto:
                // The ticket's situation closes its line as stored.
                if (std::string_view(c.campo) == "IN_SIT_ING") {
                    textoSemPreencher(c, texto, numero, saida);
                    return;
                }
                textoAEsquerda(c, texto, numero, saida);
                return;
        }
    }

    // The padding counts the converted bytes actually appended: "São" is 3 bytes in Windows-1252,
    // so width 5 gives "São" and two spaces.
    void textoAEsquerda(const CampoDeLinha& c, const std::string& texto, long long numero, std::string& saida) {
        const size_t antes = saida.size();
        textoSemPreencher(c, texto, numero, saida);
        saida.append(size_t(c.largura) - (saida.size() - antes), ' ');
    }

    // Converts to Windows-1252 first; it refuses text with a character that has no Windows-1252
    // form, or whose converted bytes exceed the width.
    void textoSemPreencher(const CampoDeLinha& c, const std::string& texto, long long numero, std::string& saida) {
        const auto bytes = ParaWindows1252(texto);
        if (!bytes) recusa(c, numero, "\"" + texto + "\" tem um caractere sem forma em Windows-1252.");
        if (bytes->size() > size_t(c.largura))
            recusa(c, numero, "\"" + texto + "\" tem mais de " + std::to_string(c.largura) + " caracteres.");
        saida += *bytes;
    }

    const LayoutDeLinha& layout_;
    const bool comEstado_;
    const Consulta& consulta_;
};

}  // namespace

// The comparison is exact, so "a.Txt" becomes "a.Txt.txt"; names shorter than four characters
// always get the suffix.
std::string NomeDoArquivoExportado(const std::string& escolhido) {
    const std::string fim = escolhido.size() >= 4 ? escolhido.substr(escolhido.size() - 4) : "";
    return fim == ".txt" || fim == ".TXT" ? escolhido : escolhido + ".txt";
}

ResultadoDaExportacao ExportaMes(Database& db, TipoDeLinha tipo, const std::string& cnpjCpf, const std::string& ccm,
                                 const Date& mes, const std::string& escolhido) {
    const Consulta& consulta = consultaDo(tipo);
    // Checked before any file is opened, so a closed month leaves nothing behind.
    if (!db.scalar("SELECT COUNT(*) FROM declaracao_servico WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND "
                   "DT_MES = ?",
                   {cnpjCpf, ccm, mes})
             .asInt())
        throw erro("O mês " + mes.monthText() + " não está aberto para este declarante.");
    // With no fiscal data of the family, no file is made and the result carries an empty path.
    if (!db.scalar("SELECT COUNT(*) FROM dado_fiscal WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ? "
                   "AND TP_DF = ?",
                   {cnpjCpf, ccm, mes, std::string(consulta.familia)})
             .asInt())
        return {ResultadoDaExportacao::Situacao::SemMovimento, {}, 0, "Não houve movimento nesta incidência."};

    const std::string arquivo = NomeDoArquivoExportado(escolhido);
    ArquivoInteiro saida(arquivo);
    // `MesComEstado` decides whether the fields marked `soComEstado` are written or skipped.
    Escritor escritor(LayoutDoTipo(tipo), MesComEstado(mes), consulta);
    std::string bytes;
    long long linhas = 0;
    auto st = db.prepared(consulta.sql);
    st->bind(1, cnpjCpf);
    st->bind(2, ccm);
    st->bind(3, mes);
    while (st->step()) {
        // The counter is incremented before the line is written, so a refusal names the 1-based
        // number of the row that failed.
        escritor.linha(*st, ++linhas, bytes);
        // Once the buffer reaches 1 << 20 bytes (1 MiB), it is handed to the file, which keeps
        // memory bounded on large months.
        if (bytes.size() >= (1 << 20)) saida.escreve(bytes);
    }
    // Runs even when the query gave no rows, so an empty file is still completed and its path
    // returned with SemDocumentos.
    saida.escreve(bytes);
    saida.conclui();
    if (linhas == 0) return {ResultadoDaExportacao::Situacao::SemDocumentos, arquivo, 0, consulta.nada};
    return {ResultadoDaExportacao::Situacao::Exportado, arquivo, linhas, consulta.conclusao};
}

}  // namespace zim
