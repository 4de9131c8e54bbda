// Public-entertainment ticket batches and documents of services taken of a
// declared service: their record rules restated for the whole month, with
// the ticket's aliquot, the retained aliquot, a default series and the
// payment-slip flags corrected on the way.
#include <optional>

#include "declaration/analysis_work.h"
#include "domain/counterparts.h"
#include "domain/identifiers.h"
#include "domain/places.h"
#include "domain/vocabularies.h"
#include "records/ingresso_rules.h"

namespace zim::analise {

namespace {

// --- tickets ---------------------------------------------------------------------

enum Ing : size_t {
    ingRowid, ING_NR_SERV, TP_ING, DT_ING, NR_INI_ING, NR_FIM_ING, QT_ING, VL_ING, PC_ISS_ING, NR_GUIA_ING, IN_SIT_ING,
    IN_GUIMU_ING
};
const char* const kColunasIngresso =
    "NR_SERV, TP_ING, DT_ING, NR_INI_ING, NR_FIM_ING, QT_ING, VL_ING, PC_ISS_ING, NR_GUIA_ING, IN_SIT_ING, IN_GUIMU_ING";
const std::string kAbaBilhetes = ", verifique a aba de Dados Fiscais -> Bilhetes de Diversão Pública.";

// Checks one ticket batch and reports each problem to t.estado. The ISS aliquot is written at once
// through gravaJa. The situation and payment-slip fixes go through gravaSeSemErros, which writes
// only while the error count is still zero, so an earlier error in this same row blocks them.
void analisaIngresso(Trabalho& t, const ServicoDeclarado& s, const Linha& ing) {
    auto erro = [&t](const std::string& texto) { t.estado.erro(texto); };
    const std::string inicial = txt(ing[NR_INI_ING]);
    // A missing final number shows as "0" in the messages, so they still read "final 0" instead of
    // an empty gap.
    const std::string final = nulo(ing[NR_FIM_ING]) ? "0" : txt(ing[NR_FIM_ING]);
    auto bilhete = [&] { return " do Bilhete de número inícial " + inicial + " e final " + final; };
    if (nulo(ing[DT_ING])) erro(" - Dia de emissão" + bilhete() + " deve ser prenchido" + kAbaBilhetes);
    if (anteriorA1900(ing[DT_ING])) erro(" - Dia de emissão" + bilhete() + " inválido" + kAbaBilhetes);
    const std::string servico = txt(ing[ING_NR_SERV]);
    // periodo is empty when the service code is not valid on the issue date, which includes a
    // missing date. The aliquot below is then chosen without a service rate.
    auto periodo = t.servicos.servicoValido(servico, ing[DT_ING]);
    if (!periodo) erro(" - Dia de emissão" + bilhete() + " não está válido para o Serviço " + servico + kAbaBilhetes);

    // The aliquot is stored at once, whatever the month's errors: it is what
    // the ticket's ISS is computed from, not a correction of typed data.
    std::optional<double> doRegime;
    if (s.temRegime) doRegime = num(s.pcIsenIss);
    std::optional<double> doServico;
    if (periodo) doServico = periodo->pcIss;
    const double aliquota = AliquotaIngressoConsumido(txt(ing[IN_SIT_ING]), doRegime, doServico);
    // Written when the stored aliquot is null or differs from the computed one. Equal values cause
    // no write and no count in the commit batch.
    if (nulo(ing[PC_ISS_ING]) || num(ing[PC_ISS_ING]) != aliquota)
        t.gravaJa("UPDATE ingresso SET PC_ISS_ING = ? WHERE rowid = ?", {aliquota, ing[ingRowid]});

    if (num(ing[NR_INI_ING]) <= 0)
        erro(" - Número inicial do Bilhete de número final " + final + " deve ser maior que zero" + kAbaBilhetes);
    if (num(ing[NR_FIM_ING]) <= 0)
        erro(" - Número final do Bilhete de número inicial " + inicial + " deve ser maior que zero" + kAbaBilhetes);
    if (num(ing[NR_FIM_ING]) < num(ing[NR_INI_ING]))
        erro(" - Número final deve ser maior que o número inicial do Bilhete de número inicial " + inicial +
             kAbaBilhetes);
    const std::string situacao = txt(ing[IN_SIT_ING]);
    const std::string tipo = txt(ing[TP_ING]);
    // The authorised grid has no situation column, so a batch typed there
    // has none: a batch authorised for sale is a normal operation ("T").
    if (tipo == "H" && situacao.empty())
        t.gravaSeSemErros("UPDATE ingresso SET IN_SIT_ING = 'T' WHERE rowid = ?", {ing[ingRowid]});
    else if (situacao != "T" && situacao != "F")
        erro(" - Situação" + bilhete() + " inválida" + kAbaBilhetes);
    if (num(ing[QT_ING]) <= 0) erro(" - Quantidade" + bilhete() + " deve ser prenchida" + kAbaBilhetes);
    // The quantity may not exceed the numbering span. For example, 101 to 150 holds 150 − 101 + 1
    // = 50 tickets, so a quantity of 60 is an error. This check reads asInt, unlike the num
    // comparisons above.
    if (ing[NR_FIM_ING].asInt() - ing[NR_INI_ING].asInt() + 1 < ing[QT_ING].asInt())
        erro(" - Quantidade" + bilhete() + " não pode ser maior que o intervalo da numeração" + kAbaBilhetes);
    if (tipo == "C" && num(ing[VL_ING]) <= 0) erro(" - Preço" + bilhete() + " deve ser maior que zero" + kAbaBilhetes);
    if (tipo == "H" && num(ing[NR_GUIA_ING]) <= 0)
        erro(" - Número da Autorização" + bilhete() + " deve ser prenchido" + kAbaBilhetes);
    const std::string guimu = txt(ing[IN_GUIMU_ING]);
    // Any value other than "S" or "N", empty included, becomes 'N', but only while no error has
    // been counted.
    if (guimu != "S" && guimu != "N")
        t.gravaSeSemErros("UPDATE ingresso SET IN_GUIMU_ING = 'N' WHERE rowid = ?", {ing[ingRowid]});
}

// --- documents of services taken ---------------------------------------------------

enum Doc : size_t {
    // Column indices into a row read by percorre, which prepends rowid. After docRowid they must
    // keep the order of kColunasDocumento, whose last column is the declarant's CNPJ or CPF.
    docRowid, TP_DOC, TP_SERIE_DOC, NR_DOC, DT_EMIS_DOC, VL_DOC, PC_ISS_RET, NR_SERV_DOC, VL_BASE_DOC,
    CD_CNPJ_CPF_PRES, SG_ESTADO_DOC, NM_MUNI_DOC, IN_GUIMU_DOC, DOC_CD_CNPJ_CPF_DEC
};
const char* const kColunasDocumento =
    "TP_DOC, TP_SERIE_DOC, NR_DOC, DT_EMIS_DOC, VL_DOC, PC_ISS_RET, NR_SERV_DOC, VL_BASE_DOC, CD_CNPJ_CPF_PRES, "
    "SG_ESTADO_DOC, NM_MUNI_DOC, IN_GUIMU_DOC, CD_CNPJ_CPF_DEC";
// Writes back the only three fields corrige changes here, all in one statement, taking the values
// from the corrected in-memory row.
const char* const kCorrigeDocumento =
    "UPDATE documento_recebido SET TP_SERIE_DOC = ?, PC_ISS_RET = ?, IN_GUIMU_DOC = ? WHERE rowid = ?";

const std::string kAbaDocumentos = ", verifique na aba de Dados Fiscais -> Documentos relativos a Serviços Tomados.";
// Shared message endings: R1 for missing, R2 for invalid and R3 for not above zero.
const std::string R1 = " deve ser preenchido" + kAbaDocumentos;
const std::string R2 = " inválido" + kAbaDocumentos;
const std::string R3 = " deve ser maior que zero" + kAbaDocumentos;

// Document types for which the number is not required to be positive.
bool semNumero(const std::string& tipo) {
    for (const char* t : {"R", "RPA", "EXTR", "FORA", "OUTRO", "NADA"})
        if (tipo == t) return true;
    return false;
}

// Checks one document of services taken. Corrections are first made on the in-memory row via
// corrige, and analisa then issues a single UPDATE. Nothing is written unless some field really
// changed and no error has been counted.
class AnaliseDocumento {
public:
    // The text fields are captured before any correction. Messages therefore keep the original
    // series even after an NFFS series is filled in.
    AnaliseDocumento(Trabalho& t, Linha& doc)
        : t_(t), doc_(doc), tipo_(txt(doc[TP_DOC])), serie_(txt(doc[TP_SERIE_DOC])), numero_(txt(doc[NR_DOC])),
          municipio_(txt(doc[NM_MUNI_DOC])) {}

