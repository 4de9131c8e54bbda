// The issued invoices of a declared service, with their deductions and
// complements: the record rules of the three tables restated for the whole
// month, and the invoice's aliquot, retained ISS and payment-slip flag
// corrected on the way.
#include <cmath>
#include <cstdint>

#include "declaration/analysis_work.h"
#include "domain/counterparts.h"
#include "domain/identifiers.h"
#include "domain/places.h"
#include "domain/vocabularies.h"
#include "store/database.h"

namespace zim::analise {

namespace {

// Columns read per invoice, after the row number.
enum Nf : size_t {
    // The row number is at index 0 and the other entries follow kColunasNota in order; an entry
    // added to one and not the other shifts every later index.
    nfRowid, TP_NF, TP_SERIE_NF, NR_NF, NR_SERV, IN_SIT_NF, DT_EMIS_NF, VL_NF, VL_DED_NF, PC_ISS_NF, VL_ISS_TOM,
    CD_CNPJ_CPF_TOM, SG_ESTADO_NF, NM_MUNI_NF, DC_OBS_NF, IN_GUIMU_NF, CD_CNPJ_CPF_DEC
};
const char* const kColunasNota =
    "TP_NF, TP_SERIE_NF, NR_NF, NR_SERV, IN_SIT_NF, DT_EMIS_NF, VL_NF, VL_DED_NF, PC_ISS_NF, VL_ISS_TOM, "
    "CD_CNPJ_CPF_TOM, SG_ESTADO_NF, NM_MUNI_NF, DC_OBS_NF, IN_GUIMU_NF, CD_CNPJ_CPF_DEC";

// Deductions and complements of a block of invoices, each row led by its
// invoice's row number, in the order of the deduction and complement views.
enum Ded : size_t {
    // Index 0 holds the parent invoice's rowid, which filhosDaNota compares to group the rows.
    dedNota, CD_CNPJ_CPF_DED, NR_DOC_DED, TP_DED, NM_RZSOC_DED, DT_EMIS_DED, VL_DOC_DED, NM_MUNI_DED, VL_DED,
    SG_ESTADO_DED
};
// Same layout: the invoice's rowid first, then the complement columns in the SELECT's order.
enum Compl : size_t { complNota, IN_COMPL_NF, NR_NF_FINAL, DC_COMPL_NF, TP_ISEN_NF };

// The five key values from chaveDoServico are bound first, then the rowid range. The text ends in
// "ORDER BY n.rowid, " for each query to complete with its own secondary order, so the rows come
// grouped by invoice in ascending rowid, as filhosDaNota needs.
const char* const kJuntaNota =
    " JOIN nf_emitida n ON x.CD_CNPJ_CPF_DEC = n.CD_CNPJ_CPF_DEC AND x.CD_CCM_DEC = n.CD_CCM_DEC "
    "AND x.TP_NF = n.TP_NF AND x.TP_SERIE_NF = n.TP_SERIE_NF AND x.NR_NF = n.NR_NF "
    "WHERE n.CD_CNPJ_CPF_DEC = ? AND n.CD_CCM_DEC = ? AND n.DT_MES = ? AND n.TP_DF = ? AND n.NR_SERV = ? "
    "AND n.rowid BETWEEN ? AND ? ORDER BY n.rowid, ";
const std::string kDeducoesDoBloco =
    std::string("SELECT n.rowid, x.CD_CNPJ_CPF_DED, x.NR_DOC_DED, x.TP_DED, x.NM_RZSOC_DED, x.DT_EMIS_DED, "
                "x.VL_DOC_DED, x.NM_MUNI_DED, x.VL_DED, x.SG_ESTADO_DED FROM deducao x") +
    kJuntaNota + "x.CD_CNPJ_CPF_DED, x.NR_DOC_DED, x.TP_DED";
const std::string kComplementosDoBloco =
    std::string("SELECT n.rowid, x.IN_COMPL_NF, x.NR_NF_FINAL, x.DC_COMPL_NF, x.TP_ISEN_NF FROM nf_complemento x") +
    kJuntaNota + "x.IN_COMPL_NF";

// The analysis writes back only these three fields, by the invoice's rowid.
const char* const kCorrigeNota = "UPDATE nf_emitida SET PC_ISS_NF = ?, VL_ISS_TOM = ?, IN_GUIMU_NF = ? WHERE rowid = ?";

const std::string kAbaNotas = ", verifique na aba de Dados Fiscais -> Nota Fiscal Emitidas.";
const std::string kAbaNota = ", verifique na aba de Dados Fiscais -> Nota Fiscal Emitida.";
const std::string kAbaComplemento =
    ", verifique na aba de Dados Fiscais -> Nota Fiscal Emitidas clicando no botão \"Complemento\".";
const std::string S1 = " deve ser preenchido, verifique na aba de Dados Fiscais -> Nota Fiscal Emitida, campo de deduções.";
const std::string S2 = " inválido, verifique na aba de Dados Fiscais -> Nota Fiscal Emitida, campo de deduções.";
const std::string S3 =
    " deve ser maior que zero, verifique na aba de Dados Fiscais -> Nota Fiscal Emitida, campo de deduções.";
const std::string kRetencao =
    " possui valor maior que zero. O campo \"ISS Retido Tomador\" deve ser informado APENAS nos casos de retenção "
    "previstos na legislação vigente.\rEste campo deve estar zerado quando tratar-se, conforme legislação vigente, de "
    "serviço cujo ISS deva ser pago pelo prestador do serviço ao Município de Água Roxa, seja o serviço prestado "
    "nele ou não.";

// The models whose customer and place the analysis asks for.
bool modeloComTomador(const std::string& tipo) {
    // An exact match against the 15 listed models; a type not in the table gives false.
    static const char* const kModelos[] = {"M01", "M01A", "M01F", "M01AF", "M04", "M04F", "M06", "M07",
                                           "M07F", "M08", "M09", "M10", "M11", "M21", "M21F"};
    for (const char* m : kModelos)
        if (tipo == m) return true;
    return false;
}

bool tomadorAusente(const Value& v) {
    const std::string s = txt(v);
    // Null, or the all-zero 14- or 11-digit strings, count as no taker.
    return nulo(v) || s == "00000000000000" || s == "00000000000";
}

bool serieComeca(const std::string& serie, const char* letras) {
    // Only the series' first character is compared. Example: "CD" matches "C1" and "D", but not
    // "A"; an empty series never matches.
    return !serie.empty() && std::string(letras).find(serie[0]) != std::string::npos;
}

// One invoice with its deductions and complements.
class AnaliseNota {
public:
    // `nf` is held by reference, so corrections change the block's row in place. `ded` and
    // `compl_` point into the block's vectors, with `qtdDed` and `qtdCompl` rows each.
    AnaliseNota(Trabalho& t, ServicoDeclarado& s, Linha& nf, const Linha* ded, size_t qtdDed, const Linha* compl_,
                size_t qtdCompl)
        : t_(t), s_(s), nf_(nf), ded_(ded), qtdDed_(qtdDed), compl_(compl_), qtdCompl_(qtdCompl),
          tipo_(txt(nf[TP_NF])), serie_(txt(nf[TP_SERIE_NF])), numero_(txt(nf[NR_NF])),
          situacao_(txt(nf[IN_SIT_NF])), municipio_(txt(nf[NM_MUNI_NF])) {}

