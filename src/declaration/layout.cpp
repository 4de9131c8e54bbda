#include "declaration/layout.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/currency.h"
#include "base/errors.h"
#include "base/globals.h"
#include "fixed_width/cells.h"
#include "fixed_width/windows1252.h"

namespace zim {

namespace {

// Digits of an integer, as the T and Z encodings write a number.
std::string_view digitos(std::int64_t n, char (&buffer)[24]) {
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, n);
    return std::string_view(buffer, size_t(r.ptr - buffer));
}

std::string_view aparado(std::string_view t) {
    const auto ini = t.find_first_not_of(' ');
    if (ini == std::string_view::npos) return {};
    return t.substr(ini, t.find_last_not_of(' ') - ini + 1);
}

[[noreturn]] void recusaTexto(const char* tipo, const char* campo, std::string_view texto, size_t erroEm) {
    throw erro("O campo " + std::string(campo) + " do registro " + tipo + " contém o caractere \"" +
               CaractereEm(texto, erroEm) +
               "\", que não existe no código de página Windows-1252 do arquivo de declaração:\r\"" +
               std::string(texto) + "\"\rCorrija o texto e gere o arquivo novamente.");
}

// Appends the Windows-1252 form of a field's text, or refuses it naming the
// field, the record and the character.
void acrescentaTextoCp1252(const char* tipo, const char* campo, std::string_view texto, std::string& saida) {
    size_t erroEm = 0;
    if (!AcrescentaWindows1252(texto, saida, erroEm)) recusaTexto(tipo, campo, texto, erroEm);
}

// One line being formatted at the end of `saida`, field after field, in
// room asked for once. Texts come already in Windows-1252; numbers and dates
// as stored.
class Linha {
public:
    // `maximo`: the most bytes the line can take, its record type included.
    Linha(const char* tipo, Pacote& saida, size_t maximo) : saida_(saida), p_(saida.livre(maximo)) {
        std::memcpy(p_, tipo, 4);
        p_ += 4;
    }
    // The line now counts in `saida`.
    void conclui() { saida_.ocupa(p_); }

    void fixo(std::string_view bytes) {
        std::memcpy(p_, bytes.data(), bytes.size());
        p_ += bytes.size();
    }
    // Left-aligned, padded with blanks, cut to the width; null is blanks.
    void T(const CampoLido& valor, int largura) {
        char buffer[24];
        p_ = celula::T(p_, textoDe(valor, buffer), size_t(largura));
    }
    // Left-padded with "0", cut to the width; null is zeros.
    void Z(const CampoLido& valor, int largura) {
        char buffer[24];
        p_ = celula::Z(p_, textoDe(valor, buffer), size_t(largura));
    }
    // An amount or percentage in hundredths, then as Z; null is 0. The stored
    // value comes to its whole hundredths in one rounding, halves away from
    // zero: 1,234951 is 123 centavos.
    void V(const CampoLido& valor, int largura) {
        Currency centesimos;
        switch (valor.type) {
            case CampoLido::Type::Null: break;
            case CampoLido::Type::Integer: centesimos = Currency::fromHundredths(valor.integer * 100); break;
            case CampoLido::Type::Real: centesimos = Currency::hundredthsOf(valor.real, Rounding::HalfAwayFromZero); break;
            case CampoLido::Type::Text:
                centesimos =
                    Currency::hundredthsOf(Value(std::string(valor.text)).asDouble(), Rounding::HalfAwayFromZero);
                break;
        }
        p_ = celula::V(p_, centesimos, size_t(largura));
    }
    // "dd/mm/yyyy" of a stored date; anything else is 10 blanks.
    void D(const CampoLido& valor) {
        p_ = valor.type == CampoLido::Type::Text ? celula::D(p_, valor.text) : celula::T(p_, {}, celula::kLarguraData);
    }

private:
    // The text a T or Z field is written from: text as stored, an integer's
    // digits (a real stored in an integer field is cut to its integer part).
    static std::string_view textoDe(const CampoLido& valor, char (&buffer)[24]) {
        switch (valor.type) {
            case CampoLido::Type::Null: return {};
            case CampoLido::Type::Integer: return digitos(valor.integer, buffer);
            case CampoLido::Type::Real: return digitos(std::int64_t(valor.real), buffer);
            case CampoLido::Type::Text: break;
        }
        return valor.text;
    }
    Pacote& saida_;
    char* p_;
};

// A packed record: its number (0 for a line already built, then the line's
// length and bytes) and whether places carry a state, then each field as a
// mark and its value. Texts of T and Z fields are packed in Windows-1252;
// the rest as stored.
enum Marca : char { kNulo, kInteiro, kReal, kTexto };

template <class T>
T tira(std::string_view pacote, size_t& pos) {
    T valor;
    std::memcpy(&valor, pacote.data() + pos, sizeof valor);
    pos += sizeof valor;
    return valor;
}

CampoLido desempacota(std::string_view pacote, size_t& pos) {
    CampoLido v;
    switch (pacote[pos++]) {
        case kInteiro:
            v.type = CampoLido::Type::Integer;
            v.integer = tira<std::int64_t>(pacote, pos);
            break;
        case kReal:
            v.type = CampoLido::Type::Real;
            v.real = tira<double>(pacote, pos);
            break;
        case kTexto: {
            const auto n = tira<std::uint32_t>(pacote, pos);
            v.type = CampoLido::Type::Text;
            v.text = pacote.substr(pos, n);
            pos += n;
            break;
        }
        default: break;
    }
    return v;
}

// The counterpart markers, as packed (Windows-1252).
bool marcador(Codigo codigo, const CampoLido& v) {
    if (v.type != CampoLido::Type::Text) return false;
    const std::string_view t = aparado(v.text);
    if (codigo == Codigo::Tomador) return t == "MESMO CNPJ/CPF" || t == "N\xC3O POSSUI";
    return t == "MESMO CNPJ/CPF" || t == "mesmo cnpj/cpf";
}

}  // namespace