    void analisa() {
        identificacao();
        valores();
        prestador();
        local();
        const std::string guimu = txt(doc_[IN_GUIMU_DOC]);
        if (guimu != "S" && guimu != "N") corrige(IN_GUIMU_DOC, "N");
        // Unlike the ticket aliquot, the corrected retained aliquot is not stored once any error
        // has been counted.
        if (alterado_)
            t_.gravaSeSemErros(kCorrigeDocumento,
                               {doc_[TP_SERIE_DOC], doc_[PC_ISS_RET], doc_[IN_GUIMU_DOC], doc_[docRowid]});
    }

private:
    void erro(const std::string& texto) { t_.estado.erro(texto); }
    void aviso(const std::string& texto) { t_.estado.aviso(texto); }
    // " do documento recebido Tipo {type}, série {series}, número {number}", built only for a message.
    std::string documento() const {
        return " do documento recebido Tipo " + tipo_ + ", série " + serie_ + ", número " + numero_;
    }

    // Steps 1 to 8.
    void identificacao() {
        const std::string comSerieMaiuscula =
            " do documento recebido Tipo " + tipo_ + ", Série " + serie_ + ", número " + numero_;
        if (nulo(doc_[DT_EMIS_DOC])) erro(" - Dia de emissão" + comSerieMaiuscula + R1);
        if (anteriorA1900(doc_[DT_EMIS_DOC])) erro(" - Dia de emissão" + comSerieMaiuscula + R2);
        const std::string semTipo = " - Tipo do documento recebido Série " + serie_ + ", número " + numero_;
        if (nulo(doc_[TP_DOC])) erro(semTipo + R1);
        if (!TipoDocumentoValido(tipo_)) erro(semTipo + R2);
        const std::string serie = " - Série do documento recebido Tipo " + tipo_ + ", número " + numero_;
        // The series is required for NFS, NFSS and every type starting with "M".
        if (nulo(doc_[TP_SERIE_DOC]) && (tipo_ == "NFS" || tipo_ == "NFSS" || comeca(tipo_, "M")))
            erro(serie + " deve ser preenchida" + kAbaDocumentos);
        if (tipo_ == "NFS" && !SerieNFSValida(serie_)) erro(serie + " inválida" + kAbaDocumentos);
        // An NFFS without a series is given SemSerie rather than reported.
        if (tipo_ == "NFFS" && nulo(doc_[TP_SERIE_DOC])) corrige(TP_SERIE_DOC, SemSerie);
        if (!semNumero(tipo_) && num(doc_[NR_DOC]) <= 0)
            erro(" - Número do documento recebido Tipo " + tipo_ + ", série " + serie_ + R3);
    }

