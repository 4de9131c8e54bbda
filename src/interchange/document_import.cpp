/*
 * Imports lines of documents for services taken, through the LinhasDoTipo interface. corta reads
 * the month from a fixed offset and picks the line layout from it, or from the line's length when
 * no month can be read. confere collects errors and warnings for the document's type, series,
 * number, values, collection code, provider and place. It also asks the user before importing into
 * a month that already has documents. carrega makes sure the month and its service row exist, then
 * inserts the document with the next sequence number and the rate of its collection code.
 */
#include <array>
#include <cmath>
#include <memory>

#include "declarants/months.h"
#include "declaration/layout.h"
#include "domain/identifiers.h"
#include "domain/places.h"
#include "domain/services.h"
#include "fixed_width/cells.h"
#include "fixed_width/windows1252.h"
#include "interchange/line_kind.h"
#include "interchange/line_layouts.h"
#include "store/database.h"

namespace zim {

namespace {

// Document types are matched exactly against this list; no case folding or trimming beyond what
// TextoDoCampo does.
constexpr std::array kTiposAceitos = {
    "CF",  "NFS", "NFFS", "NFSS", "R",   "RPA", "EXTR", "FAT", "FORA", "OUTRO", "NADA", "MISTA", "M01", "M01A",
    "M01F", "M01AF", "M02", "M04", "M04F", "M06", "M07", "M07F", "M08", "M09", "M10", "M11", "M13", "M14",
    "M15", "M16", "M17", "M18", "M20", "M21", "M21F", "M22", "M22F", "M25"};

bool em(const std::string& s, std::initializer_list<const char*> lista) {
    for (const char* x : lista)
        if (s == x) return true;
    return false;
}

// What a document line holds, the series and provider as stored.
struct DocumentoDaLinha {
    std::string tipo, serie, recolhimento, prestador, estado, municipio, observacao;
    std::optional<std::int64_t> numero;
    std::optional<Date> emissao;
    Date mes;
    bool comEstado = false;
    std::optional<Currency> valor, base;
};

DocumentoDaLinha corta(std::string_view linha) {
    DocumentoDaLinha d;
    // Prefixing "01" to the eight characters at offset 34 gives a full date for Date::fromDisplay.
    // Lines shorter than 42 characters have no month, and d.mes stays Date().
    const auto mes = linha.size() >= 42 ? Date::fromDisplay("01" + std::string(linha.substr(34, 8))) : std::nullopt;
    d.mes = mes.value_or(Date());
    d.comEstado = mes ? MesComEstado(*mes) : linha.size() == TamanhoDaLinha(kLinhaDocumentoRecebido, true);
    const auto bruto = [&](const char* c) { return CampoNaLinha(kLinhaDocumentoRecebido, linha, c, d.comEstado); };
    const auto texto = [&](const char* c) { return TextoDoCampo(kLinhaDocumentoRecebido, linha, c, d.comEstado); };
    d.tipo = texto("TP_DOC");
    d.serie = texto("TP_SERIE_DOC");
    d.recolhimento = texto("NR_SERV_DOC");
    // A code of five zeros means no collection code, which later skips the code and base checks
    // and stores NULL.
    if (d.recolhimento == "00000") d.recolhimento.clear();
    d.prestador = texto("CD_CNPJ_CPF_PRES");
    if (d.prestador == "00000000000000") d.prestador.clear();
    d.estado = d.comEstado ? texto("SG_ESTADO_DOC") : "";
    d.municipio = texto("NM_MUNI_DOC");
    d.observacao = texto("DC_OBS_DOC");
    d.numero = celula::LeInteiro(bruto("NR_DOC"));
    d.emissao = celula::LeData(bruto("DT_EMIS_DOC"));
    if (d.emissao && *d.emissao < Date(1900, 1, 1)) d.emissao.reset();
    d.valor = celula::LeCentavos(bruto("VL_DOC"));
    d.base = celula::LeCentavos(bruto("VL_BASE_DOC"));
    // An NFFS document without a series is stored with the series "-".
    if (d.tipo == "NFFS" && d.serie.empty()) d.serie = "-";
    return d;
}

bool mesmoCnpjCpf(const std::string& s) { return s == "MESMO CNPJ/CPF" || s == "mesmo cnpj/cpf"; }

// Documents of services taken: their checks, and each document written in
// its month's row of services taken.
class LinhasDeDocumento : public LinhasDoTipo {
public:
    explicit LinhasDeDocumento(Database& db) : db_(db), servicos_(db), locais_(db) {}

    std::string mensagemDeTamanho(size_t tamanho) const override {
        return "- Contém " + std::to_string(tamanho) +
               " caracteres e deverá conter  341 caracteres para incidência inferior à 04/2006, ou 343 caracteres  "
               "para incidência superiores.\r\rO arquivo selecionado não corresponde à um arquivo de Documentos "
               "Relativos à Serviços Tomados.";
    }
    bool tamanhoAceito(size_t tamanho) const override {
        return tamanho == TamanhoDaLinha(kLinhaDocumentoRecebido, false) ||
               tamanho == TamanhoDaLinha(kLinhaDocumentoRecebido, true);
    }