namespace {

using enum Codigo;

const CampoLayout k0001[] = {
    {Z, "CD_CNPJ_CPF_DEC", 14}, {T, "TP_DEC", 1},         {T, "CD_CCM_DEC", 8},   {T, "NM_RZSOC_DEC", 100},
    {T, "NM_FANT_DEC", 50},     {T, "CD_LOGR_DEC", 20},   {T, "NM_LOGR_DEC", 100}, {Z, "NR_LOGR_DEC", 8},
    {T, "DC_CLOGR_DEC", 20},    {T, "NM_BAIR_DEC", 50},   {T, "NM_MUNI_DEC", 50}, {T, "CD_EST_DEC", 2},
    {T, "CD_CEP_DEC", 8},       {T, "CD_TEL_DEC", 20},    {T, "CD_FAX_DEC", 20},  {T, "DC_EMAIL_DEC", 100},
};

const CampoLayout k0002[] = {
    {Z, "CD_CNPJ_CPF_DEC", 14}, {D, "DT_MES", 10},         {T, "TP_REG_DS", 1},      {V, "PC_RED_ISS", 5},
    {Z, "CD_CPF_RESP", 11},     {T, "CD_RG_RESP", 14},     {T, "NM_RESP", 100},      {T, "DC_RESP", 20},
    {T, "CD_TEL_RESP", 20},     {T, "DC_EMAIL_RESP", 100}, {Z, "CD_CPF_RESP_ANT", 11}, {T, "CD_RG_RESP_ANT", 14},
};

const CampoLayout k0003[] = {
    {Z, "CD_CNPJ_CPF_DEC", 14}, {D, "DT_MES", 10},       {T, "TP_DF", 1},       {T, "NR_SERV", 5},
    {T, "IN_MOV_DF", 1},        {T, "IN_REG_ESTIM", 1}, {T, "IN_DISP_DOC", 1},
};

const CampoLayout k0004[] = {
    {Z, "CD_CNPJ_CPF_DEC", 14}, {T, "TP_NF", 5},        {T, "TP_SERIE_NF", 5},      {Z, "NR_NF", 8},
    {D, "DT_MES", 10},          {T, "TP_DF", 1},        {T, "NR_SERV", 5},          {T, "IN_SIT_NF", 1},
    {D, "DT_EMIS_NF", 10},      {V, "VL_NF", 15},       {V, "VL_DED_NF", 15},       {V, "PC_ISS_NF", 5},
    {V, "VL_ISS_TOM", 15},      {Tomador, "CD_CNPJ_CPF_TOM", 14}, {Estado, "SG_ESTADO_NF", 2},
    {T, "NM_MUNI_NF", 50},      {T, "DC_OBS_NF", 200},  {T, "IN_GUIMU_NF", 1},
};

const CampoLayout k0005[] = {
    {Z, "CD_CNPJ_CPF_DEC", 14}, {T, "TP_NF", 5},          {T, "TP_SERIE_NF", 5},       {Z, "NR_NF", 8},
    {T, "TP_DED", 1},           {T, "NM_RZSOC_DED", 100}, {D, "DT_EMIS_DED", 10},      {Z, "NR_DOC_DED", 8},
    {V, "VL_DOC_DED", 15},      {Z, "CD_CNPJ_CPF_DED", 14}, {Estado, "SG_ESTADO_DED", 2}, {T, "NM_MUNI_DED", 50},
    {V, "VL_DED", 15},
};

// Series and number come before the type in this one.
const CampoLayout k0006[] = {
    {Z, "CD_CNPJ_CPF_DEC", 14}, {T, "TP_SERIE_NF", 5}, {Z, "NR_NF", 8},         {T, "TP_NF", 5},
    {Z, "NR_NF_FINAL", 8},      {T, "DC_COMPL_NF", 100}, {T, "IN_COMPL_NF", 5}, {T, "TP_ISEN_NF", 5},
};

const CampoLayout k0007[] = {
    {Z, "CD_CNPJ_CPF_DEC", 14}, {D, "DT_MES", 10},     {T, "TP_DF", 1},          {T, "NR_SERV", 5},
    {T, "TP_ING", 1},           {D, "DT_ING", 10},     {Z, "NR_INI_ING", 8},     {Z, "NR_FIM_ING", 8},
    {Z, "QT_ING", 8},           {V, "VL_ING", 15},     {V, "PC_ISS_ING", 5},     {Z, "NR_GUIA_ING", 8},
    {T, "DC_OBS_ING", 200},     {T, "IN_GUIMU_ING", 1}, {T, "IN_SIT_ING", 1},
};

const CampoLayout k0008[] = {
    {Z, "CD_CNPJ_CPF_DEC", 14}, {D, "DT_MES", 10},        {T, "TP_DF", 1},           {T, "NR_SERV", 5},
    {T, "TP_DOC", 5},           {T, "TP_SERIE_DOC", 5},   {Z, "NR_DOC", 8},          {D, "DT_EMIS_DOC", 10},
    {V, "VL_DOC", 15},          {V, "PC_ISS_RET", 5},     {T, "NR_SERV_DOC", 5},     {Prestador, "CD_CNPJ_CPF_PRES", 14},
    {Estado, "SG_ESTADO_DOC", 2}, {T, "NM_MUNI_DOC", 50}, {T, "DC_OBS_DOC", 200},    {T, "IN_GUIMU_DOC", 1},
    {V, "VL_BASE_DOC", 15},
};

const CampoLayout k0009[] = {
    {Z, "CD_CNPJ_CPF_DEC", 14},    {D, "DT_MES", 10},            {T, "TP_DF", 1},          {T, "NR_SERV", 5},
    {T, "IN_REG_CONS_NF", 1},      {T, "DC_PROC_CONS_NF", 20},   {T, "IN_REG_ECF", 1},     {T, "DC_PROC_ECF", 20},
    {T, "IN_REG_CCM_CENTRA", 1},   {T, "DC_PROC_CCM_CENTRA", 20}, {T, "CD_CCM_CENTRA", 8}, {T, "IN_REG_AUT", 1},
    {T, "DC_PROC_AUT", 20},        {V, "PC_ISEN_ISS", 5},
};

const CampoLayout k0010[] = {{Z, "CD_CNPJ_CPF_DEC", 14}, {T, "NR_SERV", 5}};

}  // namespace

