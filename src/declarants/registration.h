#pragma once
// Registration of a declarant: what each qualification demands and allows,
// and the confirmation that validates the key and stores the declarant with
// its service codes. The register tab and zim-cli both confirm through
// `ConfirmaDeclarante`.
#include <string>
#include <vector>

namespace zim {

class Tdtm;
class Prompter;

// How the register tab presents a qualification (TP_DEC).
struct RegraQualificacao {
    std::string rotuloIdentificador;  // "CNPJ" or "CPF"
    int digitosIdentificador = 14;
    std::string mascaraIdentificador;
    bool ccmHabilitado = true;
    bool ccmObrigatorio = true;
    std::string rotuloNome;           // "Razão Social" or "Nome"
    bool nomeFantasiaHabilitado = true;
    // Qualifications established in the municipality get its name and state,
    // locked; those established elsewhere type them.
    enum class Local { FixoNoMunicipio, Livre, Mantido } local = Local::FixoNoMunicipio;
    bool servicosHabilitados = true;
};

// The rule of a qualification "1" to "5"; with none chosen yet the labels are
// the generic ones ("CNPJ ou CPF", "Nome ou Razão Social").
RegraQualificacao RegraDaQualificacao(const std::string& tpDec);

inline constexpr const char* MascaraCNPJ = "99.999.999/9999-99;0; ";
inline constexpr const char* MascaraCPF = "999.999.999-99;0; ";
inline constexpr const char* MascaraCCMCadastro = "9.999.999-9;0; ";
inline constexpr const char* MascaraCEP = "99.999-999;0; ";

class Cursor;

// A qualification chosen for the declarant being inserted or edited in `dec`:
// sets TP_DEC; the municipality and state of those established in the
// municipality become "ÁGUA ROXA" and "ZR", those of the qualifications
// established elsewhere are emptied, and qualification 5 keeps them.
void AplicaQualificacao(Cursor& dec, const std::string& tpDec);

// Digits laid into a mask of the register ("99.999.999/9999-99;0; "): each
// "9" takes the next digit; the other characters stay as they are.
std::string AplicaMascara(const std::string& digitos, const std::string& mascara);

// The declarant banner of the main window's tabs: the first 38 characters of
// the name, the identifier with its label and mask, and the CCM when there
// is one.
std::string TextoFaixaDeclarante(const std::string& nome, const std::string& tpDec, const std::string& cnpjCpf,
                                 const std::string& ccm);

// The municipality's web address, named at the end of the register notice.
inline constexpr const char* EnderecoPrefeitura = "www.aguaroxa.zr.gov.br";

// The entries of the register tab that are not bound to the record: the two
// key edits (without punctuation) and the list of service codes.
struct EntradasCadastro {
    std::string cnpjCpf;
    std::string ccm;
    std::vector<std::string> servicos;
};

// Where a refused confirmation leaves the focus: the object name of the edit,
// or empty.
struct ResultadoConfirmacao {
    bool confirmado = false;
    std::string foco;
};

// Confirms the declarant being inserted or edited in tblDeclarante (its bound
// fields already hold the typed values). Refusals are shown through the
// prompter and leave the record in insertion or editing with the user's
// entries; a short CCM comes back padded with zeros. On success the record is
// stored and current, and its service codes replace the stored ones.
// While editing, the key stays as stored: the qualification and the
// identifiers of a confirmed declarant cannot change.
ResultadoConfirmacao ConfirmaDeclarante(Tdtm& dtm, Prompter& prompter, EntradasCadastro& entradas);

// The service codes of the declarant current in tblDeclarante, in table order.
std::vector<std::string> ServicosDoDeclarante(Tdtm& dtm);

// A code the service dialog offers: one with a period of a kind other than
// collection ("R").
bool ServicoCadastravel(Tdtm& dtm, const std::string& codigo);

// The code kinds that make the service dialog show the notice about codes
// exempt from fiscal documents: true when any code has a period of kind "A"
// or "D".
bool TemServicoDispensado(Tdtm& dtm, const std::vector<std::string>& servicos);

}  // namespace zim
