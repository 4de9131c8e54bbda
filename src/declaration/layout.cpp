#include "declaration/layout.h"

#include <iconv.h>

#include <cerrno>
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
std::string caractereEm(const std::string& s, size_t pos) {
    size_t fim = pos + 1;
    while (fim < s.size() && (static_cast<unsigned char>(s[fim]) & 0xC0) == 0x80) ++fim;
    return s.substr(pos, fim - pos);
}

std::string ajusta(std::string bytes, int largura, char preenche, bool aEsquerda) {
    if (int(bytes.size()) >= largura) return bytes.substr(0, size_t(largura));
    const std::string enchimento(size_t(largura) - bytes.size(), preenche);
    return aEsquerda ? bytes + enchimento : enchimento + bytes;
}

bool ascii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

Conversor& conversor() {
    thread_local Conversor c;
    return c;
}

}  // namespace

// Plain ASCII is the same bytes in Windows-1252: most fields skip iconv.
std::optional<std::string> ParaWindows1252(const std::string& utf8) {
    if (ascii(utf8)) return utf8;
    std::string out;
    size_t erroEm = 0;
    if (!conversor().converte(utf8, out, erroEm)) return std::nullopt;
    return out;
}

bool MesComEstado(const Date& mes) { return mes >= *Date::fromDisplay(DataVigenciaVersao); }

std::string TextoDoCampo(const Value& valor) {
    if (valor.isReal()) return std::to_string(valor.asInt());  // integer fields read back as reals
    return valor.asString();
}

LinhaDeclaracao::LinhaDeclaracao(const std::string& tipo) : tipo_(tipo), bytes_(tipo) {}

void LinhaDeclaracao::fixo(const std::string& texto) { bytes_ += cp1252("", texto); }

std::string LinhaDeclaracao::cp1252(const std::string& campo, const std::string& texto) const {
    if (ascii(texto)) return texto;
    std::string out;
    size_t erroEm = 0;
    if (conversor().converte(texto, out, erroEm)) return out;
    throw erro("O campo " + campo + " do registro " + tipo_ + " contém o caractere \"" + caractereEm(texto, erroEm) +
               "\", que não existe no código de página Windows-1252 do arquivo de declaração:\r\"" + texto +
               "\"\rCorrija o texto e gere o arquivo novamente.");
}

void LinhaDeclaracao::T(const std::string& campo, const Value& valor, int largura) {
    bytes_ += ajusta(cp1252(campo, TextoDoCampo(valor)), largura, ' ', true);
}

void LinhaDeclaracao::Z(const std::string& campo, const Value& valor, int largura) {
    bytes_ += ajusta(cp1252(campo, TextoDoCampo(valor)), largura, '0', false);
}

void LinhaDeclaracao::V(const std::string& campo, const Value& valor, int largura) {
    const std::int64_t centesimos = valor.isNull() ? 0 : Currency::fromDouble(valor.asDouble()).hundredthsRounded();
    Z(campo, Value(centesimos), largura);
}

void LinhaDeclaracao::D(const std::string& campo, const Value& valor) {
    const auto data = valor.asDate();
    T(campo, data ? Value(data->display()) : Value(), 10);
}

namespace {

// How a field of a record is written. The two place-dependent kinds follow
// the month: a state only from DataVigenciaVersao on; a counterpart
// identifier as text when it holds a marker, zero-padded otherwise.
enum class Codigo { T, Z, V, D, Estado, Tomador, Prestador };

struct CampoLayout {
    Codigo codigo;
    const char* campo;
    int largura;  // ignored for D (always 10)
};

std::string aparado(const Value& v) {
    std::string s = v.asString();
    const auto ini = s.find_first_not_of(' ');
    if (ini == std::string::npos) return {};
    return s.substr(ini, s.find_last_not_of(' ') - ini + 1);
}

bool marcador(Codigo codigo, const Value& v) {
    const std::string t = aparado(v);
    if (codigo == Codigo::Tomador) return t == "MESMO CNPJ/CPF" || t == "NÃO POSSUI";
    return t == "MESMO CNPJ/CPF" || t == "mesmo cnpj/cpf";
}

template <size_t N>
std::string registro(const char* tipo, const CampoLayout (&campos)[N], const CamposDoRegistro& c,
                     bool comEstado = false) {
    LinhaDeclaracao l(tipo);
    for (const CampoLayout& f : campos) {
        const Value v = c(f.campo);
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
    return l.bytes();
}

bool mesComEstado(const CamposDoRegistro& c) { return MesComEstado(c("DT_MES").asDate().value_or(Date())); }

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

std::string Registro0000(const CamposDoRegistro& mes, const std::string& versaoTabela,
                         const std::string& digestoTabela) {
    LinhaDeclaracao l("0000");
    l.Z("CD_CNPJ_CPF_DEC", mes("CD_CNPJ_CPF_DEC"), 14);
    l.fixo(VersaoSistema);
    l.D("DT_MES", mes("DT_MES"));
    l.T("IN_RET_DS", mes("IN_RET_DS"), 1);
    l.T("DC_SERV", Value(versaoTabela), 5);
    l.fixo(digestoTabela);
    return l.bytes();
}

std::string Registro0001(const CamposDoRegistro& c) { return registro("0001", k0001, c); }
std::string Registro0002(const CamposDoRegistro& c) { return registro("0002", k0002, c); }
std::string Registro0003(const CamposDoRegistro& c) { return registro("0003", k0003, c); }
std::string Registro0004(const CamposDoRegistro& c) { return registro("0004", k0004, c, mesComEstado(c)); }
std::string Registro0005(const CamposDoRegistro& c, bool comEstado) { return registro("0005", k0005, c, comEstado); }
std::string Registro0006(const CamposDoRegistro& c) { return registro("0006", k0006, c); }
std::string Registro0007(const CamposDoRegistro& c) { return registro("0007", k0007, c); }
std::string Registro0008(const CamposDoRegistro& c) { return registro("0008", k0008, c, mesComEstado(c)); }
std::string Registro0009(const CamposDoRegistro& c) { return registro("0009", k0009, c); }
std::string Registro0010(const CamposDoRegistro& c) { return registro("0010", k0010, c); }
std::string Registro0999(const std::string& digestoArquivo) { return "0999" + digestoArquivo; }

}  // namespace zim