const LayoutRegistro kRegistro0001{"0001", 1, k0001}, kRegistro0002{"0002", 2, k0002},
    kRegistro0003{"0003", 3, k0003}, kRegistro0004{"0004", 4, k0004}, kRegistro0005{"0005", 5, k0005},
    kRegistro0006{"0006", 6, k0006}, kRegistro0007{"0007", 7, k0007}, kRegistro0008{"0008", 8, k0008},
    kRegistro0009{"0009", 9, k0009}, kRegistro0010{"0010", 10, k0010};

namespace {

const LayoutRegistro* const kRegistros[] = {nullptr,        &kRegistro0001, &kRegistro0002, &kRegistro0003,
                                            &kRegistro0004, &kRegistro0005, &kRegistro0006, &kRegistro0007,
                                            &kRegistro0008, &kRegistro0009, &kRegistro0010};

// The most bytes a line of these records takes: its type and every field
// at its width (a date is always 10).
constexpr size_t larguraDaLinha(std::span<const CampoLayout> campos) {
    size_t largura = 4;
    for (const CampoLayout& f : campos) largura += f.codigo == Codigo::D ? 10 : size_t(f.largura);
    return largura;
}
constexpr size_t kMaiorLinha = std::max({larguraDaLinha(k0001), larguraDaLinha(k0002), larguraDaLinha(k0003),
                                         larguraDaLinha(k0004), larguraDaLinha(k0005), larguraDaLinha(k0006),
                                         larguraDaLinha(k0007), larguraDaLinha(k0008), larguraDaLinha(k0009),
                                         larguraDaLinha(k0010)});

// The fields packed in Windows-1252: texts of the fields written as text
// (amounts and dates are read as numbers and dates, never converted).
bool convertido(Codigo codigo, bool comEstado) {
    return codigo != Codigo::V && codigo != Codigo::D && (codigo != Codigo::Estado || comEstado);
}

}  // namespace

