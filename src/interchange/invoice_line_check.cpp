/*
 * Checks one issued-invoice line for a declarant and fills a NotaDaLinha with what it read.
 * ConferenciaDeNotas::confere resets the invoice, picks the layout variant from the month of
 * incidence and reads the text fields. It then runs six check functions in a fixed order through a
 * Conferencia, which holds the line, the declarant, the invoice being filled and the gathered
 * entries. The checks both report and adjust the invoice (series, number, dates, amounts, aliquot,
 * taker, final number), and later checks read what earlier ones set, so the order matters. A final
 * lookup in nf_emitida flags an invoice that is already stored.
 */
#include "interchange/invoice_line_check.h"

#include <algorithm>
#include <array>

#include "domain/identifiers.h"
#include "fixed_width/cells.h"
#include "fixed_width/windows1252.h"
#include "interchange/line_layouts.h"
#include "declaration/layout.h"

namespace zim {

namespace {

using Tipo = EntradaDaLinha::Tipo;

// The allowed types; confereTipoSerieNumero enforces this list only for declarants inside the
// municipality.
constexpr std::array kTiposAceitos = {"CF",  "NFS", "NFFS", "NFSS", "MISTA", "M01", "M01A", "M01F",
                                      "M01AF", "M02", "M04", "M04F", "M06", "M07", "M07F", "M08",
                                      "M09", "M10", "M11", "M13", "M14", "M15", "M16", "M17",
                                      "M18", "M20", "M21", "M21F", "M22", "M22F", "M25"};
// Models whose taker must be informed; pedeTomador consults them.
constexpr std::array kModelosComTomador = {"M01", "M01A", "M01F", "M01AF", "M04", "M04F", "M06", "M07",
                                           "M07F", "M08", "M09", "M10", "M11", "M21", "M21F"};

// Both helpers compare whole strings exactly, so a prefix or a different case does not match.
template <size_t N>
bool entre(const std::string& s, const std::array<const char*, N>& lista) {
    return std::any_of(lista.begin(), lista.end(), [&](const char* x) { return s == x; });
}
bool em(const std::string& s, std::initializer_list<const char*> lista) {
    return std::any_of(lista.begin(), lista.end(), [&](const char* x) { return s == x; });
}
// Returning '\0' for an empty string makes every letter comparison fail without indexing past the
// end.
char primeira(const std::string& s) { return s.empty() ? '\0' : s[0]; }
bool primeiraEm(const std::string& s, std::string_view letras) {
    return !s.empty() && letras.find(s[0]) != std::string_view::npos;
}

constexpr const char* kRetidoMaiorQueZero =
    "- ISS Retido do tomador da Nota Fiscal possui valor maior que zero. O campo \"ISS Retido Tomador\" deve ser "
    "informado APENAS nos casos de retenção previstos na legislação vigente.\rEste campo deve estar zerado quando "
    "tratar-se, conforme legislação vigente, de serviço cujo ISS deva ser pago pelo prestador do serviço ao "
    "Município de Água Roxa, seja o serviço prestado nele ou não.";
constexpr const char* kFinalInvalido =
    "- Número da final Nota Fiscal inválido. Caso não haja número final este campo deve ser preenchido com zeros";

// The checks of one line, in order, gathering the entries.
class Conferencia {
public:
    // Only references are stored, so the line, the declarant and the invoice must outlive the
    // checks. n_ is written through by the check functions.
    Conferencia(std::string_view linha, const DeclaranteDaImportacao& d, NotaDaLinha& n) : linha_(linha), d_(d), n_(n) {}

    // Both readers depend on n_.comEstado, so it must be set before any field is read; otherwise
    // every field after the state field shifts by two characters.
    std::string texto(const char* campo) const { return TextoDoCampo(kLinhaNotaEmitida, linha_, campo, n_.comEstado); }
    std::string_view bruto(const char* campo) const {
        return CampoNaLinha(kLinhaNotaEmitida, linha_, campo, n_.comEstado);
    }
    void erro(const std::string& m) { entradas.push_back({Tipo::Erro, m}); }
    void aviso(const std::string& m) { entradas.push_back({Tipo::Aviso, m}); }

    bool fora() const { return d_.foraDoMunicipio; }
    // NFFS, an NFS of series A, C or D, or a model that names its taker.
    bool pedeTomador() const {
        return n_.tipo == "NFFS" || (n_.tipo == "NFS" && primeiraEm(n_.serie, "ACD")) ||
               entre(n_.tipo, kModelosComTomador);
    }