    // The order matters: aliquota, valores and observacoes record corrections that guarda writes
    // last, and valores may turn a null retained ISS into 0 before localDoTomador reads it.
    void analisa() {
        identificacao();
        aliquota();
        valores();
        tomador();
        localDoTomador();
        observacoes();
        for (size_t i = 0; i < qtdDed_; ++i) deducao(ded_[i]);
        complementos();
        guarda();
    }

private:
    void erro(const std::string& texto) { t_.estado.erro(texto); }
    void aviso(const std::string& texto) { t_.estado.aviso(texto); }
    bool fora() const { return t_.foraDoMunicipio(); }
    bool exterior() const { return municipio_ == Exterior; }
    // "{type}, Série {series}, número {number}", built only for a message.
    std::string nota() const { return tipo_ + ", Série " + serie_ + ", número " + numero_; }
    bool canceladaOuExtraviada() const { return situacao_ == "C" || situacao_ == "E"; }

    // Step 1.
    void identificacao() {
        if (nulo(nf_[DT_EMIS_NF])) erro(" - Dia de emissão da Nota Fiscal Tipo " + nota() + " deve ser preenchido" + kAbaNotas);
        if (anteriorA1900(nf_[DT_EMIS_NF])) erro(" - Dia de emissão da Nota Fiscal Tipo " + nota() + " inválida" + kAbaNotas);
        if (nulo(nf_[TP_NF])) erro(" - Tipo da Nota Fiscal " + nota() + " deve ser preenchido" + kAbaNotas);
        // For a declarant outside the municipality, the type is not checked and the coupon and
        // other-model flags are not set.
        if (!fora() && !TipoNotaFiscalValido(tipo_)) erro(" - Tipo da Nota Fiscal " + nota() + " inválido" + kAbaNotas);
        if (!fora()) {
            if (tipo_ == "CF") s_.TemCupom = true;
            // Example: "M04" sets TemOutroModelo, "M01A" does not, and "CF" sets TemCupom.
            if (comeca(tipo_, "M") && !comeca(tipo_, "M01")) s_.TemOutroModelo = true;
        }
        auto semSerie = [this] { return tipo_ + ", número " + numero_; };
        if (nulo(nf_[TP_SERIE_NF])) erro(" - Série da Nota Fiscal Tipo " + semSerie() + " deve ser preenchida" + kAbaNotas);
        if (!fora() && tipo_ == "NFS" && !SerieNFSValida(serie_))
            erro(" - Série da Nota Fiscal Tipo " + semSerie() + " inválida" + kAbaNotas);
        if (num(nf_[NR_NF]) <= 0)
            erro(" - Número da Nota Fiscal Tipo " + tipo_ + ", Série " + serie_ + " deve ser maior que zero" + kAbaNotas);
        if (nulo(nf_[IN_SIT_NF]))
            erro(" - Situação da Nota Fiscal Tipo " + nota() + " deve ser preenchida" + kAbaNotas);
        else if (!situacaoPermitida())
            erro(" - Situação da Nota Fiscal Tipo " + nota() + " inválida" + kAbaNotas);
        // A cancelled or lost invoice with zero value passes; for any other invoice, zero value is
        // only a warning.
        if (!canceladaOuExtraviada() && num(nf_[VL_NF]) <= 0)
            aviso(" - O valor da Nota Fiscal Tipo " + nota() + " está zerado" + kAbaNotas);
    }