bool MesComEstado(const Date& mes) { return mes >= *Date::fromDisplay(DataVigenciaVersao); }

std::string ColunasDoRegistro(const LayoutRegistro& layout) {
    std::string colunas;
    for (const CampoLayout& f : layout.campos) colunas += (colunas.empty() ? "" : ", ") + std::string(f.campo);
    return colunas;
}

void EmpacotaRegistro(const LayoutRegistro& layout, const Statement& linha, bool comEstado, Pacote& pacote,
                      std::span<const std::optional<CampoLido>> fixos) {
    const size_t inicio = pacote.size();
    char* p = pacote.livre(2);
    *p++ = char(layout.numero);
    *p++ = char(comEstado);
    // Each field gets its room as it is read: a mark and a number, or a
    // mark, a length and the text (converted texts are never longer).
    const auto sala = [&](size_t n) {
        pacote.ocupa(p);
        p = pacote.livre(n);
    };
    for (size_t i = 0; i < layout.campos.size(); ++i) {
        const CampoLido v = i < fixos.size() && fixos[i] ? *fixos[i] : linha.columnView(int(i));
        switch (v.type) {
            case CampoLido::Type::Null:
                sala(1);
                *p++ = kNulo;
                break;
            case CampoLido::Type::Integer:
                sala(1 + sizeof v.integer);
                *p++ = kInteiro;
                std::memcpy(p, &v.integer, sizeof v.integer);
                p += sizeof v.integer;
                break;
            case CampoLido::Type::Real:
                sala(1 + sizeof v.real);
                *p++ = kReal;
                std::memcpy(p, &v.real, sizeof v.real);
                p += sizeof v.real;
                break;
            case CampoLido::Type::Text: {
                sala(1 + sizeof(std::uint32_t) + v.text.size());
                *p++ = kTexto;
                char* const tamanho = p;
                p += sizeof(std::uint32_t);
                if (convertido(layout.campos[i].codigo, comEstado)) {
                    size_t erroEm = 0;
                    char* fim = EscreveWindows1252(v.text, p, erroEm);
                    if (!fim) {
                        pacote.corta(inicio);  // nothing of a refused record is left
                        recusaTexto(layout.tipo, layout.campos[i].campo, v.text, erroEm);
                    }
                    p = fim;
                } else {
                    std::memcpy(p, v.text.data(), v.text.size());
                    p += v.text.size();
                }
                const auto n = std::uint32_t(p - tamanho - sizeof(std::uint32_t));
                std::memcpy(tamanho, &n, sizeof n);
                break;
            }
        }
    }
    pacote.ocupa(p);
}