    std::vector<EntradaDaLinha> confere(std::string_view linha, const DeclaranteDaImportacao& dec,
                                        PerguntaDaImportacao& pergunta) override {
        std::vector<EntradaDaLinha> e;
        const auto erro = [&e](const std::string& m) { e.push_back({EntradaDaLinha::Tipo::Erro, m}); };
        const auto aviso = [&e](const std::string& m) { e.push_back({EntradaDaLinha::Tipo::Aviso, m}); };
        const auto avisoEspacado = [&e](const std::string& m) { e.push_back({EntradaDaLinha::Tipo::AvisoComEspaco, m}); };
        DocumentoDaLinha d = corta(linha);
        const bool aceito = std::any_of(kTiposAceitos.begin(), kTiposAceitos.end(), [&](const char* t) { return d.tipo == t; });
        if (!aceito) erro("- Tipo de documento inválido.");
        // NFS, NFSS and every type starting with M need a series.
        if (d.serie.empty() && (em(d.tipo, {"NFS", "NFSS"}) || (!d.tipo.empty() && d.tipo[0] == 'M')))
            erro("- Série do documento deve ser preenchida.");
        // For NFS the series must also start with A, C, D or E.
        if (d.tipo == "NFS" && (d.serie.empty() || std::string_view("ACDE").find(d.serie[0]) == std::string_view::npos))
            erro("- Série do documento inválida.");
        if (!d.numero) erro("- Número do documento inválido.");
        else if (!em(d.tipo, {"R", "RPA", "EXTR", "FORA", "OUTRO", "NADA"}) && *d.numero < 1)
            erro("- Número do Documento deve ser maior que zero.");
        if (!d.emissao) erro("- Data de emissão do documento inválida.");
        if (!d.valor) erro("- Valor do documento inválido.");
        else if (*d.valor <= Currency()) erro("- Valor do documento deve ser maior que zero.");
        // Only a non-empty code is checked: first that it exists as a collection code, then that
        // it is valid at the issue date.
        if (!d.recolhimento.empty()) {
            if (!codigoDeRecolhimento(d.recolhimento))
                erro("- Código de recolhimento do documento recebido inválido.");
            else if (d.emissao && !servicos_.servicoValido(d.recolhimento, *d.emissao))
                erro("- Código de recolhimento do documento recebido não está disponível para a data declarada.");
        }
        if (!d.base) erro("- Valor da base de cálculo do documento inválido.");
        else if (d.recolhimento.empty() && *d.base != Currency())
            erro("- Valor da base de cálculo deve ser zero para documento que não tem recolhimento!");
        // Only a warning: with a collection code, the base may differ from the document value.
        if (!d.recolhimento.empty() && d.valor && d.base && *d.valor != *d.base)
            avisoEspacado("- Valor da base de cálculo está diferente do valor do documento. Certifique-se de utilizar "
                          "deduções na base de cálculo somente nos casos previstos na legislação municipal vigente.");
        // pr aliases d.prestador, so the CPF shortening is kept for the checks below. Here a bad
        // identifier only warns, unlike in deductions.
        std::string& pr = d.prestador;
        if (d.municipio != "EXTERIOR" && !mesmoCnpjCpf(pr)) {
            if (pr == "00000000000" || pr == "11111111111" || pr == "11111111111111") {
                aviso("- CNPJ ou CPF do prestador inválido.");
            } else if (!VerificaCNPJ(pr)) {
                pr = pr.size() > 3 ? pr.substr(3) : "";
                if (!VerificaCPF(pr)) aviso("- CNPJ ou CPF do prestador inválido.");
            }
        }
        // After the shortening, a failed CNPJ of three characters or fewer becomes empty and is
        // reported as missing.
        if (d.municipio != "EXTERIOR" && pr.empty()) erro("- CNPJ ou CPF do prestador deve ser preenchido.");
        if (d.municipio != "EXTERIOR" && !pr.empty() && pr == dec.identificador)
            erro("- CNPJ ou CPF do prestador deve ser diferente do CNPJ ou CPF do declarante.");
        if (d.comEstado && d.estado.empty()) erro("- Estado do prestador deve ser preenchido.");
        if (d.municipio.empty()) erro("- Município do prestador deve ser preenchido.");
        confereLocal(d, erro, avisoEspacado);
        // Asked only when the month already has documents. Declining turns into an error on this
        // line.
        if (d.emissao && TemLinhasNoMes(db_, "documento_recebido", dec, d.mes) &&
            !pergunta.continua("Já existem Documentos relativos a Serviços Tomados cadastrados nesta incidência.\r"
                               "Caso os Documentos relativos a Serviços Tomados do arquivo de importação já estejam "
                               "cadastrados, eles ficarão duplicados no sistema.\rDeseja continuar a importação?"))
            erro("- Importação não poderá ser feita. Documentos relativos a Serviços Tomados deste mês já "
                 "cadastrados.");
        return e;
    }

