#include "declaration/layout.h"

#include <iconv.h>

#include <cerrno>
#include <charconv>
#include <cstdio>

#include "base/currency.h"
#include "base/erro.h"
#include "base/globals.h"

namespace zim {

namespace {

// One conversion descriptor per thread, its shift state reset before each
// text: opening one costs more than converting a whole record.
class Conversor {
public:
    Conversor() : cd_(iconv_open("WINDOWS-1252", "UTF-8")) {}
    ~Conversor() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Conversor(const Conversor&) = delete;
    Conversor& operator=(const Conversor&) = delete;

    // The converted bytes, or the offset of the first character that has no
    // Windows-1252 form.
    bool converte(const std::string& in, std::string& out, size_t& erroEm) const {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw erro("Conversão para Windows-1252 indisponível neste sistema.");
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.assign(in.size(), '\0');  // never longer than its UTF-8 form
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = out.data();
        size_t dstLeft = out.size();
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)) {
            erroEm = in.size() - srcLeft;
            return false;
        }
        out.resize(out.size() - dstLeft);
        return true;
    }

private:
    iconv_t cd_;
};

// The whole UTF-8 character that begins at `pos` (or the byte there, when
// the text is not valid UTF-8).
std::string caractereEm(std::string_view s, size_t pos) {
    size_t fim = pos + 1;
    while (fim < s.size() && (static_cast<unsigned char>(s[fim]) & 0xC0) == 0x80) ++fim;
    return std::string(s.substr(pos, fim - pos));
}

Conversor& conversor() {
    thread_local Conversor c;
    return c;
}

// Appends the Windows-1252 form of `texto`. ASCII and the Latin-1 letters
// (U+00A0 to U+00FF, the same byte values in Windows-1252) are converted
// here; any other character sends the whole text through iconv. False, with
// the offset of the character, when one has no Windows-1252 form.
bool acrescentaCp1252(std::string_view texto, std::string& saida, size_t& erroEm) {
    const size_t inicio = saida.size();
    size_t i = 0;
    while (i < texto.size()) {
        // A run of ASCII goes in one piece.
        size_t fim = i;
        while (fim < texto.size() && static_cast<unsigned char>(texto[fim]) < 0x80) ++fim;
        saida.append(texto.data() + i, fim - i);
        if (fim == texto.size()) break;
        const auto c = static_cast<unsigned char>(texto[fim]);
        const auto seguinte = fim + 1 < texto.size() ? static_cast<unsigned char>(texto[fim + 1]) : 0;
        if (c == 0xC2 && seguinte >= 0xA0 && seguinte <= 0xBF) {
            saida += char(seguinte);
        } else if (c == 0xC3 && seguinte >= 0x80 && seguinte <= 0xBF) {
            saida += char(seguinte + 0x40);
        } else {
            saida.resize(inicio);
            std::string convertido;
            if (!conversor().converte(std::string(texto), convertido, erroEm)) return false;
            saida += convertido;
            return true;
        }
        i = fim + 2;
    }
    return true;
}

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

}  // namespace

// Plain ASCII is the same bytes in Windows-1252: most fields skip iconv.
std::optional<std::string> ParaWindows1252(const std::string& utf8) {
    std::string out;
    size_t erroEm = 0;
    if (!acrescentaCp1252(utf8, out, erroEm)) return std::nullopt;
    return out;
}

bool MesComEstado(const Date& mes) { return mes >= *Date::fromDisplay(DataVigenciaVersao); }

LinhaDeclaracao::LinhaDeclaracao(const char* tipo, std::string& saida) : tipo_(tipo), saida_(saida) {
    saida_ += tipo;
}

void LinhaDeclaracao::fixo(std::string_view texto) {
    CampoLido c;
    c.type = CampoLido::Type::Text;
    c.text = texto;
    acrescenta("", c);
}

// The text a field is written from: text as stored, an integer's digits (a
// real stored in an integer field is cut to its integer part).
size_t LinhaDeclaracao::acrescenta(const char* campo, const CampoLido& valor) {
    char buffer[24];
    std::string_view texto;
    switch (valor.type) {
        case CampoLido::Type::Null: return 0;
        case CampoLido::Type::Integer: texto = digitos(valor.integer, buffer); break;
        case CampoLido::Type::Real: texto = digitos(std::int64_t(valor.real), buffer); break;
        case CampoLido::Type::Text: texto = valor.text; break;
    }
    const size_t inicio = saida_.size();
    size_t erroEm = 0;
    if (acrescentaCp1252(texto, saida_, erroEm)) return saida_.size() - inicio;
    saida_.resize(inicio);
    throw erro("O campo " + std::string(campo) + " do registro " + tipo_ + " contém o caractere \"" +
               caractereEm(texto, erroEm) +
               "\", que não existe no código de página Windows-1252 do arquivo de declaração:\r\"" +
               std::string(texto) + "\"\rCorrija o texto e gere o arquivo novamente.");
}

// Fits the `tamanho` bytes written from `inicio` to the width: cut, or padded
// on the right (aEsquerda, aligned left) or on the left.
void LinhaDeclaracao::ajusta(size_t inicio, size_t tamanho, int largura, char preenche, bool aEsquerda) {
    const auto l = size_t(largura);
    if (tamanho >= l) saida_.resize(inicio + l);
    else if (aEsquerda) saida_.append(l - tamanho, preenche);
    else saida_.insert(inicio, l - tamanho, preenche);
}