void EmpacotaLinha(std::string_view linha, Pacote& pacote) {
    const char numero = 0;
    const auto tamanho = std::uint32_t(linha.size());
    pacote.acrescenta(std::string_view(&numero, 1));
    pacote.acrescenta(std::string_view(reinterpret_cast<const char*>(&tamanho), sizeof tamanho));
    pacote.acrescenta(linha);
}

size_t FormataRegistro(std::string_view pacote, size_t pos, Pacote& saida) {
    const auto numero = static_cast<unsigned char>(pacote[pos++]);
    if (numero == 0) {
        const auto n = tira<std::uint32_t>(pacote, pos);
        saida.acrescenta(pacote.substr(pos, n));
        return pos + n;
    }
    const LayoutRegistro& layout = *kRegistros[numero];
    const bool comEstado = pacote[pos++] != 0;
    Linha l(layout.tipo, saida, kMaiorLinha);
    for (const CampoLayout& f : layout.campos) {
        const CampoLido v = desempacota(pacote, pos);
        switch (f.codigo) {
            case Codigo::T: l.T(v, f.largura); break;
            case Codigo::Z: l.Z(v, f.largura); break;
            case Codigo::V: l.V(v, f.largura); break;
            case Codigo::D: l.D(v); break;
            case Codigo::Estado:
                if (comEstado) l.T(v, f.largura);
                break;
            case Codigo::Tomador:
            case Codigo::Prestador:
                if (marcador(f.codigo, v)) l.T(v, f.largura);
                else l.Z(v, f.largura);
                break;
        }
    }
    l.conclui();
    return pos;
}

void AcrescentaRegistro(const LayoutRegistro& layout, const Statement& linha, bool comEstado, std::string& saida) {
    Pacote pacote, formatada;
    EmpacotaRegistro(layout, linha, comEstado, pacote);
    FormataRegistro(pacote.bytes(), 0, formatada);
    saida += formatada.bytes();
}

void AcrescentaRegistro0000(const Statement& mes, const std::string& versaoTabela, const std::string& digestoTabela,
                            std::string& saida) {
    // Each text in Windows-1252 first, as any record's.
    std::string textos[3];
    const auto texto = [&](int coluna, const char* campo) {
        CampoLido v = mes.columnView(coluna);
        if (v.type != CampoLido::Type::Text) return v;
        acrescentaTextoCp1252("0000", campo, v.text, textos[coluna]);
        v.text = textos[coluna];
        return v;
    };
    const CampoLido cnpj = texto(0, "CD_CNPJ_CPF_DEC"), retificacao = texto(2, "IN_RET_DS");
    std::string versao;
    acrescentaTextoCp1252("0000", "DC_SERV", versaoTabela, versao);
    CampoLido versaoLida;
    versaoLida.type = CampoLido::Type::Text;
    versaoLida.text = versao;

    const std::string_view versaoSistema = VersaoSistema;
    Pacote linha;
    Linha l("0000", linha, 4 + 14 + versaoSistema.size() + 10 + 1 + 5 + digestoTabela.size());
    l.Z(cnpj, 14);
    l.fixo(versaoSistema);
    l.D(mes.columnView(1));
    l.T(retificacao, 1);
    l.T(versaoLida, 5);
    l.fixo(digestoTabela);
    l.conclui();
    saida += linha.bytes();
}

std::string Registro0999(const std::string& digestoArquivo) { return "0999" + digestoArquivo; }

}  // namespace zim