    // Mixed invoices and unknown types are not checked, except for a
    // declarant outside the municipality, whose every type allows T, I and F.
    bool situacaoPermitida() const {
        // Example: for a declarant inside the municipality, a mixed invoice with any situation
        // passes.
        if (!fora() && (tipo_ == TipoMista || !TipoNotaFiscalValido(tipo_))) return true;
        return SituacaoNFPermitida(tipo_, situacao_, t_.tpDec);
    }

    // Step 2: the aliquot of the service on the issue date.
    void aliquota() {
        auto periodo = t_.servicos.servicoValido(txt(nf_[NR_SERV]), nf_[DT_EMIS_NF]);
        // Without a valid period, the aliquot used below is 0.
        if (!periodo)
            erro(" - Dia de emissão da Nota Fiscal Tipo " + nota() + " não está válido para o Serviço " +
                 txt(nf_[NR_SERV]) + kAbaNotas);
        const double pcIss = periodo ? periodo->pcIss : 0;
        const bool semAliquota = (tipo_ == "NFS" && serieComeca(serie_, "CD")) ||
                                 (tipo_ == "NFSS" && serieComeca(serie_, "C")) || situacao_ == "C" ||
                                 situacao_ == "I" || situacao_ == "F";
        if (semAliquota) {
            corrige(PC_ISS_NF, 0.0);
            return;
        }
        // Example: stored 2 and period 5 give the warning, and the field becomes 5; a stored value
        // equal to the period is left alone.
        if (nulo(nf_[PC_ISS_NF]) || num(nf_[PC_ISS_NF]) != pcIss)
            aviso(" - O valor da alíquota da Nota Fiscal Tipo " + nota() +
                  " está desatualizado e será atualizado automaticamente após a geração completa do arquivo.");
        corrige(PC_ISS_NF, pcIss);
    }

