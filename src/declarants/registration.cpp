/*
 * Validates and stores declarants from the register tab and the command line. RegraDaQualificacao
 * maps a qualification to labels, masks and which fields apply, and AplicaQualificacao,
 * TextoFaixaDeclarante and ConfirmaDeclarante all read that rule. ConfirmaDeclarante runs its
 * checks in order: the question on insertion, then identifier, CCM, required fields, duplicate CCM
 * and the post. Any refusal stops the sequence and returns the focus target. After a successful
 * post, gravaServicos replaces the declarant's service codes in tblServico_declarante. The
 * remaining functions read the stored codes and the servico_detalhe periods.
 */
#include "declarants/registration.h"

#include <optional>

#include "base/errors.h"
#include "base/format.h"
#include "base/prompter.h"
#include "domain/cell_entry.h"
#include "domain/identifiers.h"
#include "store/dtm.h"

namespace zim {

RegraQualificacao RegraDaQualificacao(const std::string& tpDec) {
    using L = RegraQualificacao::Local;
    // Starts from the defaults that qualification "1", and any value not matched below, keeps:
    // CNPJ of 14 digits, CCM enabled and required, location fixed in the municipality, services
    // enabled.
    RegraQualificacao r;
    r.rotuloIdentificador = "CNPJ";
    r.mascaraIdentificador = MascaraCNPJ;
    r.rotuloNome = "Razão Social";
    if (tpDec.empty()) {
        // No qualification chosen yet: the tab names the identifier generically.
        r.rotuloIdentificador = "CNPJ ou CPF";
        r.rotuloNome = "Nome ou Razão Social";
    } else if (tpDec == "2") {
        // Qualification 2 has no CCM, types its own location and declares no services.
        r.ccmHabilitado = r.ccmObrigatorio = false;
        r.local = L::Livre;
        r.servicosHabilitados = false;
    } else if (tpDec == "3" || tpDec == "4") {
        r.rotuloIdentificador = "CPF";
        r.digitosIdentificador = 11;
        r.mascaraIdentificador = MascaraCPF;
        r.rotuloNome = "Nome";
        r.nomeFantasiaHabilitado = false;
        // Qualification 4 is the CPF form of 2: it also drops the CCM, frees the location and
        // disables services.
        if (tpDec == "4") {
            r.ccmHabilitado = r.ccmObrigatorio = false;
            r.local = L::Livre;
            r.servicosHabilitados = false;
        }
    } else if (tpDec == "5") {
        // Qualification 5 keeps the CCM field but makes it optional, and leaves the location as
        // the record holds it.
        r.ccmObrigatorio = false;
        r.local = L::Mantido;
        r.servicosHabilitados = false;
    }
    return r;
}

void AplicaQualificacao(Cursor& dec, const std::string& tpDec) {
    // Only a record being inserted or edited is changed; in browse state this does nothing.
    if (!dec.inEdit()) return;
    dec.set("TP_DEC", tpDec);
    switch (RegraDaQualificacao(tpDec).local) {
    case RegraQualificacao::Local::FixoNoMunicipio:
        dec.set("NM_MUNI_DEC", "ÁGUA ROXA");
        dec.set("CD_EST_DEC", "ZR");
        break;
    case RegraQualificacao::Local::Livre:
        dec.set("NM_MUNI_DEC", Value());
        dec.set("CD_EST_DEC", Value());
        break;
    case RegraQualificacao::Local::Mantido: break;
    }
}

std::string AplicaMascara(const std::string& digitos, const std::string& mascara) {
    // Only the part before the first ';' is the layout. With no ';', find returns npos and the
    // whole mask is used.
    const std::string forma = mascara.substr(0, mascara.find(';'));
    std::string out;
    size_t i = 0;
    for (char c : forma) {
        // Example with the CPF mask and digits "12345678901": "123.456.789-01". With digits "123"
        // it gives "123.   .   -  ": missing digits become spaces, and digits beyond the last '9'
        // are dropped.
        if (c != '9') out += c;
        else if (i < digitos.size()) out += digitos[i++];
        else out += ' ';
    }
    return out;
}

std::string TextoFaixaDeclarante(const std::string& nome, const std::string& tpDec, const std::string& cnpjCpf,
                                 const std::string& ccm) {
    const RegraQualificacao r = RegraDaQualificacao(tpDec);
    std::string texto = utf8Left(nome, 38) + "   " + r.rotuloIdentificador + ": " +
                        AplicaMascara(cnpjCpf, r.mascaraIdentificador);
    // A CCM of "0" stands for no CCM (ConfirmaDeclarante stores it that way), so it is left out of
    // the banner, as an empty one is.
    if (!ccm.empty() && ccm != "0") texto += "   CCM: " + AplicaMascara(ccm, MascaraCCMCadastro);
    return texto;
}

namespace {


// A refusal: the message to show and the object name of the edit that should take the focus.
struct Recusa {
    std::string mensagem;
    std::string foco;
};

// Steps 2 to 5: the CNPJ or CPF typed.
std::optional<Recusa> verificaIdentificador(const std::string& id, const RegraQualificacao& q) {
    const std::string& rotulo = q.rotuloIdentificador;
    // An entry of only blanks counts as empty. The rejection list is checked before the check
    // digits, and the mask length chooses the algorithm: 14 means CNPJ, otherwise CPF.
    if (AparaTexto(id).empty()) return Recusa{"Campo " + rotulo + " deve ser preenchido", "mskCD_CNPJ_CPF_DEC"};
    if (IdentificadorRecusado(id)) return Recusa{rotulo + " inválido", "mskCD_CNPJ_CPF_DEC"};
    const bool valido = q.digitosIdentificador == 14 ? VerificaCNPJ(id) : VerificaCPF(id);
    if (!valido) return Recusa{rotulo + " inválido", "mskCD_CNPJ_CPF_DEC"};
    return std::nullopt;
}

// Step 6: the CCM of the qualifications that have one. A short CCM is padded
// in the entry itself.
std::optional<Recusa> verificaCCM(std::string& ccm, const RegraQualificacao& q) {
    // Qualifications without a CCM skip this step entirely, whatever was typed.
    if (!q.ccmHabilitado) return std::nullopt;
    if (AparaTexto(ccm).empty()) {
        if (q.ccmObrigatorio) return Recusa{"Campo CCM deve ser preenchido", "mskCD_CCM_DEC"};
        return std::nullopt;
    }
    // The padded value is written back through the reference, so the caller's entry holds the
    // padded CCM even when the next check refuses it.
    ccm = CompletaCCM(ccm);
    AceitacaoCCM a = AceitaCCM(ccm, PoliticaCCM::PrimeiraFalha);
    // Only the first failure is collected, so only that message is shown.
    if (!a.aceito) return Recusa{a.mensagens.front(), "mskCD_CCM_DEC"};
    return std::nullopt;
}

// Step 8: the demanded fields, read from the bound record.
std::optional<Recusa> verificaCamposExigidos(const Cursor& dec) {
    struct Exigido {
        const char* campo;
        const char* mensagem;
    };
    static const Exigido exigidos[] = {
        {"NM_RZSOC_DEC", "Campo Nome ou Razão Social deve ser preenchido"},
        {"CD_LOGR_DEC", "Campo Tipo de Logradouro (Rua, Avenida) deve ser preenchido"},
        {"NM_LOGR_DEC", "Campo Logradouro deve ser preenchido"},
        {"NR_LOGR_DEC", "Campo Número do Logradouro deve ser preenchido"},
        {"NM_BAIR_DEC", "Campo Bairro deve ser preenchido"},
        {"NM_MUNI_DEC", "Campo Município deve ser preenchido"},
        {"CD_EST_DEC", "Campo UF deve ser preenchido"},
    };
    // Fields are checked in array order and the first empty one is refused. The focus goes to the
    // edit named "edt" followed by the field name.
    for (const auto& e : exigidos)
        if (AparaTexto(dec.asString(e.campo)).empty()) return Recusa{e.mensagem, std::string("edt") + e.campo};
    // A trimmed CEP of 7 characters or fewer is refused; 8 or more passes.
    if (AparaTexto(dec.asString("CD_CEP_DEC")).size() <= 7)
        return Recusa{"Campo CEP deve ser preenchido corretamente", "edtCD_CEP_DEC"};
    return std::nullopt;
}

bool ccmJaCadastrado(Tdtm& dtm, const std::string& ccm) {
    Query& q = dtm.qryVerificaCCM;
    q.close();
    q.setParam("p_cd_ccm_dec", ccm);
    q.open();
    // The returned value is compared with the CCM as well, so a row that does not hold exactly
    // this CCM does not count. The query is closed again so each call starts from a fresh open.
    bool existe = !q.isEmpty() && q.field("cd_ccm_dec").asString() == ccm;
    q.close();
    return existe;
}

std::string avisoCadastroMobiliario() {
    const std::string q = "\"";
    return "Os dados contidos na seção " + q + "Informações Cadastrais" + q + " não alteram o " + q +
           "Cadastro de Contribuintes Mobiliários" + q +
           " (CCM).\n\r\n\rCaso você precise atualizar alguma das informações contidas na sua Ficha de Dados "
           "Cadastrais (FDC), procure a unidade de cadastro da Secretaria Municipal de Finanças.\n\r\n\rMaiores  "
           "informações  podem  ser encontradas no site da prefeitura, em " +
           q + EnderecoPrefeitura + q + ".";
}

// Step 12: the codes replace the stored ones, in one transaction so that a
// crash never leaves the declarant without the codes it had. A failing code
// is reported and the others are still written.
void gravaServicos(Tdtm& dtm, Prompter& prompter, bool edicao, const std::vector<std::string>& servicos) {
    Cursor& sd = dtm.tblServico_declarante;
    sd.open();
    Transaction tx(dtm.DBZIM);
    // In edit, every stored code is deleted by removing the first row until the table is empty; on
    // insertion there is nothing stored to delete.
    if (edicao)
        while (!sd.isEmpty()) {
            sd.first();
            sd.remove();
        }
    for (const std::string& codigo : servicos) {
        try {
            sd.append();
            sd.set("NR_SERV", codigo);
            sd.post();
        } catch (const std::exception& e) {
            // A failed post leaves the appended row pending. Cancelling it lets the next append
            // start clean, and the transaction is still committed with the codes that did succeed.
            if (sd.inEdit()) sd.cancel();
            prompter.error(std::string("Ocorreu um erro na gravação dos serviços do declarante: ") + textOfFailure(e));
        }
    }
    tx.commit();
    sd.refresh();
}

}  // namespace

ResultadoConfirmacao ConfirmaDeclarante(Tdtm& dtm, Prompter& prompter, EntradasCadastro& entradas) {
    Cursor& dec = dtm.tblDeclarante;
    // Returns the default result, not confirmed and with no focus, when nothing is being inserted
    // or edited.
    if (!dec.inEdit()) return {};
    const bool insercao = dec.state() == CursorState::Insert;
    const std::string tpDec = dec.asString("TP_DEC");
    const RegraQualificacao q = RegraDaQualificacao(tpDec);
    auto recusa = [&](const Recusa& r, bool erroBox = false) {
        if (erroBox) prompter.error(r.mensagem);
        else prompter.warning(r.mensagem);
        return ResultadoConfirmacao{false, r.foco};
    };

    // Declining the question is not a refusal: no message is shown and no focus is suggested.
    if (insercao && !prompter.question("Após confirmação dos dados, a qualificação,\n\r o " + q.rotuloIdentificador +
                                           " e o CCM não poderão ser modificados\n\rConfirma",
                                       "CONFIRMAÇÃO"))
        return {};
    // The identifier and CCM are validated only on insertion, because an edited declarant keeps
    // its stored key.
    if (insercao) {
        if (auto r = verificaIdentificador(entradas.cnpjCpf, q)) return recusa(*r);
        if (auto r = verificaCCM(entradas.ccm, q)) return recusa(*r);
    }
    if (!q.ccmHabilitado) entradas.ccm.clear();
    // When the CCM is optional and blank, "0" is placed in the record before the required-field
    // check, so a blank CCM is stored as "0".
    if (!q.ccmObrigatorio && AparaTexto(entradas.ccm).empty()) dec.set("CD_CCM_DEC", "0");
    if (auto r = verificaCamposExigidos(dec)) return recusa(*r);

    // These values are the key used to locate the record after the post: the typed ones on
    // insertion, the stored ones in edit.
    std::string cnpj = entradas.cnpjCpf, ccm = AparaTexto(entradas.ccm).empty() ? "0" : entradas.ccm;
    if (insercao) {
        // The duplicate-CCM check is skipped for "0", so any number of declarants may have no CCM.
        // The message appears in an error box.
        if (ccm != "0" && ccmJaCadastrado(dtm, ccm))
            return recusa({"Já existe um declarante com este CCM cadastrado", "mskCD_CCM_DEC"}, true);
        dec.set("CD_CNPJ_CPF_DEC", cnpj);
        dec.set("CD_CCM_DEC", ccm);
    } else {
        cnpj = dec.asString("CD_CNPJ_CPF_DEC");
        ccm = dec.asString("CD_CCM_DEC");
    }
    try {
        dec.post();
    } catch (const KeyViolation&) {
        return recusa({"Já existe um declarante com este " + q.rotuloIdentificador + " cadastrado",
                       "mskCD_CNPJ_CPF_DEC"},
                      true);
    } catch (const std::exception& e) {
        return recusa({std::string("Ocorreu um erro na gravação: ") + textOfFailure(e), {}}, true);
    }
    dec.refresh();
    // The refresh can move the cursor, so the record just stored is located again by its key to
    // make it current.
    dec.locate({"CD_CNPJ_CPF_DEC", "CD_CCM_DEC"}, {cnpj, ccm});

    // Codes are written only after the declarant has been posted. The replacement happens in edit
    // (!insercao).
    gravaServicos(dtm, prompter, !insercao, entradas.servicos);
    // The notice about the municipal register is shown only for qualifications 1 and 3.
    if (tpDec == "1" || tpDec == "3") prompter.warning(avisoCadastroMobiliario(), "ATENÇÃO");
    return {true, {}};
}

std::vector<std::string> ServicosDoDeclarante(Tdtm& dtm) {
    std::vector<std::string> out;
    Cursor& sd = dtm.tblServico_declarante;
    // A declarant that is not open, or not yet inserted, has no stored codes, so the result is
    // empty.
    if (!dtm.tblDeclarante.active() || dtm.tblDeclarante.state() == CursorState::Insert) return out;
    sd.open();
    for (sd.first(); !sd.eof(); sd.next()) out.push_back(sd.asString("NR_SERV"));
    return out;
}

bool ServicoCadastravel(Tdtm& dtm, const std::string& codigo) {
    // A NULL result means no period matched, so the code is registrable when at least one of its
    // periods has a kind other than "R".
    return !dtm.DBZIM
                .scalar("SELECT 1 FROM servico_detalhe WHERE NR_SERV = ? AND TP_SERV <> 'R' LIMIT 1", {codigo})
                .isNull();
}

bool TemServicoDispensado(Tdtm& dtm, const std::vector<std::string>& servicos) {
    // Runs one query per code and stops at the first hit. An empty list gives false.
    for (const std::string& codigo : servicos) {
        Value v = dtm.DBZIM.scalar(
            "SELECT 1 FROM servico_detalhe WHERE NR_SERV = ? AND TP_SERV IN ('A', 'D') LIMIT 1", {codigo});
        if (!v.isNull()) return true;
    }
    return false;
}

}  // namespace zim