    // Steps 9 to 12.
    void valores() {
        if (num(doc_[VL_DOC]) <= 0) erro(" - Valor" + documento() + R3);
        codigoDeRecolhimento();
        // With no collection code there is no base, so any nonzero base value is an error.
        if (nulo(doc_[NR_SERV_DOC]) && num(doc_[VL_BASE_DOC]) != 0)
            erro(" - Valor da base de cálculo" + documento() + " deve ser zero" + kAbaDocumentos);
        if (num(doc_[PC_ISS_RET]) > 100)
            erro(" - Alíquota do ISS retido" + documento() + " não deve ser maior que 100" + kAbaDocumentos);
    }

    // Step 10: the retained aliquot is that of the collection code on the
    // issue date.
    void codigoDeRecolhimento() {
        // With no collection code, the retained aliquot is forced to zero.
        if (nulo(doc_[NR_SERV_DOC])) {
            corrige(PC_ISS_RET, 0.0);
            return;
        }
        const std::string codigo = txt(doc_[NR_SERV_DOC]);
        double aliquota = 0;
        // If the code does not exist for the month, the error is raised and the aliquot falls back
        // to 0. A missing issue date also leaves 0, with no error here, because identificacao
        // already reported it.
        if (!t_.servicos.periodoDoDetalhe(codigo, t_.mes)) {
            erro(" - Código de recolhimento" + documento() + R2);
        } else if (!nulo(doc_[DT_EMIS_DOC])) {
            if (auto periodo = t_.servicos.servicoValido(codigo, doc_[DT_EMIS_DOC]))
                aliquota = periodo->pcIss;
            else
                erro(" - Código de recolhimento" + documento() + " não está disponível para esta data" + kAbaDocumentos);
        }
        // corrige compares numerically, so a stored 5 against a computed 5.0 marks nothing as
        // changed.
        corrige(PC_ISS_RET, aliquota);
    }