    // Step 3.
    void valores() {
        if (valor(nf_[VL_DED_NF]) > valor(nf_[VL_NF]))
            erro(" - Valor da dedução da Nota Fiscal Tipo " + nota() +
                 " não pode ser maior que o valor da Nota Fiscal" + kAbaNota);
        // A null retained ISS becomes 0, which marks the invoice as changed.
        if (nulo(nf_[VL_ISS_TOM])) corrige(VL_ISS_TOM, 0.0);
        const Currency retido = valor(nf_[VL_ISS_TOM]);
        // Under regime "M" with a reduction above zero, any retention is an error.
        if (t_.tpRegDs == "M" && t_.pcRedIss > 0 && retido > Currency())
            erro(" - Valor do Iss Retido da Nota Fiscal Tipo " + nota() +
                 " deve ser zero. Os responsáveis tributários ficam desobrigados do pagamento e da retenção do "
                 "Imposto quanto o prestador do serviço for microempresa, assim definida pela legislação municipal "
                 "vigente, durante o período em que gozar do direito à redução do valor ISS. O pagamento do Imposto "
                 "deve ser feito pelo prestador do serviço. Verifique na aba de Dados Fiscais -> Nota Fiscal Emitida.");
        // A positive amount below one hundredth, such as 0.004, is rejected.
        if (retido > Currency() && retido < Currency::fromHundredths(1))
            erro(" - Valor do Iss Retido da Nota Fiscal Tipo " + nota() + " não aceito.");
    }

    // Step 4.
    void tomador() {
        const Value& tom = nf_[CD_CNPJ_CPF_TOM];
        const std::string tomador = txt(tom);
        const bool pedeTomador = (tipo_ == "NFS" && serieComeca(serie_, "ACD")) || modeloComTomador(tipo_);
        // A missing taker is an error for NFFS, a warning for NFS with series A, C or D and for
        // the listed models, and passes for other types. None of this applies to invoices abroad,
        // consolidated invoices, or cancelled and lost ones.
        if (!exterior() && !s_.consolidaNotas() && !canceladaOuExtraviada() && tomadorAusente(tom)) {
            if (tipo_ == "NFFS")
                erro(" - CNPJ ou CPF do tomador da Nota Fiscal Tipo " + nota() + " deve ser preenchido" + kAbaNota);
            else if (pedeTomador)
                aviso(" - CNPJ ou CPF do tomador da Nota Fiscal Tipo " + nota() + " não está preenchido.");
        }
        // The markers MesmoCnpjCpf and NaoPossui are exempt; any other invalid number only warns.
        if (tomador != MesmoCnpjCpf && tomador != NaoPossui && !tomadorAusente(tom) && !CnpjOuCpfValido(tomador))
            aviso(" - CNPJ ou CPF do tomador da Nota Fiscal Tipo " + nota() + " inválido.");
        if (!s_.consolidaNotas() && !nulo(tom) && tomador == txt(nf_[CD_CNPJ_CPF_DEC])) {
            // A taker equal to the declarant is a warning for NFS series D and for any type
            // beginning with M; otherwise it is an error.
            if ((tipo_ == "NFS" && serieComeca(serie_, "D")) || comeca(tipo_, "M"))
                aviso(" - CNPJ ou CPF do tomador da Nota Fiscal Tipo " + nota() +
                      " é igual ao CNPJ ou CPF do declarante.");
            else
                erro(" - CNPJ ou CPF do tomador da Nota Fiscal Tipo " + nota() +
                     " deve ser diferente do CNPJ ou CPF do declarante" + kAbaNota);
        }
        for (size_t i = 0; i < qtdDed_; ++i) {
            const Linha& d = ded_[i];
            // Each matching deduction not abroad gives its own error, so two such deductions give
            // two errors.
            if (!exterior() && txt(d[NM_MUNI_DED]) != Exterior && !nulo(tom) && tomador == txt(d[CD_CNPJ_CPF_DED]))
                erro(" - CNPJ ou CPF do Tomador da Nota Fiscal Tipo " + nota() +
                     " deve ser diferente do CNPJ ou CPF das Notas de dedução" + kAbaNota);
        }
    }

