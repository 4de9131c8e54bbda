#include "declaration/declaration_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "base/erro.h"
#include "base/progress.h"
#include "declaration/digest.h"
#include "declaration/layout.h"
#include "store/database.h"
#include "store/schema.h"

namespace zim {

namespace {

std::string doisDigitos(unsigned n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// A statement whose rows are read by field name, one row at a time.
class Leitura {
public:
    Leitura(Database& db, const std::string& sql) : st_(db, sql) {
        for (int i = 0; i < st_.columnCount(); ++i) colunas_[st_.columnName(i)] = i;
    }
    void executa(const std::vector<Value>& parametros) {
        st_.reset();
        for (size_t i = 0; i < parametros.size(); ++i) st_.bind(int(i) + 1, parametros[i]);
    }
    bool proxima() { return st_.step(); }
    Value operator()(const std::string& campo) const {
        auto it = colunas_.find(campo);
        if (it == colunas_.end()) throw std::logic_error("campo desconhecido na declaração: " + campo);
        return st_.column(it->second);
    }
    CamposDoRegistro campos() const {
        return [this](const std::string& campo) { return (*this)(campo); };
    }

private:
    Statement st_;
    std::unordered_map<std::string, int> colunas_;
};

// The temporary file: written in large blocks, synced, then renamed into
// place; removed when anything fails before the rename.
class ArquivoTemporario {
public:
    explicit ArquivoTemporario(const std::string& destino) : destino_(destino) {
        const auto barra = destino.find_last_of('/');
        const std::string pasta = barra == std::string::npos ? std::string() : destino.substr(0, barra + 1);
        const std::string nome = barra == std::string::npos ? destino : destino.substr(barra + 1);
        std::string modelo = pasta + "." + nome + ".XXXXXX";
        fd_ = mkstemp(modelo.data());
        if (fd_ < 0) throw erro("Erro na criação do arquivo: \r" + std::string(std::strerror(errno)));
        temporario_ = modelo;
        const mode_t mascara = umask(0);
        umask(mascara);
        fchmod(fd_, 0666 & ~mascara);
    }
    ~ArquivoTemporario() {
        if (fd_ >= 0) close(fd_);
        if (!temporario_.empty()) unlink(temporario_.c_str());
    }

    void escreve(const std::string& bytes) {
        buffer_ += bytes;
        if (buffer_.size() >= 1 << 16) descarrega();
    }
    // Syncs, calls `antes` and renames; from here on the file is in place.
    void conclui(const std::function<void()>& antes) {
        descarrega();
        if (fsync(fd_) != 0) falha();
        if (close(fd_) != 0) {
            fd_ = -1;
            falha();
        }
        fd_ = -1;
        if (antes) antes();
        if (std::rename(temporario_.c_str(), destino_.c_str()) != 0) falha();
        temporario_.clear();
        sincronizaPasta();
    }

private:
    void descarrega() {
        size_t feito = 0;
        while (feito < buffer_.size()) {
            const ssize_t n = write(fd_, buffer_.data() + feito, buffer_.size() - feito);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) falha();
            feito += size_t(n);
        }
        buffer_.clear();
    }
    [[noreturn]] void falha() const { throw erro("Erro na gravação do arquivo: \r" + std::string(std::strerror(errno))); }
    // The rename itself survives a crash only once the folder is synced.
    void sincronizaPasta() const {
        const auto barra = destino_.find_last_of('/');
        const std::string pasta = barra == std::string::npos ? "." : destino_.substr(0, barra + 1);
        const int d = open(pasta.c_str(), O_RDONLY | O_DIRECTORY);
        if (d < 0) return;
        fsync(d);
        close(d);
    }

    std::string destino_, temporario_;
    int fd_ = -1;
    std::string buffer_;
};

// Lines go to the file with CR LF and to the trailer digest.
class Escritor {
public:
    explicit Escritor(ArquivoTemporario& arquivo) : arquivo_(arquivo) {}
    void linha(const std::string& l) {
        digesto_.linha(l);
        arquivo_.escreve(l + "\r\n");
    }
    std::string digesto() { return digesto_.hex(); }

private:
    ArquivoTemporario& arquivo_;
    DigestoArquivo digesto_;
};

// A refused line says which document it belongs to, so the user can find it.
// The record, or its refusal naming the document it came from; the name is
// only built when a refusal needs it.
template <class Monta, class Onde>
std::string montaNo(const Monta& monta, const Onde& onde) {
    try {
        return monta();
    } catch (const erro& e) {
        throw erro(std::string(e.what()) + "\r(" + onde() + ")");
    }
}

std::string daNota(const Leitura& nota) {
    return "nota fiscal " + nota("TP_NF").asString() + " série " + nota("TP_SERIE_NF").asString() + " nº " +
           nota("NR_NF").asString() + ", serviço " + nota("NR_SERV").asString();
}

void posicao(Progress* p, int n) {
    if (p) p->setPosition(n);
}

const char* kDoMes = " WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ?";
const char* kDoServico =
    " WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ? AND TP_DF = ? AND NR_SERV = ?";
const char* kDaNota = " WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND TP_NF = ? AND TP_SERIE_NF = ? AND NR_NF = ?";

// Records 0003 to 0009 of every declared service of the month, in key order.
void escreveDadosFiscais(Database& db, const std::vector<Value>& mes, Escritor& e) {
    Leitura dados(db, std::string("SELECT * FROM dado_fiscal") + kDoMes + " ORDER BY TP_DF, NR_SERV");
    Leitura notas(db, std::string("SELECT * FROM nf_emitida") + kDoServico + " ORDER BY TP_NF, TP_SERIE_NF, NR_NF");
    Leitura deducoes(db, std::string("SELECT * FROM deducao") + kDaNota +
                             " ORDER BY CD_CNPJ_CPF_DED, NR_DOC_DED, TP_DED");
    Leitura complementos(db, std::string("SELECT * FROM nf_complemento") + kDaNota + " ORDER BY IN_COMPL_NF");
    Leitura ingressos(db, std::string("SELECT * FROM ingresso") + kDoServico + " ORDER BY NR_SEQ_ING");
    Leitura documentos(db, std::string("SELECT * FROM documento_recebido") + kDoServico + " ORDER BY NR_SEQ_DOC");
    Leitura regime(db, std::string("SELECT * FROM dado_fiscal_regime") + kDoServico);

    dados.executa(mes);
    while (dados.proxima()) {
        e.linha(Registro0003(dados.campos()));
        std::vector<Value> servico = mes;
        servico.push_back(dados("TP_DF"));
        servico.push_back(dados("NR_SERV"));
        notas.executa(servico);
        while (notas.proxima()) {
            const auto onde = [&] { return daNota(notas); };
            e.linha(montaNo([&] { return Registro0004(notas.campos()); }, onde));
            const bool comEstado = MesComEstado(notas("DT_MES").asDate().value_or(Date()));
            const std::vector<Value> nota = {mes[0], mes[1], notas("TP_NF"), notas("TP_SERIE_NF"), notas("NR_NF")};
            deducoes.executa(nota);
            while (deducoes.proxima())
                e.linha(montaNo([&] { return Registro0005(deducoes.campos(), comEstado); },
                                [&] { return "dedução nº " + deducoes("NR_DOC_DED").asString() + " da " + onde(); }));
            complementos.executa(nota);
            while (complementos.proxima())
                e.linha(montaNo([&] { return Registro0006(complementos.campos()); },
                                [&] { return "complemento da " + onde(); }));
        }
        ingressos.executa(servico);
        while (ingressos.proxima())
            e.linha(montaNo([&] { return Registro0007(ingressos.campos()); }, [&] {
                return "bilhete de sequência " + ingressos("NR_SEQ_ING").asString() + ", serviço " +
                       ingressos("NR_SERV").asString();
            }));
        documentos.executa(servico);
        while (documentos.proxima())
            e.linha(montaNo([&] { return Registro0008(documentos.campos()); }, [&] {
                return "documento de serviço tomado de sequência " + documentos("NR_SEQ_DOC").asString();
            }));
        regime.executa(servico);
        if (regime.proxima()) e.linha(Registro0009(regime.campos()));
    }
}

// The number as the canonical text of the service-period table has it.
std::string numeroCanonico(const Value& v) {
    if (v.isInt()) return std::to_string(v.asInt()) + ".0000";
    char b[64];
    std::snprintf(b, sizeof b, "%.4f", v.asDouble());
    return b;
}

std::string campoCanonico(const FieldDef& f, const Value& v) {
    if (v.isNull()) return {};
    switch (f.type) {
        case FieldType::Integer:
        case FieldType::AutoInc:
        case FieldType::Money:
        case FieldType::Real:
            return numeroCanonico(v);
        case FieldType::Date:
            if (auto d = v.asDate()) return d->iso();
            return v.asString();
        case FieldType::Text:
            break;
    }
    return v.asString();
}

}  // namespace

std::string NomeArquivoDeclaracao(const ChaveDeclaracao& chave, bool retificacao) {
    std::string nome = chave.cnpjCpf + "_";
    if (chave.ccm != "0") nome += chave.ccm + "_";
    nome += doisDigitos(chave.mes.month()) + std::to_string(chave.mes.year());
    return nome + (retificacao ? ".zim_retificacao" : ".zim");
}

std::string CaminhoArquivoDeclaracao(const std::string& pasta, const ChaveDeclaracao& chave, bool retificacao) {
    std::string caminho = pasta;
    if (!caminho.empty() && caminho.back() != '/') caminho += '/';
    return caminho + NomeArquivoDeclaracao(chave, retificacao);
}

std::string DigestoTabelaServicos(Database& db) {
    const TableDef& t = tableDef("servico_detalhe");
    std::string sql = "SELECT ";
    for (size_t i = 0; i < t.fields.size(); ++i) sql += (i ? ", " : "") + t.fields[i].name;
    sql += " FROM servico_detalhe ORDER BY NR_SERV, DT_INI_SERV";
    Md5 md5;
    Statement st(db, sql);
    while (st.step()) {
        std::string linha;
        for (size_t i = 0; i < t.fields.size(); ++i) {
            if (i) linha += '\t';
            linha += campoCanonico(t.fields[i], st.column(int(i)));
        }
        md5.update(linha + "\n");
    }
    return md5.hex();
}

std::string VersaoTabelaServicos(Database& db) {
    return db.scalar("SELECT DC_SERV FROM servico WHERE NR_SERV = '0'").asString();
}

void GravaDeclaracao(Database& db, const ChaveDeclaracao& chave, const std::string& caminho,
                     const OpcoesGravacao& opcoes) {
    const std::vector<Value> mes = {chave.cnpjCpf, chave.ccm, chave.mes.iso()};
    Leitura declaracao(db, std::string("SELECT * FROM declaracao_servico") + kDoMes);
    declaracao.executa(mes);
    if (!declaracao.proxima()) throw erro("A incidência " + chave.mes.monthText() + " não está declarada.");
    Leitura declarante(db, "SELECT * FROM declarante WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ?");
    declarante.executa({chave.cnpjCpf, chave.ccm});
    if (!declarante.proxima()) throw erro("Declarante não encontrado.");

    // Every line is built before the file is touched for the header records,
    // so a refused text there leaves nothing behind; later ones remove the
    // temporary file as the writer unwinds.
    const std::string cabecalho = Registro0000(declaracao.campos(), VersaoTabelaServicos(db), DigestoTabelaServicos(db));
    const std::string registro0001 = Registro0001(declarante.campos());
    const std::string registro0002 = Registro0002(declaracao.campos());

    ArquivoTemporario arquivo(caminho);
    Escritor e(arquivo);
    e.linha(cabecalho);
    e.linha(registro0001);
    posicao(opcoes.progresso, 7);
    e.linha(registro0002);
    posicao(opcoes.progresso, 8);
    posicao(opcoes.progresso, 9);
    escreveDadosFiscais(db, mes, e);
    posicao(opcoes.progresso, 10);
    Leitura servicos(db, "SELECT * FROM servico_declarante WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? ORDER BY NR_SERV");
    servicos.executa({chave.cnpjCpf, chave.ccm});
    while (servicos.proxima()) e.linha(Registro0010(servicos.campos()));
    posicao(opcoes.progresso, 11);
    arquivo.escreve(Registro0999(e.digesto()) + "\r\n");
    arquivo.conclui(opcoes.antesDeRenomear);
    posicao(opcoes.progresso, 12);
}

}  // namespace zim