void LinhaDeclaracao::T(const char* campo, const CampoLido& valor, int largura) {
    const size_t inicio = saida_.size();
    ajusta(inicio, acrescenta(campo, valor), largura, ' ', true);
}

void LinhaDeclaracao::Z(const char* campo, const CampoLido& valor, int largura) {
    // Numbers (the usual case) are ASCII: the zeros go first, no shifting.
    if (valor.type == CampoLido::Type::Integer) {
        char buffer[24];
        const std::string_view texto = digitos(valor.integer, buffer);
        const auto l = size_t(largura);
        if (texto.size() < l) saida_.append(l - texto.size(), '0');
        saida_.append(texto.substr(0, l));
        return;
    }
    const size_t inicio = saida_.size();
    ajusta(inicio, acrescenta(campo, valor), largura, '0', false);
}

void LinhaDeclaracao::V(const char* campo, const CampoLido& valor, int largura) {
    double numero = 0;
    switch (valor.type) {
        case CampoLido::Type::Null: break;
        case CampoLido::Type::Integer: numero = double(valor.integer); break;
        case CampoLido::Type::Real: numero = valor.real; break;
        case CampoLido::Type::Text: numero = Value(std::string(valor.text)).asDouble(); break;
    }
    CampoLido centesimos;
    centesimos.type = CampoLido::Type::Integer;
    centesimos.integer = valor.type == CampoLido::Type::Null ? 0 : Currency::fromDouble(numero).hundredthsRounded();
    Z(campo, centesimos, largura);
}

void LinhaDeclaracao::D(const char* campo, const CampoLido& valor) {
    std::optional<Date> data;
    if (valor.type == CampoLido::Type::Text) {
        data = Date::fromIso(valor.text);
        if (!data) data = Date::fromDisplay(valor.text);
    }
    const std::string texto = data ? data->display() : std::string();
    CampoLido c;
    c.type = CampoLido::Type::Text;
    c.text = texto;
    T(campo, c, 10);
}

namespace {

bool marcador(Codigo codigo, const CampoLido& v) {
    if (v.type != CampoLido::Type::Text) return false;
    const std::string_view t = aparado(v.text);
    if (codigo == Codigo::Tomador) return t == "MESMO CNPJ/CPF" || t == "NÃO POSSUI";
    return t == "MESMO CNPJ/CPF" || t == "mesmo cnpj/cpf";
}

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

const LayoutRegistro kRegistro0001{"0001", k0001}, kRegistro0002{"0002", k0002}, kRegistro0003{"0003", k0003},
    kRegistro0004{"0004", k0004}, kRegistro0005{"0005", k0005}, kRegistro0006{"0006", k0006},
    kRegistro0007{"0007", k0007}, kRegistro0008{"0008", k0008}, kRegistro0009{"0009", k0009},
    kRegistro0010{"0010", k0010};

std::string ColunasDoRegistro(const LayoutRegistro& layout, const std::string& prefixo) {
    std::string colunas;
    for (const CampoLayout& f : layout.campos) colunas += (colunas.empty() ? "" : ", ") + prefixo + f.campo;
    return colunas;
}

void AcrescentaRegistro(const LayoutRegistro& layout, const Statement& linha, bool comEstado, std::string& saida) {
    const size_t inicio = saida.size();
    try {
        LinhaDeclaracao l(layout.tipo, saida);
        int coluna = 0;
        for (const CampoLayout& f : layout.campos) {
            const CampoLido v = linha.columnView(coluna++);
            switch (f.codigo) {
                case Codigo::T: l.T(f.campo, v, f.largura); break;
                case Codigo::Z: l.Z(f.campo, v, f.largura); break;
                case Codigo::V: l.V(f.campo, v, f.largura); break;
                case Codigo::D: l.D(f.campo, v); break;
                case Codigo::Estado:
                    if (comEstado) l.T(f.campo, v, f.largura);
                    break;
                case Codigo::Tomador:
                case Codigo::Prestador:
                    if (marcador(f.codigo, v)) l.T(f.campo, v, f.largura);
                    else l.Z(f.campo, v, f.largura);
                    break;
            }
        }
    } catch (...) {
        saida.resize(inicio);  // no half line left behind
        throw;
    }
}

void AcrescentaRegistro0000(const Statement& mes, const std::string& versaoTabela, const std::string& digestoTabela,
                            std::string& saida) {
    LinhaDeclaracao l("0000", saida);
    l.Z("CD_CNPJ_CPF_DEC", mes.columnView(0), 14);
    l.fixo(VersaoSistema);
    l.D("DT_MES", mes.columnView(1));
    l.T("IN_RET_DS", mes.columnView(2), 1);
    CampoLido versao;
    versao.type = CampoLido::Type::Text;
    versao.text = versaoTabela;
    l.T("DC_SERV", versao, 5);
    l.fixo(digestoTabela);
}

std::string Registro0999(const std::string& digestoArquivo) { return "0999" + digestoArquivo; }

}  // namespace zim