    // Step 5.
    void localDoTomador() {
        const bool semEstado = nulo(nf_[SG_ESTADO_NF]), semMunicipio = nulo(nf_[NM_MUNI_NF]);
        auto estadoDoTomador = [this] { return " - Estado do tomador da Nota Fiscal Tipo " + nota(); };
        auto municipioDoTomador = [this] { return " - Município do tomador da Nota Fiscal Tipo " + nota(); };
        // Whether the place is missing follows the same split as the taker: error for NFFS,
        // warning for the listed types and series, nothing for others.
        if (!s_.consolidaNotas() && !canceladaOuExtraviada()) {
            if (tipo_ == "NFFS") {
                if (t_.localComEstado && semEstado) erro(estadoDoTomador() + " deve ser preenchido" + kAbaNota);
                if (semMunicipio) erro(municipioDoTomador() + " deve ser preenchido" + kAbaNota);
            } else if ((tipo_ == "NFS" && serieComeca(serie_, "ACD")) || modeloComTomador(tipo_)) {
                if (t_.localComEstado && semEstado) aviso(estadoDoTomador() + " não está preenchido.");
                if (semMunicipio) aviso(municipioDoTomador() + " não está preenchido.");
            }
        }
        const std::string estado = txt(nf_[SG_ESTADO_NF]);
        if (!semEstado && !t_.locais.estadoExiste(estado)) erro(estadoDoTomador() + " inválido" + kAbaNota);
        if (semMunicipio) return;
        // Read after valores, so a null retained ISS already counts as 0 here.
        const bool retido = valor(nf_[VL_ISS_TOM]) > Currency();  // the taker retained some ISS
        auto municipioInvalido = [&] { erro(municipioDoTomador() + " inválido" + kAbaNota); };
        auto incompativel = [this] {
            aviso(" - O Município da Nota Fiscal Tipo " + nota() +
                  " está incompatível com a situação do documento fiscal selecionada.");
        };
        auto retencao = [this] { aviso(" - ISS Retido do tomador da Nota Fiscal Tipo " + nota() + kRetencao); };
        // Without states, the municipality is checked by its category; with states, by the state
        // and municipality pair.
        if (!t_.localComEstado) {
            if (!CategoriaDeLocal(municipio_)) municipioInvalido();
            if (ForaDoMunicipio(municipio_)) {
                // The retention warning applies only to a declarant inside the municipality whose
                // taker is elsewhere.
                if (retido && !fora()) retencao();
            } else if (situacao_ == "F") {
                incompativel();
            }
            return;
        }
        if (!t_.locais.localExiste(estado, municipio_)) municipioInvalido();
        if (municipio_ != MunicipioAguaRoxa && retido && !fora()) retencao();
        // Situation F is incompatible with the home municipality in both branches; without states,
        // the else above gives the same warning.
        if (situacao_ == "F" && municipio_ == MunicipioAguaRoxa) incompativel();
    }

    // Step 6.
    void observacoes() {
        if (tipo_ == "CF" && nulo(nf_[DC_OBS_NF]))
            erro(" - Número de redução Z da Nota Fiscal Tipo " + nota() +
                 " deve ser preenchido no campo de observações" + kAbaNota);
        if (situacao_ == "C" && nulo(nf_[DC_OBS_NF]))
            erro(" - Motivo de cancelamento da Nota Fiscal Tipo " + nota() +
                 " deve ser preenchido no campo de observações" + kAbaNota);
        const std::string guimu = txt(nf_[IN_GUIMU_NF]);
        // Any value other than S or N, null included, is corrected to "N".
        if (guimu != "S" && guimu != "N") corrige(IN_GUIMU_NF, "N");
    }

