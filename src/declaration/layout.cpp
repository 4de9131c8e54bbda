#include "declaration/layout.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>

#include "base/currency.h"
#include "base/erro.h"
#include "base/globals.h"

namespace zim {

namespace {

// One conversion descriptor per call: iconv keeps state, and a declaration
// converts a few fields per line, so opening it is not worth caching.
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

}  // namespace

std::optional<std::string> ParaWindows1252(const std::string& utf8) {
    std::string out;
    size_t erroEm = 0;
    if (!Conversor().converte(utf8, out, erroEm)) return std::nullopt;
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
    std::string out;
    size_t erroEm = 0;
    if (Conversor().converte(texto, out, erroEm)) return out;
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

Date mesDoRegistro(const CamposDoRegistro& c) { return c("DT_MES").asDate().value_or(Date()); }

// A counterpart identifier: a marker is written as text, a number zero-padded.
void identificador(LinhaDeclaracao& l, const std::string& campo, const Value& v, bool marcador) {
    if (marcador) l.T(campo, v, 14);
    else l.Z(campo, v, 14);
}

std::string aparado(const Value& v) {
    std::string s = v.asString();
    const auto ini = s.find_first_not_of(' ');
    if (ini == std::string::npos) return {};
    return s.substr(ini, s.find_last_not_of(' ') - ini + 1);
}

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

std::string Registro0001(const CamposDoRegistro& c) {
    LinhaDeclaracao l("0001");
    l.Z("CD_CNPJ_CPF_DEC", c("CD_CNPJ_CPF_DEC"), 14);
    l.T("TP_DEC", c("TP_DEC"), 1);
    l.T("CD_CCM_DEC", c("CD_CCM_DEC"), 8);
    l.T("NM_RZSOC_DEC", c("NM_RZSOC_DEC"), 100);
    l.T("NM_FANT_DEC", c("NM_FANT_DEC"), 50);
    l.T("CD_LOGR_DEC", c("CD_LOGR_DEC"), 20);
    l.T("NM_LOGR_DEC", c("NM_LOGR_DEC"), 100);
    l.Z("NR_LOGR_DEC", c("NR_LOGR_DEC"), 8);
    l.T("DC_CLOGR_DEC", c("DC_CLOGR_DEC"), 20);
    l.T("NM_BAIR_DEC", c("NM_BAIR_DEC"), 50);
    l.T("NM_MUNI_DEC", c("NM_MUNI_DEC"), 50);
    l.T("CD_EST_DEC", c("CD_EST_DEC"), 2);
    l.T("CD_CEP_DEC", c("CD_CEP_DEC"), 8);
    l.T("CD_TEL_DEC", c("CD_TEL_DEC"), 20);
    l.T("CD_FAX_DEC", c("CD_FAX_DEC"), 20);
    l.T("DC_EMAIL_DEC", c("DC_EMAIL_DEC"), 100);
    return l.bytes();
}

std::string Registro0002(const CamposDoRegistro& c) {
    LinhaDeclaracao l("0002");
    l.Z("CD_CNPJ_CPF_DEC", c("CD_CNPJ_CPF_DEC"), 14);
    l.D("DT_MES", c("DT_MES"));
    l.T("TP_REG_DS", c("TP_REG_DS"), 1);
    l.V("PC_RED_ISS", c("PC_RED_ISS"), 5);
    l.Z("CD_CPF_RESP", c("CD_CPF_RESP"), 11);
    l.T("CD_RG_RESP", c("CD_RG_RESP"), 14);
    l.T("NM_RESP", c("NM_RESP"), 100);
    l.T("DC_RESP", c("DC_RESP"), 20);
    l.T("CD_TEL_RESP", c("CD_TEL_RESP"), 20);
    l.T("DC_EMAIL_RESP", c("DC_EMAIL_RESP"), 100);
    l.Z("CD_CPF_RESP_ANT", c("CD_CPF_RESP_ANT"), 11);
    l.T("CD_RG_RESP_ANT", c("CD_RG_RESP_ANT"), 14);
    return l.bytes();
}

// The key of a declared service as records 0003, 0007, 0008 and 0009 begin.
static void chaveDoServico(LinhaDeclaracao& l, const CamposDoRegistro& c) {
    l.Z("CD_CNPJ_CPF_DEC", c("CD_CNPJ_CPF_DEC"), 14);
    l.D("DT_MES", c("DT_MES"));
    l.T("TP_DF", c("TP_DF"), 1);
    l.T("NR_SERV", c("NR_SERV"), 5);
}

std::string Registro0003(const CamposDoRegistro& c) {
    LinhaDeclaracao l("0003");
    chaveDoServico(l, c);
    l.T("IN_MOV_DF", c("IN_MOV_DF"), 1);
    l.T("IN_REG_ESTIM", c("IN_REG_ESTIM"), 1);
    l.T("IN_DISP_DOC", c("IN_DISP_DOC"), 1);
    return l.bytes();
}

std::string Registro0004(const CamposDoRegistro& c) {
    LinhaDeclaracao l("0004");
    l.Z("CD_CNPJ_CPF_DEC", c("CD_CNPJ_CPF_DEC"), 14);
    l.T("TP_NF", c("TP_NF"), 5);
    l.T("TP_SERIE_NF", c("TP_SERIE_NF"), 5);
    l.Z("NR_NF", c("NR_NF"), 8);
    l.D("DT_MES", c("DT_MES"));
    l.T("TP_DF", c("TP_DF"), 1);
    l.T("NR_SERV", c("NR_SERV"), 5);
    l.T("IN_SIT_NF", c("IN_SIT_NF"), 1);
    l.D("DT_EMIS_NF", c("DT_EMIS_NF"));
    l.V("VL_NF", c("VL_NF"), 15);
    l.V("VL_DED_NF", c("VL_DED_NF"), 15);
    l.V("PC_ISS_NF", c("PC_ISS_NF"), 5);
    l.V("VL_ISS_TOM", c("VL_ISS_TOM"), 15);
    const Value tomador = c("CD_CNPJ_CPF_TOM");
    const std::string t = aparado(tomador);
    identificador(l, "CD_CNPJ_CPF_TOM", tomador, t == "MESMO CNPJ/CPF" || t == "NÃO POSSUI");
    if (MesComEstado(mesDoRegistro(c))) l.T("SG_ESTADO_NF", c("SG_ESTADO_NF"), 2);
    l.T("NM_MUNI_NF", c("NM_MUNI_NF"), 50);
    l.T("DC_OBS_NF", c("DC_OBS_NF"), 200);
    l.T("IN_GUIMU_NF", c("IN_GUIMU_NF"), 1);
    return l.bytes();
}

std::string Registro0005(const CamposDoRegistro& c, bool comEstado) {
    LinhaDeclaracao l("0005");
    l.Z("CD_CNPJ_CPF_DEC", c("CD_CNPJ_CPF_DEC"), 14);
    l.T("TP_NF", c("TP_NF"), 5);
    l.T("TP_SERIE_NF", c("TP_SERIE_NF"), 5);
    l.Z("NR_NF", c("NR_NF"), 8);
    l.T("TP_DED", c("TP_DED"), 1);
    l.T("NM_RZSOC_DED", c("NM_RZSOC_DED"), 100);
    l.D("DT_EMIS_DED", c("DT_EMIS_DED"));
    l.Z("NR_DOC_DED", c("NR_DOC_DED"), 8);
    l.V("VL_DOC_DED", c("VL_DOC_DED"), 15);
    l.Z("CD_CNPJ_CPF_DED", c("CD_CNPJ_CPF_DED"), 14);
    if (comEstado) l.T("SG_ESTADO_DED", c("SG_ESTADO_DED"), 2);
    l.T("NM_MUNI_DED", c("NM_MUNI_DED"), 50);
    l.V("VL_DED", c("VL_DED"), 15);
    return l.bytes();
}

std::string Registro0006(const CamposDoRegistro& c) {
    LinhaDeclaracao l("0006");
    l.Z("CD_CNPJ_CPF_DEC", c("CD_CNPJ_CPF_DEC"), 14);
    l.T("TP_SERIE_NF", c("TP_SERIE_NF"), 5);
    l.Z("NR_NF", c("NR_NF"), 8);
    l.T("TP_NF", c("TP_NF"), 5);
    l.Z("NR_NF_FINAL", c("NR_NF_FINAL"), 8);
    l.T("DC_COMPL_NF", c("DC_COMPL_NF"), 100);
    l.T("IN_COMPL_NF", c("IN_COMPL_NF"), 5);
    l.T("TP_ISEN_NF", c("TP_ISEN_NF"), 5);
    return l.bytes();
}

std::string Registro0007(const CamposDoRegistro& c) {
    LinhaDeclaracao l("0007");
    chaveDoServico(l, c);
    l.T("TP_ING", c("TP_ING"), 1);
    l.D("DT_ING", c("DT_ING"));
    l.Z("NR_INI_ING", c("NR_INI_ING"), 8);
    l.Z("NR_FIM_ING", c("NR_FIM_ING"), 8);
    l.Z("QT_ING", c("QT_ING"), 8);
    l.V("VL_ING", c("VL_ING"), 15);
    l.V("PC_ISS_ING", c("PC_ISS_ING"), 5);
    l.Z("NR_GUIA_ING", c("NR_GUIA_ING"), 8);
    l.T("DC_OBS_ING", c("DC_OBS_ING"), 200);
    l.T("IN_GUIMU_ING", c("IN_GUIMU_ING"), 1);
    l.T("IN_SIT_ING", c("IN_SIT_ING"), 1);
    return l.bytes();
}

std::string Registro0008(const CamposDoRegistro& c) {
    LinhaDeclaracao l("0008");
    chaveDoServico(l, c);
    l.T("TP_DOC", c("TP_DOC"), 5);
    l.T("TP_SERIE_DOC", c("TP_SERIE_DOC"), 5);
    l.Z("NR_DOC", c("NR_DOC"), 8);
    l.D("DT_EMIS_DOC", c("DT_EMIS_DOC"));
    l.V("VL_DOC", c("VL_DOC"), 15);
    l.V("PC_ISS_RET", c("PC_ISS_RET"), 5);
    l.T("NR_SERV_DOC", c("NR_SERV_DOC"), 5);
    const Value prestador = c("CD_CNPJ_CPF_PRES");
    const std::string p = aparado(prestador);
    identificador(l, "CD_CNPJ_CPF_PRES", prestador, p == "MESMO CNPJ/CPF" || p == "mesmo cnpj/cpf");
    if (MesComEstado(mesDoRegistro(c))) l.T("SG_ESTADO_DOC", c("SG_ESTADO_DOC"), 2);
    l.T("NM_MUNI_DOC", c("NM_MUNI_DOC"), 50);
    l.T("DC_OBS_DOC", c("DC_OBS_DOC"), 200);
    l.T("IN_GUIMU_DOC", c("IN_GUIMU_DOC"), 1);
    l.V("VL_BASE_DOC", c("VL_BASE_DOC"), 15);
    return l.bytes();
}

std::string Registro0009(const CamposDoRegistro& c) {
    LinhaDeclaracao l("0009");
    chaveDoServico(l, c);
    l.T("IN_REG_CONS_NF", c("IN_REG_CONS_NF"), 1);
    l.T("DC_PROC_CONS_NF", c("DC_PROC_CONS_NF"), 20);
    l.T("IN_REG_ECF", c("IN_REG_ECF"), 1);
    l.T("DC_PROC_ECF", c("DC_PROC_ECF"), 20);
    l.T("IN_REG_CCM_CENTRA", c("IN_REG_CCM_CENTRA"), 1);
    l.T("DC_PROC_CCM_CENTRA", c("DC_PROC_CCM_CENTRA"), 20);
    l.T("CD_CCM_CENTRA", c("CD_CCM_CENTRA"), 8);
    l.T("IN_REG_AUT", c("IN_REG_AUT"), 1);
    l.T("DC_PROC_AUT", c("DC_PROC_AUT"), 20);
    l.V("PC_ISEN_ISS", c("PC_ISEN_ISS"), 5);
    return l.bytes();
}

std::string Registro0010(const CamposDoRegistro& c) {
    LinhaDeclaracao l("0010");
    l.Z("CD_CNPJ_CPF_DEC", c("CD_CNPJ_CPF_DEC"), 14);
    l.T("NR_SERV", c("NR_SERV"), 5);
    return l.bytes();
}

std::string Registro0999(const std::string& digestoArquivo) { return "0999" + digestoArquivo; }

}  // namespace zim