    // Steps 13 to 15.
    void prestador() {
        const Value& pres = doc_[CD_CNPJ_CPF_PRES];
        const std::string prestador = txt(pres);
        // Foreign-municipality documents and the "same CNPJ/CPF" markers skip the presence and
        // validity checks.
        if (municipio_ != Exterior && prestador != MesmoCnpjCpf && prestador != MesmoCnpjCpfMinusculas) {
            if (nulo(pres) || prestador == "00000000000000" || prestador == "00000000000")
                erro(" - CNPJ ou CPF do prestador" + documento() + R1);
            // Only a warning, so it neither counts as an error nor blocks the corrections from
            // being written.
            if (!CnpjOuCpfValido(prestador)) aviso(" - CNPJ ou CPF do prestador" + documento() + R2);
        }
        // Checked whatever the municipality: the provider may never be the declarant.
        if (!nulo(pres) && prestador == txt(doc_[DOC_CD_CNPJ_CPF_DEC]))
            erro(" - CNPJ ou CPF do prestador" + documento() +
                 " não deve ser igual ao CNPJ ou CPF do declarante" + kAbaDocumentos);
    }

    // Steps 16 to 19.
    void local() {
        const std::string estado = txt(doc_[SG_ESTADO_DOC]);
        // The state is required only when the work's localComEstado is set. Even without that
        // flag, a state that is given must still exist.
        if (t_.localComEstado && nulo(doc_[SG_ESTADO_DOC])) erro(" - Estado" + documento() + R1);
        if (nulo(doc_[NM_MUNI_DOC])) erro(" - Município" + documento() + R1);
        if (!nulo(doc_[SG_ESTADO_DOC]) && !t_.locais.estadoExiste(estado)) erro(" - Estado" + documento() + R2);
        // The remaining checks need a municipality and stop here without one, since its absence
        // was already reported.
        if (nulo(doc_[NM_MUNI_DOC])) return;
        // Without state-based places, the municipality is checked only as a category, and FORA
        // documents get a warning unless it is one of the generic values.
        if (!t_.localComEstado) {
            if (tipo_ == "FORA" && municipio_ != OutrosMunicipios && municipio_ != OutrosMunicipiosSemAcento &&
                municipio_ != Exterior)
                aviso(" - Município" + documento() + " deve ser OUTROS MUNICÍPIOS para tipo FORA.");
            if (!CategoriaDeLocal(municipio_)) erro(" - Município" + documento() + R2);
            return;
        }
        if (!t_.locais.localExiste(estado, municipio_)) erro(" - Município" + documento() + R2);
        if (tipo_ == "FORA" && municipio_ == MunicipioAguaRoxa)
            aviso(" - Município" + documento() + " deve ser diferentes de ÁGUA ROXA para tipo FORA.");
    }

    // Marks the row changed only when the value really differs. A non-null current value and a
    // non-text new value count as equal when their numbers match, so 0 and 0.0 are the same. Text
    // is compared with == only.
    void corrige(size_t campo, const Value& valor) {
        const Value& atual = doc_[campo];
        if (atual == valor || (!atual.isNull() && !valor.isText() && num(atual) == num(valor))) return;
        doc_[campo] = valor;
        alterado_ = true;
    }

    Trabalho& t_;
    Linha& doc_;
    const std::string tipo_, serie_, numero_, municipio_;
    // Set by corrige and read once, at the end of analisa.
    bool alterado_ = false;
};

}  // namespace

// Reads the service's tickets in rowid-ordered blocks through percorre and checks each one. It
// returns how many rows were read, which includes rows that were never checked after a
// cancellation.
std::int64_t AnalisaIngressos(Trabalho& t, ServicoDeclarado& s) {
    return t.percorre("ingresso", kColunasIngresso, s, [&](std::vector<Linha>& ingressos) {
        for (const Linha& ing : ingressos) {
            // Leaving the block early is enough to stop: percorre checks the same flag before it
            // reads the next block.
            if (t.interrompida()) return;
            analisaIngresso(t, s, ing);
        }
    });
}

// Same walk as for tickets, but the rows are passed mutable because AnaliseDocumento corrects them
// in place before writing.
std::int64_t AnalisaDocumentosRecebidos(Trabalho& t, ServicoDeclarado& s) {
    return t.percorre("documento_recebido", kColunasDocumento, s, [&](std::vector<Linha>& documentos) {
        for (Linha& doc : documentos) {
            if (t.interrompida()) return;
            AnaliseDocumento(t, doc).analisa();
        }
    });
}

}  // namespace zim::analise