    // Step 7, for one deduction.
    void deducao(const Linha& d) {
        // Each check stands alone, so one deduction can give several errors.
        const std::string parte = txt(d[CD_CNPJ_CPF_DED]);
        auto doc = [&d] { return txt(d[NR_DOC_DED]); };
        auto daNota = [this] { return " da Nota Fiscal Tipo " + nota(); };
        auto texto = [&] { return parte + ", Número " + doc() + daNota(); };
        const bool dedExterior = txt(d[NM_MUNI_DED]) == Exterior;
        if (nulo(d[NM_RZSOC_DED]))
            erro(" - Razão Social da Nota de dedução CNPJ ou CPF " + texto() +
                 " deve ser preenchida, verifique na aba de Dados Fiscais -> Nota Fiscal Emitida, campo de deduções.");
        if (nulo(d[DT_EMIS_DED])) erro(" - Dia de emissão da Nota de dedução CNPJ ou CPF " + texto() + S1);
        if (anteriorA1900(d[DT_EMIS_DED])) erro(" - Dia de emissão da Nota de dedução CNPJ ou CPF " + texto() + S2);
        if (num(d[NR_DOC_DED]) <= 0) erro(" - Número da Nota de dedução CNPJ ou CPF " + parte + daNota() + S3);
        if (num(d[VL_DOC_DED]) <= 0) erro(" - Valor da Nota de dedução CNPJ ou CPF " + texto() + S1);
        if (t_.localComEstado && nulo(d[SG_ESTADO_DED])) erro(" - Estado da Nota de dedução CNPJ ou CPF " + texto() + S1);
        if (nulo(d[NM_MUNI_DED])) erro(" - Município da Nota de dedução CNPJ ou CPF " + texto() + S1);
        const std::string estado = txt(d[SG_ESTADO_DED]), municipio = txt(d[NM_MUNI_DED]);
        if (!nulo(d[SG_ESTADO_DED]) && !t_.locais.estadoExiste(estado))
            erro(" - Estado da Nota de dedução CNPJ ou CPF " + texto() + S2);
        if (!nulo(d[NM_MUNI_DED])) {
            if (!t_.localComEstado && !CategoriaDeLocal(municipio))
                erro(" - Municípo da Nota de dedução CNPJ ou CPF " + texto() + S2);
            if (t_.localComEstado && !t_.locais.localExiste(estado, municipio))
                erro(" - Município da Nota de dedução CNPJ ou CPF " + texto() + S2);
        }
        if (num(d[VL_DED]) <= 0) erro(" - Valor da dedução da Nota de dedução CNPJ ou CPF " + texto() + S3);
        if (num(d[VL_DED]) > num(d[VL_DOC_DED]))
            erro(" - Valor da dedução não pode ser maior que o valor da Nota de dedução CNPJ ou CPF " + texto() +
                 ", verifique na aba de Dados Fiscais -> Nota Fiscal Emitida, campo de deduções.");
        auto semParte = [&] { return " - CNPJ ou CPF da Nota de dedução Número " + doc(); };
        if (!dedExterior && nulo(d[CD_CNPJ_CPF_DED])) erro(semParte() + daNota() + S1);
        // Without a party, the remaining checks, the pairing and the date comparison are skipped.
        if (nulo(d[CD_CNPJ_CPF_DED])) return;
        if (!dedExterior) {
            // All-zero and all-one digit strings are rejected beside the check-digit test, so one
            // party can give more than one "inválido" error.
            if (parte == "00000000000000" || parte == "00000000000" || parte == "11111111111" ||
                parte == "11111111111111")
                erro(semParte() + daNota() + S2);
            if (parte.empty() || parte == " ") erro(semParte() + daNota() + S2);
            if (!CnpjOuCpfValido(parte)) erro(semParte() + daNota() + S2);
        }
        // Compared with the taker only when neither the deduction nor the invoice is abroad.
        if (!dedExterior && !exterior() && parte == txt(nf_[CD_CNPJ_CPF_TOM]))
            erro(semParte() + " não deve ser igual ao CNPJ ou CPF do tomador" + daNota() +
                 ", verifique na aba de Dados Fiscais -> Nota Fiscal Emitida, campo de deduções.");
        if (txt(d[TP_DED]) == "E" && parte == txt(nf_[CD_CNPJ_CPF_DEC]))
            erro(semParte() + " não deve ser igual ao CNPJ ou CPF do declarante" + daNota() +
                 ", verifique na aba de Dados Fiscais -> Nota Fiscal Emitida, campo de deduções.");
        par(d);
        auto emissao = d[DT_EMIS_DED].asDate(), emissaoNota = nf_[DT_EMIS_NF].asDate();
        // The dates are compared only when both can be read as dates; a later deduction date is a
        // warning.
        if (emissao && emissaoNota && *emissao > *emissaoNota)
            aviso(" - Data de emissão da Nota de dedução CNPJ ou CPF " + parte + ", Número " + doc() +
                  " está maior que a data de emissão da Nota Fiscal Tipo " + nota() +
                  ", verifique na aba de Dados Fiscais -> Nota Fiscal Emitida, campo de deduções.");
    }