    // Relies on the line having passed confere: the number, issue date and both values are
    // dereferenced without checks.
    bool carrega(std::uint64_t, std::string_view linha, const DeclaranteDaImportacao& dec,
                 const std::function<void(const std::string&)>&) override {
        DocumentoDaLinha d = corta(linha);
        // The provider as stored: a CPF written after "000" loses its zeros.
        if (!d.prestador.empty() && d.municipio != "EXTERIOR" && !mesmoCnpjCpf(d.prestador) &&
            !VerificaCNPJ(d.prestador))
            d.prestador = d.prestador.size() > 3 ? d.prestador.substr(3) : "";
        // The month row and its service row must exist before the insert. "D" and "0" match the
        // TP_DF and NR_SERV literals written below.
        GaranteMesImportado(db_, dec.identificador, dec.ccm, d.mes, false);
        GaranteServicoImportado(db_, dec.identificador, dec.ccm, d.mes, "D", "0");
        // The rate stays 0 without a code or when the code is not valid at the issue date.
        // Otherwise it is rounded to four decimals: 0.050000001 × 10000 = 500.00001, rounded to
        // 500, giving 0.05.
        double aliquota = 0;
        if (!d.recolhimento.empty())
            if (const auto p = servicos_.servicoValido(d.recolhimento, *d.emissao))
                aliquota = std::round(p->pcIss * 10000) / 10000;
        const auto textoOuNulo = [](const std::string& s) { return s.empty() ? Value() : Value(s); };
        auto st = db_.prepared(
            "INSERT INTO documento_recebido (NR_SEQ_DOC, CD_CNPJ_CPF_DEC, CD_CCM_DEC, DT_MES, TP_DF, NR_SERV, "
            "TP_SERIE_DOC, NR_DOC, TP_DOC, DT_EMIS_DOC, VL_DOC, VL_BASE_DOC, PC_ISS_RET, NR_SERV_DOC, "
            "CD_CNPJ_CPF_PRES, SG_ESTADO_DOC, NM_MUNI_DOC, DC_OBS_DOC) VALUES ("
            // the store numbers a document as the largest number plus one
            "(SELECT COALESCE(MAX(NR_SEQ_DOC), 0) + 1 FROM documento_recebido), ?, ?, ?, 'D', '0', ?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?)");
        int i = 1;
        // Values are bound in column order, starting after NR_SEQ_DOC and skipping the two literal
        // columns.
        for (const Value& v : {Value(dec.identificador), Value(dec.ccm), Value(d.mes), textoOuNulo(d.serie),
                               Value(*d.numero), Value(d.tipo), Value(*d.emissao), Value(d.valor->toDouble()),
                               Value(d.base->toDouble()), Value(aliquota), textoOuNulo(d.recolhimento),
                               textoOuNulo(d.prestador), textoOuNulo(d.estado), textoOuNulo(d.municipio),
                               textoOuNulo(d.observacao)})
            st->bind(i++, v);
        st->step();
        return true;
    }

private:
    template <class Erro, class Aviso>
    void confereLocal(const DocumentoDaLinha& d, Erro erro, Aviso aviso) {
        const char* incompativel = "- Município do prestador está incompatível com o tipo de nota fiscal.";
        if (!d.comEstado) {
            if (!em(d.municipio, {"ÁGUA ROXA", "AGUA ROXA", "EXTERIOR", "OUTROS MUNICÍPIOS", "OUTROS MUNICIPIOS"}))
                erro("- Município do prestador inválido.");
            if (!em(d.municipio, {"OUTROS MUNICÍPIOS", "OUTROS MUNICIPIOS", "EXTERIOR"}) && d.tipo == "FORA")
                aviso(incompativel);
            return;
        }
        if (!d.estado.empty() && !locais_.estadoExiste(d.estado)) erro("- Estado do prestador inválido.");
        if (!d.municipio.empty() && !locais_.localExiste(d.estado, d.municipio)) erro("- Município do prestador inválido.");
        if (d.municipio == "ÁGUA ROXA" && d.tipo == "FORA") aviso(incompativel);
    }

    // A service code of kind "R" (a collection code) other than "0".
    bool codigoDeRecolhimento(const std::string& codigo) {
        // "0" is refused before any query; other codes are looked up, and the first matching row
        // is enough.
        if (codigo == "0") return false;
        auto st = db_.prepared("SELECT 1 FROM servico_detalhe WHERE NR_SERV = ? AND TP_SERV = 'R' LIMIT 1");
        st->bind(1, codigo);
        return st->step();
    }

    Database& db_;
    PeriodosDeServico servicos_;
    LocaisConhecidos locais_;
};

}  // namespace

// Hands out the document-line handler as its LinhasDoTipo interface.
std::unique_ptr<LinhasDoTipo> LinhasDeDocumentos(Database& db) { return std::make_unique<LinhasDeDocumento>(db); }

}  // namespace zim