    std::string_view linha_;
    const DeclaranteDaImportacao& d_;
    NotaDaLinha& n_;
    std::vector<EntradaDaLinha> entradas;
};

// Outside the municipality the type list and the NFS series letters are not enforced.
void confereTipoSerieNumero(Conferencia& c) {
    NotaDaLinha& n = c.n_;
    if (n.tipo.empty()) c.erro("- Tipo da Nota Fiscal deve ser preenchido.");
    if (!entre(n.tipo, kTiposAceitos) && !c.fora()) c.erro("- Tipo da Nota Fiscal inválido.");
    if (!c.fora() && n.tipo == "NFS" && !primeiraEm(n.serie, "ACDE")) c.erro("- Série da Nota Fiscal inválida.");
    // An NFFS without a series inside the municipality gets "-", so the empty-series error below
    // does not fire and "-" is what is stored.
    if (!c.fora() && n.tipo == "NFFS" && n.serie.empty()) n.serie = "-";
    if (n.serie.empty()) c.erro("- Série da Nota Fiscal deve ser preenchida.");
    // An unreadable number leaves numero empty, and the later checks that need it, including the
    // duplicate lookup, are then skipped.
    n.numero = celula::LeInteiro(c.bruto("NR_NF"));
    if (!n.numero) c.erro("- Número da Nota Fiscal inválido.");
    else if (*n.numero < 1) c.erro("- Número da Nota Fiscal deve ser maior que zero.");
}

void confereSituacao(Conferencia& c) {
    const NotaDaLinha& n = c.n_;
    const std::string& sit = n.situacao;
    const char* invalida = "- Situação da Nota Fiscal inválida.";
    if (sit.empty()) c.erro(invalida);
    if (!c.fora() && n.tipo == "CF" && sit != "T") c.erro("- Situação do Cupom Fiscal inválida.");
    if (!c.fora() && em(n.tipo, {"NFS", "NFSS"}) && !em(sit, {"T", "F", "C", "E"})) c.erro(invalida);
    if (!c.fora() && (n.tipo == "NFFS" || primeira(n.tipo) == 'M') && !em(sit, {"T", "I", "F", "C", "E"}))
        c.erro(invalida);
    if (c.fora() && !em(sit, {"T", "I", "F"})) c.erro(invalida);
}

void confereDataEValores(Conferencia& c, PeriodosDeServico& servicos) {
    NotaDaLinha& n = c.n_;
    n.emissao = celula::LeData(c.bruto("DT_EMIS_NF"));
    // A date before 1 January 1900 is treated as unreadable and raises the same error.
    if (n.emissao && *n.emissao < Date(1900, 1, 1)) n.emissao.reset();
    if (!n.emissao) c.erro("- Data de emissão da Nota Fiscal inválida.");
    n.valor = celula::LeCentavos(c.bruto("VL_NF"));
    if (!n.valor) c.erro("- Valor da Nota Fiscal inválido.");
    else if (!em(n.situacao, {"C", "E"}) && *n.valor <= Currency()) c.aviso("- Valor da Nota Fiscal está zerado.");
    n.retido = celula::LeCentavos(c.bruto("VL_ISS_TOM"));
    if (!n.retido) c.erro("- Valor do imposto retido pelo tomador inválido.");

    // The service period is looked up only when the emission date was read. So an unreadable date
    // raises just the date error, not a second error about the service.
    const auto periodo = n.emissao ? servicos.servicoValido(n.servico, *n.emissao) : std::nullopt;
    if (n.emissao && !periodo) c.erro("- Serviço não está válido para o dia de emissão da Nota Fiscal");
    const bool semAliquota = (n.tipo == "NFS" && primeiraEm(n.serie, "CD")) ||
                             (n.tipo == "NFSS" && primeira(n.serie) == 'C') || em(n.situacao, {"C", "I", "F"});
    n.aliquota = semAliquota || !periodo ? 0 : periodo->pcIss;
    if (n.valor && n.retido) {
        // R > V × A / 100, exactly: ten-thousandths against hundredths of a point.
        const __int128 devido = __int128(n.valor->tenThousandths()) *
                                Currency::hundredthsOf(n.aliquota, Rounding::HalfAwayFromZero).hundredths(
                                    Rounding::HalfAwayFromZero);
        if (__int128(n.retido->tenThousandths()) * 10000 > devido)
            c.aviso("- Valor do imposto retido é maior que o valor do imposto devido");
    }
}

// The taker's identifier (19 to 21): as stored afterwards.
void confereTomador(Conferencia& c) {
    NotaDaLinha& n = c.n_;
    std::string& tom = n.tomador;
    const char* invalido = "- CNPJ ou CPF do tomador da Nota Fiscal inválido.";
    // An all-zero taker is cleared, so it counts as not informed and is stored as NULL.
    if (tom == "00000000000000") {
        tom.clear();
    } else if (n.municipio == "EXTERIOR" || tom == "MESMO CNPJ/CPF" || tom == "NÃO POSSUI") {
        if (tom == "NÃO POSSUI")
            c.aviso("- Preencher \"NÃO POSSUI\" apenas nos casos em que o tomador do serviço não estiver inscrito "
                    "no CNPJ e nem no CPF.\"");
    } else if (tom == "00000000000" || tom == "11111111111" || tom == "11111111111111") {
        c.aviso(invalido);
    } else if (!VerificaCNPJ(tom) && !tom.empty()) {
        tom = tom.size() > 3 ? tom.substr(3) : tom;
        if (!VerificaCPF(tom)) c.aviso(invalido);
    }
    // A missing taker is only a warning. It is not asked for abroad, for cancelled or lost
    // invoices, or for types that do not name their taker.
    if (n.municipio != "EXTERIOR" && tom.empty() && !em(n.situacao, {"C", "E"}) && c.pedeTomador())
        c.aviso("- CNPJ ou CPF do tomador da Nota Fiscal não está preenchido.");
    if (!tom.empty() && tom == c.d_.identificador) {
        const std::string m = "- CNPJ ou CPF do tomador da Nota Fiscal está igual ao CNPJ ou CPF do declarante.";
        // A taker equal to the declarant is a warning for NFS of series D and for the M models,
        // and an error for every other type.
        if ((n.tipo == "NFS" && primeira(n.serie) == 'D') || primeira(n.tipo) == 'M') c.aviso(m);
        else c.erro(m);
    }
}

void confereLocal(Conferencia& c, LocaisConhecidos& locais) {
    const NotaDaLinha& n = c.n_;
    if (!em(n.situacao, {"C", "E"}) && c.pedeTomador()) {
        if (n.comEstado && n.estado.empty()) c.aviso("- Estado do tomador da Nota Fiscal não está preenchido.");
        if (n.municipio.empty()) c.aviso("- Município do tomador da Nota Fiscal não está preenchido.");
    }
    // A retention counts here only when it was read, is above zero, and the declarant is inside
    // the municipality.
    const bool retido = n.retido && *n.retido > Currency() && !c.fora();
    // Without the state field, the municipality must be blank, one of the category words, or ÁGUA
    // ROXA with or without the accent. The checks against known places apply only in the variant
    // with states.
    if (!n.comEstado) {
        const bool categoria = em(n.municipio, {"OUTROS MUNICÍPIOS", "OUTROS MUNICIPIOS", "EXTERIOR"});
        if (!n.municipio.empty() && !categoria && !em(n.municipio, {"ÁGUA ROXA", "AGUA ROXA"}))
            c.erro("- Município da Nota Fiscal inválido.");
        if (categoria && retido) c.aviso(kRetidoMaiorQueZero);
        if (!categoria && n.situacao == "F")
            c.aviso("- O Município selecionado está incompatível com a situação do documento fiscal.");
        return;
    }
    if (!n.estado.empty() && !locais.estadoExiste(n.estado)) c.erro("- Estado da Nota Fiscal inválido.");
    if (!n.municipio.empty() && !locais.localExiste(n.estado, n.municipio))
        c.erro("- Município da Nota Fiscal inválido.");
    // In the variant with states, the comparison uses the accented spelling only. Any other
    // municipality with a retention draws the warning, and situation F with ÁGUA ROXA is flagged
    // as incompatible.
    if (n.municipio != "ÁGUA ROXA" && retido) c.aviso(kRetidoMaiorQueZero);
    if (n.situacao == "F" && n.municipio == "ÁGUA ROXA")
        c.aviso("- O Município selecionado está incompatível com a situação do documento fiscal.");
}

void confereComplementos(Conferencia& c) {
    NotaDaLinha& n = c.n_;
    if (n.tipo == "CF" && n.observacao.empty())
        c.erro("- Número de redução Z da Nota Fiscal deve ser preenchido como Observações.");
    if (n.situacao == "C" && n.observacao.empty())
        c.erro("- Motivo do cancelamento da Nota Fiscal deve ser preenchido como Observações.");

    n.numeroFinal = celula::LeInteiro(c.bruto("NR_NF_FINAL"));
    // A CF needs a final number above zero. Other types check it below only when they are lost or
    // use an interval.
    if (n.tipo == "CF" && (!n.numeroFinal || *n.numeroFinal <= 0)) c.erro(kFinalInvalido);
    const bool intervalo = n.tipo == "NFSS" || (n.tipo == "NFS" && primeira(n.serie) == 'E');
    // A lost NFS of series exactly "E", or a lost NFSS, only gets a whole entry asking for manual
    // complements. Such invoices skip the interval check below, which otherwise applies to every
    // NFSS and to NFS whose series starts with E.
    const bool manual = n.situacao == "E" && ((n.tipo == "NFS" && n.serie == "E") || n.tipo == "NFSS");
    if (manual) c.entradas.push_back({Tipo::EntradaInteira, "Atenção: Insira manualmente os complementos desta nota fiscal."});
    if (n.situacao == "E") {
        if (!n.numeroFinal) c.erro(kFinalInvalido);
        if (n.complemento.empty())
            c.erro("- Número e Página do Livro 57 da Nota Fiscal Extraviada deve ser preenchido.");
        else if (n.numeroFinal && n.numero && *n.numeroFinal <= 0 && *n.numeroFinal < *n.numero)
            c.erro("- Número final da Nota Fiscal Extraviada deve ser maior que o número inicial.");
    }
    if (!manual && intervalo) {
        if (!n.numeroFinal) c.erro(kFinalInvalido);
        else if (n.numero && *n.numeroFinal > 0 && *n.numeroFinal < *n.numero)
            c.erro("- Número final da Nota Fiscal deve ser maior que o número inicial.");
    }
    // An exempt invoice needs HIS or OUTRO as its exemption object, and HIS also needs the permit
    // number in the complement field.
    if (n.situacao == "I") {
        if (n.objetoIsencao.empty()) c.erro("- Objeto de Isenção da Nota Fiscal Isenta deve ser preenchido.");
        else if (!em(n.objetoIsencao, {"HIS", "OUTRO"})) c.erro("- Objeto de Isenção da Nota Fiscal Isenta inválido.");
        if (n.objetoIsencao == "HIS" && n.complemento.empty())
            c.erro("- Número do Alvará da Nota Fiscal Isenta deve ser preenchido.");
    }
}

}  // namespace

std::optional<Date> MesDaLinhaDeNota(std::string_view linha) {
    // Characters 41 to 48 fall inside DT_EMIS_NF, which occupies positions 39 to 48. For
    // "15/03/2007" they are "/03/2007", and the "01" prefix makes "01/03/2007". Lines shorter than
    // 48 characters have no month.
    if (linha.size() < 48) return std::nullopt;
    return Date::fromDisplay("01" + std::string(linha.substr(40, 8)));
}

ConferenciaDeNotas::ConferenciaDeNotas(Database& db) : db_(db), servicos_(db), locais_(db) {}

std::vector<EntradaDaLinha> ConferenciaDeNotas::confere(std::string_view linha, const DeclaranteDaImportacao& d,
                                                        NotaDaLinha& n) {
    // The invoice is reset so nothing from a previous line survives into this one.
    n = NotaDaLinha{};
    const auto mes = MesDaLinhaDeNota(linha);
    n.mes = mes.value_or(Date());
    // A line whose date is no date is cut by its length.
    n.comEstado = mes ? MesComEstado(*mes) : linha.size() == TamanhoDaLinha(kLinhaNotaEmitida, true);
    Conferencia c(linha, d, n);
    n.tipo = c.texto("TP_NF");
    n.serie = c.texto("TP_SERIE_NF");
    n.servico = c.texto("NR_SERV");
    n.situacao = c.texto("IN_SIT_NF");
    n.tomador = c.texto("CD_CNPJ_CPF_TOM");
    n.estado = n.comEstado ? c.texto("SG_ESTADO_NF") : "";
    n.municipio = c.texto("NM_MUNI_NF");
    n.observacao = c.texto("DC_OBS_NF");
    n.complemento = c.texto("DC_COMPL_NF");
    n.objetoIsencao = c.texto("TP_ISEN_NF");

    confereTipoSerieNumero(c);
    confereSituacao(c);
    confereDataEValores(c, servicos_);
    confereTomador(c);
    confereLocal(c, locais_);
    confereComplementos(c);
    // The lookup uses the series after the "-" replacement, with the same key that the loading
    // pass uses. A hit adds a whole error that stops the import.
    if (n.numero) {
        auto st = db_.prepared("SELECT 1 FROM nf_emitida WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND TP_NF = ? "
                               "AND TP_SERIE_NF = ? AND NR_NF = ? LIMIT 1");
        st->bind(1, d.identificador);
        st->bind(2, d.ccm);
        st->bind(3, n.tipo);
        st->bind(4, n.serie);
        st->bind(5, std::int64_t(*n.numero));
        if (st->step())
            c.entradas.push_back({Tipo::ErroInteiro, "- Importação não poderá ser feita. Nota Fiscal já cadastrada."});
    }
    return std::move(c.entradas);
}

}  // namespace zim