    // Step 7.17: a subcontracting and a materials deduction of the same
    // party and document are one document: the same value, and deductions
    // that together fit in it. Seen from both sides.
    void par(const Linha& d) {
        // Each side of a pair runs this check, so one mismatch is reported twice, with the wording
        // of each side. Example: E and M for document 100, both worth 1000, deducting 600 and 500:
        // 1100 > 1000 gives the sum error from each side.
        const std::string tipo = txt(d[TP_DED]);
        if (tipo != "E" && tipo != "M") return;
        const std::string outro = tipo == "E" ? "M" : "E";
        const Linha* parceiro = nullptr;
        // Takes the first deduction of the other type with the same party and document.
        for (size_t i = 0; i < qtdDed_ && !parceiro; ++i)
            if (txt(ded_[i][TP_DED]) == outro && ded_[i][CD_CNPJ_CPF_DED] == d[CD_CNPJ_CPF_DED] &&
                ded_[i][NR_DOC_DED] == d[NR_DOC_DED])
                parceiro = &ded_[i];
        if (!parceiro) return;
        const std::string doc = txt(d[NR_DOC_DED]);
        const std::string par = " da Nota de dedução subempreitadas número " + doc +
                                " e Nota de dedução materiais número " + doc + " da Nota Fiscal Tipo " + nota();
        const std::string aba = ", verifique na aba de Dados Fiscais -> Nota Fiscal Emitida, campo de deduções.";
        const Currency docValor = valor(d[VL_DOC_DED]);
        if (docValor != valor((*parceiro)[VL_DOC_DED]))
            erro(" - O valor" + par + (tipo == "E" ? " devem ser iguais" : " devem ter o mesmo valor") + aba);
        else if (docValor < valor(d[VL_DED]) + valor((*parceiro)[VL_DED]))
            erro(" - A soma das deduções" + par + " não pode ser maior que o valor da Nota de dedução" + aba);
    }

    // Step 8.
    void complementos() {
        // The invoice number as an integer, against which the final numbers are compared.
        const std::int64_t numero = nf_[NR_NF].asInt();
        auto maiorQueInicial = [this] {
            erro(" - Número Final da Nota Fiscal Tipo " + nota() + " deve ser maior que o Número Inicial" +
                 kAbaComplemento);
        };
        for (size_t i = 0; i < qtdCompl_; ++i) {
            const Linha& c = compl_[i];
            const std::string tipo = txt(c[IN_COMPL_NF]);
            const Value& final = c[NR_NF_FINAL];
            // A CF complement whose final number is below the invoice's number is an error.
            if (tipo_ == "CF" && tipo == "CF" && !nulo(final) && final.asInt() < numero) maiorQueInicial();
            if (situacao_ == "E" && tipo == "E") {
                // A lost invoice needs a positive final number. Example: invoice 10 with final 8
                // is the first error, and final 0 or null is the second.
                if (!nulo(final) && final.asInt() > 0 && final.asInt() < numero) maiorQueInicial();
                if (nulo(final) || final.asInt() <= 0)
                    erro(" - Número Final da Nota Fiscal Tipo " + nota() +
                         " Situação Extraviada deve ser preenchido" + kAbaComplemento);
                if (nulo(c[DC_COMPL_NF]))
                    erro(" - Número e Página do Livro 57 da Nota Fiscal Tipo " + nota() +
                         " Situação Extrviada deve ser preenchido" + kAbaComplemento);
            }
            // A complement of type I, or with no type, counts for an exempt invoice.
            if (situacao_ == "I" && (tipo == "I" || tipo.empty())) {
                const std::string isencao = txt(c[TP_ISEN_NF]);
                if (nulo(c[TP_ISEN_NF]))
                    erro(" - Objeto da Isenção da Nota Fiscal Tipo " + nota() + " Situção Isenta deve ser preenchido" +
                         kAbaComplemento);
                else if (isencao != "HIS" && isencao != "OUTRO")
                    erro(" - Objeto da Isenção da Nota Fiscal Tipo " + nota() + " Situção Isenta inválido" +
                         kAbaComplemento);
                // Only the "HIS" exemption needs DC_COMPL_NF.
                if (isencao == "HIS" && nulo(c[DC_COMPL_NF]))
                    erro(" - Número do Alvará da Nota Fiscal Tipo " + nota() + " Situação Isenta deve ser preenchido" +
                         kAbaComplemento);
            }
        }
        // An exempt invoice with no complement rows at all gives one combined error.
        if (situacao_ == "I" && qtdCompl_ == 0)
            erro(" - Objeto da Isenção e número do Alvará da Nota Fiscal Tipo " + nota() +
                 " Situação Isenta devem ser preenchidos" + kAbaComplemento);
    }

    void corrige(size_t campo, const Value& valor) {
        const Value& atual = nf_[campo];
        // No change is recorded when the values are equal, or when the stored value is not null,
        // the new one is not text, and both read as the same number.
        if (atual == valor || (!atual.isNull() && !valor.isText() && num(atual) == num(valor))) return;
        nf_[campo] = valor;
        alterada_ = true;
    }

    // Step 9.
    void guarda() {
        // Writes once per invoice, and only when a correction was recorded, with the three fields
        // and the rowid in the order kCorrigeNota's parameters expect.
        if (alterada_)
            t_.gravaSeSemErros(kCorrigeNota, {nf_[PC_ISS_NF], nf_[VL_ISS_TOM], nf_[IN_GUIMU_NF], nf_[nfRowid]});
    }

    Trabalho& t_;
    ServicoDeclarado& s_;
    Linha& nf_;
    const Linha* ded_;
    size_t qtdDed_;
    const Linha* compl_;
    size_t qtdCompl_;
    const std::string tipo_, serie_, numero_, situacao_, municipio_;
    bool alterada_ = false;
};

// The deductions or complements of the invoices of a block, by invoice.
std::vector<Linha> doBloco(Trabalho& t, const std::string& sql, const ServicoDeclarado& s, std::int64_t de,
                           std::int64_t ate) {
    // The rows are copied whole, with every column of the query, in the query's order by invoice
    // rowid.
    std::vector<Linha> linhas;
    auto st = t.db.prepared(sql);
    const std::vector<Value> chave = t.chaveDoServico(s);
    int i = 0;
    // Parameters are 1-based: the key values take the first positions and the rowid range the last
    // two.
    for (const Value& v : chave) st->bind(++i, v);
    st->bind(++i, de);
    st->bind(++i, ate);
    const int n = st->columnCount();
    while (st->step()) {
        Linha l(static_cast<size_t>(n));
        for (int c = 0; c < n; ++c) l[size_t(c)] = st->column(c);
        linhas.push_back(std::move(l));
    }
    return linhas;
}

// The rows of `filhos` (ordered by invoice) that belong to invoice `rowid`,
// from `pos` on.
std::pair<const Linha*, size_t> filhosDaNota(const std::vector<Linha>& filhos, size_t& pos, std::int64_t rowid) {
    while (pos < filhos.size() && filhos[pos][0].asInt() < rowid) ++pos;
    // `pos` only moves forward, so invoices must be visited in ascending rowid; children of a
    // smaller rowid are skipped. Example: children 7, 7, 9 give invoice 7 two rows, invoice 8 none
    // and invoice 9 one.
    size_t inicio = pos;
    while (pos < filhos.size() && filhos[pos][0].asInt() == rowid) ++pos;
    return {filhos.data() + inicio, pos - inicio};
}

}  // namespace

// Returns the count from percorre, which analisaDocumentos compares with 0.
std::int64_t AnalisaNotasFiscais(Trabalho& t, ServicoDeclarado& s) {
    return t.percorre("nf_emitida", kColunasNota, s, [&](std::vector<Linha>& notas) {
        // The range comes from the block's first and last rows, so the two child queries read only
        // that block's deductions and complements.
        const std::int64_t de = notas.front()[nfRowid].asInt(), ate = notas.back()[nfRowid].asInt();
        const std::vector<Linha> deducoes = doBloco(t, kDeducoesDoBloco, s, de, ate);
        const std::vector<Linha> complementos = doBloco(t, kComplementosDoBloco, s, de, ate);
        size_t posDed = 0, posCompl = 0;
        for (Linha& nf : notas) {
            // The cancel is checked before each invoice; returning ends this block's walk.
            if (t.interrompida()) return;
            const std::int64_t rowid = nf[nfRowid].asInt();
            auto [ded, qtdDed] = filhosDaNota(deducoes, posDed, rowid);
            auto [compl_, qtdCompl] = filhosDaNota(complementos, posCompl, rowid);
            AnaliseNota(t, s, nf, ded, qtdDed, compl_, qtdCompl).analisa();
        }
    });
}

}  // namespace zim::analise
