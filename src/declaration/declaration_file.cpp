#include "declaration/declaration_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/progress.h"
#include "declaration/block_writer.h"
#include "declaration/digest.h"
#include "declaration/layout.h"
#include "store/database.h"
#include "store/schema.h"

namespace zim {

namespace {

std::string doisDigitos(unsigned n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The temporary files of the writer are named ".{file}.XXXXXX" in the
// file's folder and held under an exclusive lock (flock) while written: one
// that nobody holds was left by a run that died, and is removed.
bool SobraDoGerador(const std::string& nome) {
    if (nome.size() < 9 || nome[0] != '.' || nome[nome.size() - 7] != '.') return false;
    const std::string declaracao = nome.substr(1, nome.size() - 8);
    for (const std::string_view fim : {std::string_view(".zim"), std::string_view(".zim_retificacao")})
        if (declaracao.size() > fim.size() && declaracao.ends_with(fim)) return true;
    return false;
}

void RemoveSobras(const std::string& pasta) {
    DIR* d = opendir(pasta.empty() ? "." : pasta.c_str());
    if (!d) return;
    while (const dirent* e = readdir(d)) {
        if (!SobraDoGerador(e->d_name)) continue;
        const std::string caminho = pasta + e->d_name;
        const int fd = open(caminho.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // Only a plain file that no running writer holds.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(caminho.c_str());
        close(fd);
    }
    closedir(d);
}

// The temporary file: written in large blocks, synced, then renamed into
// place; removed when anything fails before the rename, and by the next run
// into the folder when the process dies first.
class ArquivoTemporario {
public:
    explicit ArquivoTemporario(const std::string& destino) : destino_(destino) {
        const auto barra = destino.find_last_of('/');
        const std::string pasta = barra == std::string::npos ? std::string() : destino.substr(0, barra + 1);
        const std::string nome = barra == std::string::npos ? destino : destino.substr(barra + 1);
        RemoveSobras(pasta);
        // Another run sweeping the folder may take a file between its
        // creation and its lock: then it is gone, and another is made.
        for (int tentativa = 0; fd_ < 0; ++tentativa) {
            std::string modelo = pasta + "." + nome + ".XXXXXX";
            const int fd = mkostemp(modelo.data(), O_CLOEXEC);
            if (fd < 0) throw erro("Erro na criação do arquivo: \r" + std::string(std::strerror(errno)));
            struct stat st {};
            if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0) {
                fd_ = fd;
                temporario_ = modelo;
            } else {
                close(fd);
                if (tentativa == 10) throw erro("Erro na criação do arquivo: \r" + modelo);
            }
        }
        const mode_t mascara = umask(0);
        umask(mascara);
        fchmod(fd_, 0666 & ~mascara);
    }
    ~ArquivoTemporario() {
        if (!temporario_.empty()) unlink(temporario_.c_str());
        if (fd_ >= 0) close(fd_);
    }

    // Called from the block writer's thread only, until `conclui`.
    void escreve(std::string_view bytes) {
        size_t feito = 0;
        while (feito < bytes.size()) {
            const ssize_t n = write(fd_, bytes.data() + feito, bytes.size() - feito);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) falha();
            feito += size_t(n);
        }
        // Start writing the block to disk now, while the next ones are built:
        // the fsync at the end then waits only for the last blocks.
        sync_file_range(fd_, escrito_, off_t(bytes.size()), SYNC_FILE_RANGE_WRITE);
        escrito_ += off_t(bytes.size());
    }
    // Syncs, calls `antes` and renames; from here on the file is in place.
    // The descriptor, and with it the lock, is kept until the rename: a
    // file without its lock is a leftover to any other run.
    void conclui(const std::function<void()>& antes) {
        if (fsync(fd_) != 0) falha();
        if (antes) antes();
        if (std::rename(temporario_.c_str(), destino_.c_str()) != 0) falha();
        temporario_.clear();
        close(fd_);
        fd_ = -1;
        sincronizaPasta();
    }

private:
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
    off_t escrito_ = 0;
};

// Every record of a file is read from one snapshot of the store: a change
// another program commits meanwhile is in no record of this file and in all
// of the next. Inside a caller's transaction, that one is the snapshot.
class LeituraUnica {
public:
    explicit LeituraUnica(Database& db) : db_(db), propria_(!db.inTransaction()) {
        if (propria_) db_.exec("BEGIN DEFERRED");
    }
    ~LeituraUnica() {
        if (!propria_ || !db_.inTransaction()) return;
        try {
            db_.commit();  // nothing was written: this only ends the read
        } catch (...) {
        }
    }
    LeituraUnica(const LeituraUnica&) = delete;
    LeituraUnica& operator=(const LeituraUnica&) = delete;

private:
    Database& db_;
    const bool propria_;
};

// A statement whose first columns are a record's fields in file order,
// followed by `extras`. Its rows are read by position.
//
// A field the statement is bound to (`fixos`: the field and the number of
// its parameter, as in "CD_CNPJ_CPF_DEC = ?1") has that value in every row;
// it is selected as NULL and packed from the parameter instead of being read
// from each of 100k rows.
class LeituraDoRegistro {
public:
    using Fixos = std::vector<std::pair<const char*, int>>;

    LeituraDoRegistro(Database& db, const LayoutRegistro& layout, const std::string& extras,
                      const std::string& resto, const Fixos& fixos = {})
        : layout_(layout), parametroFixo_(layout.campos.size(), 0),
          valoresFixos_(layout.campos.size()), textosFixos_(layout.campos.size()), lidosFixos_(layout.campos.size()),
          st_(db, "SELECT " + colunas(layout, fixos) + (extras.empty() ? "" : ", " + extras) + " " + resto) {
        for (const auto& [campo, parametro] : fixos) parametroFixo_[size_t(coluna(campo))] = parametro;
    }
    void executa(const std::vector<Value>& parametros) {
        st_.reset();
        for (size_t i = 0; i < parametros.size(); ++i) st_.bind(int(i) + 1, parametros[i]);
        for (size_t i = 0; i < parametroFixo_.size(); ++i)
            if (parametroFixo_[i] > 0) fixa(i, parametros.at(size_t(parametroFixo_[i] - 1)));
    }
    bool proxima() { return st_.step(); }
    // The record packed at the end of `pacote`; a refusal names the row
    // through `onde`, built only then.
    template <class Onde>
    void empacota(Pacote& pacote, bool comEstado, const Onde& onde) const {
        try {
            EmpacotaRegistro(layout_, st_, comEstado, pacote, lidosFixos_);
        } catch (const erro& e) {
            throw erro(std::string(e.what()) + "\r(" + onde() + ")");
        }
    }
    void empacota(Pacote& pacote, bool comEstado) const {
        EmpacotaRegistro(layout_, st_, comEstado, pacote, lidosFixos_);
    }
    // The record's line at the end of `saida`.
    void acrescenta(std::string& saida, bool comEstado) const { AcrescentaRegistro(layout_, st_, comEstado, saida); }
    // The position of a field of the record among the statement's columns.
    int coluna(const char* nome) const {
        for (size_t i = 0; i < layout_.campos.size(); ++i)
            if (std::string_view(layout_.campos[i].campo) == nome) return int(i);
        throw std::logic_error(std::string("campo fora do registro: ") + nome);
    }
    Value campo(const char* nome) const {
        const int i = coluna(nome);
        return parametroFixo_[size_t(i)] > 0 ? valoresFixos_[size_t(i)] : st_.column(i);
    }
    // A field read in place; never one of the fixed ones.
    Statement::ColumnView lido(int coluna) const { return st_.columnView(coluna); }
    // The extra column `extra` (0 for the first).
    Value extra(int extra) const { return st_.column(primeiroExtra() + extra); }

private:
    static std::string colunas(const LayoutRegistro& layout, const Fixos& fixos) {
        std::string sql;
        for (const CampoLayout& f : layout.campos) {
            const bool fixo = std::any_of(fixos.begin(), fixos.end(),
                                          [&](const auto& x) { return std::string_view(x.first) == f.campo; });
            sql += (sql.empty() ? "" : ", ") + (fixo ? std::string("NULL") : std::string(f.campo));
        }
        return sql;
    }
    void fixa(size_t i, const Value& valor) {
        valoresFixos_[i] = valor;
        const Value& v = valoresFixos_[i];
        Statement::ColumnView& c = lidosFixos_[i].emplace();
        if (v.isText()) {
            textosFixos_[i] = v.asString();
            c.type = Statement::ColumnView::Type::Text;
            c.text = textosFixos_[i];
        } else if (v.isInt()) {
            c.type = Statement::ColumnView::Type::Integer;
            c.integer = v.asInt();
        } else if (v.isReal()) {
            c.type = Statement::ColumnView::Type::Real;
            c.real = v.asDouble();
        } else if (!v.isNull()) {
            throw std::logic_error("valor fixo de tipo inesperado");
        }
    }
    int primeiroExtra() const { return int(layout_.campos.size()); }

    const LayoutRegistro& layout_;
    std::vector<int> parametroFixo_;  // by field position; 0 when read from the row
    std::vector<Value> valoresFixos_;
    std::vector<std::string> textosFixos_;                          // their texts, which
    std::vector<std::optional<Statement::ColumnView>> lidosFixos_;  // these views point into
    Statement st_;
};

// The order SQLite gives values of one column: null, then numbers, then
// text byte by byte (a blob, which reads as text here, would sort after
// text in SQLite; no invoice number is stored as one).
int comparaComoSqlite(const Statement::ColumnView& a, const Statement::ColumnView& b) {
    using Tipo = Statement::ColumnView::Type;
    const auto classe = [](Tipo t) { return t == Tipo::Null ? 0 : t == Tipo::Text ? 2 : 1; };
    if (classe(a.type) != classe(b.type)) return classe(a.type) < classe(b.type) ? -1 : 1;
    switch (classe(a.type)) {
        case 0: return 0;
        case 2: return a.text.compare(b.text) < 0 ? -1 : a.text == b.text ? 0 : 1;
    }
    if (a.type == Tipo::Integer && b.type == Tipo::Integer) return a.integer < b.integer ? -1 : a.integer > b.integer;
    const double x = a.type == Tipo::Integer ? double(a.integer) : a.real;
    const double y = b.type == Tipo::Integer ? double(b.integer) : b.real;
    return x < y ? -1 : x > y;
}

std::string daNota(const LeituraDoRegistro& nota) {
    return "nota fiscal " + nota.campo("TP_NF").asString() + " série " + nota.campo("TP_SERIE_NF").asString() +
           " nº " + nota.campo("NR_NF").asString() + ", serviço " + nota.campo("NR_SERV").asString();
}

void posicao(Progress* p, int n) {
    if (p) p->setPosition(n);
}

const char* kDoMes = " WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ?";
const char* kDoServico =
    " WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ? AND TP_DF = ? AND NR_SERV = ?";
// The index on the month's keys and the invoice key gives a month's invoices
// of one service in key order, without a sort and without touching other
// months.
const char* kNotasDoServico = "FROM nf_emitida INDEXED BY nf_emitida__i_nf_emitida_mes_numero WHERE "
                              "CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ? AND TP_DF = ? AND NR_SERV = ?";
// The fields a statement on one declared service is bound to (kDoServico).
const LeituraDoRegistro::Fixos kFixosDoServico = {{"CD_CNPJ_CPF_DEC", 1}, {"DT_MES", 3}, {"TP_DF", 4}, {"NR_SERV", 5}};
// The same for the children of one type and series (filhosDaFaixa).
const LeituraDoRegistro::Fixos kFixosDaFaixa = {{"CD_CNPJ_CPF_DEC", 1}, {"TP_NF", 3}, {"TP_SERIE_NF", 4}};
// The rows of a child table whose invoices have one type and series and a
// number in a range, in key order.
std::string filhosDaFaixa(const std::string& tabela, const std::string& ordem) {
    return "FROM " + tabela +
           " WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND TP_NF = ? AND TP_SERIE_NF = ? AND NR_NF BETWEEN ? AND ?"
           " ORDER BY NR_NF, " + ordem;
}

// Records 0004 to 0006 of one declared service, in invoice key order.
//
// The invoices are read one type and series at a time, by number; the
// deductions and complements of that type and series in the same number
// range are read alongside in the same order, and each child goes after the
// invoice with its number. Children of invoices of other months or services
// that fall in the range are passed over. One range read per table and
// series instead of two lookups per invoice.
class NotasDoServico {
public:
    explicit NotasDoServico(Database& db)
        : primeiraSerie_(db, std::string("SELECT TP_NF, TP_SERIE_NF, NR_NF ") + kNotasDoServico +
                                 " ORDER BY TP_NF, TP_SERIE_NF, NR_NF LIMIT 1"),
          proximaSerie_(db, std::string("SELECT TP_NF, TP_SERIE_NF, NR_NF ") + kNotasDoServico +
                                " AND (TP_NF, TP_SERIE_NF, NR_NF) > (?6, ?7, ?8) ORDER BY TP_NF, TP_SERIE_NF, NR_NF LIMIT 1"),
          ultimaDaSerie_(db,
                         std::string("SELECT MAX(NR_NF) ") + kNotasDoServico + " AND TP_NF = ?6 AND TP_SERIE_NF = ?7"),
          notas_(db, kRegistro0004, "",
                 std::string(kNotasDoServico) + " AND TP_NF = ? AND TP_SERIE_NF = ? ORDER BY NR_NF",
                 {{"CD_CNPJ_CPF_DEC", 1}, {"DT_MES", 3}, {"TP_DF", 4}, {"NR_SERV", 5}, {"TP_NF", 6},
                  {"TP_SERIE_NF", 7}}),
          deducoes_(db, kRegistro0005, "", filhosDaFaixa("deducao", "CD_CNPJ_CPF_DED, NR_DOC_DED, TP_DED"),
                    kFixosDaFaixa),
          complementos_(db, kRegistro0006, "", filhosDaFaixa("nf_complemento", "IN_COMPL_NF"), kFixosDaFaixa) {}

    void escreve(const std::vector<Value>& servico, bool comEstado, EscritorEmBlocos& e) {
        std::vector<Value> serie = servico;  // the service, then TP_NF and TP_SERIE_NF
        Statement* busca = &primeiraSerie_;
        for (;;) {
            executa(*busca, serie);
            if (!busca->step()) break;
            const Value tipo = busca->column(0), serieNf = busca->column(1), primeira = busca->column(2);
            serie.resize(servico.size());
            serie.push_back(tipo);
            serie.push_back(serieNf);
            executa(ultimaDaSerie_, serie);
            ultimaDaSerie_.step();
            notas_.executa(serie);
            const Value ultima = ultimaDaSerie_.column(0);
            const std::vector<Value> faixa = {servico[0], servico[1], tipo, serieNf, primeira, ultima};
            deducoes_.executa(faixa);
            complementos_.executa(faixa);
            escreveSerie(comEstado, e);
            serie.push_back(ultima);  // the next series starts after this one's last invoice
            busca = &proximaSerie_;
        }
    }

private:
    static void executa(Statement& st, const std::vector<Value>& parametros) {
        st.reset();
        for (size_t i = 0; i < parametros.size(); ++i) st.bind(int(i) + 1, parametros[i]);
    }

    void escreveSerie(bool comEstado, EscritorEmBlocos& e) {
        bool haDeducao = deducoes_.proxima(), haComplemento = complementos_.proxima();
        while (notas_.proxima()) {
            const auto onde = [&] { return daNota(notas_); };
            e.registro([&](Pacote& s) { notas_.empacota(s, comEstado, onde); });
            const CampoLido numero = notas_.lido(nrNota_);
            haDeducao = filhos(deducoes_, nrDeducao_, haDeducao, numero, [&] {
                e.registro([&](Pacote& s) {
                    deducoes_.empacota(s, comEstado, [&] {
                        return "dedução nº " + deducoes_.campo("NR_DOC_DED").asString() + " da " + onde();
                    });
                });
            });
            haComplemento = filhos(complementos_, nrComplemento_, haComplemento, numero, [&] {
                e.registro([&](Pacote& s) {
                    complementos_.empacota(s, comEstado, [&] { return "complemento da " + onde(); });
                });
            });
        }
        // The range ends at the series' last invoice, so every child in it
        // was either written or passed over; one left would be one lost.
        if (haDeducao || haComplemento)
            throw std::logic_error("deduções ou complementos fora da ordem das notas fiscais");
    }

    // Passes over the children before the current invoice and writes its
    // own; false once the child statement is exhausted. Each child's number
    // is read once.
    template <class Escreve>
    static bool filhos(LeituraDoRegistro& filho, int coluna, bool ha, const CampoLido& numeroDaNota,
                       const Escreve& escreve) {
        for (; ha; ha = filho.proxima()) {
            const int ordem = comparaComoSqlite(filho.lido(coluna), numeroDaNota);
            if (ordem > 0) break;
            if (ordem == 0) escreve();
        }
        return ha;
    }

    // The types and series of a service's invoices are found one seek each
    // in the index, never by walking the month's invoices. The next series
    // is sought after the whole key of the last invoice: with only type and
    // series in the row value, SQLite seeks to that series' first invoice
    // and passes over all of them.
    Statement primeiraSerie_, proximaSerie_, ultimaDaSerie_;
    LeituraDoRegistro notas_, deducoes_, complementos_;
    // Where NR_NF is in each statement.
    const int nrNota_ = notas_.coluna("NR_NF"), nrDeducao_ = deducoes_.coluna("NR_NF"),
              nrComplemento_ = complementos_.coluna("NR_NF");
};

// Records 0003 to 0009 of every declared service of the month, in key order.
void escreveDadosFiscais(Database& db, const std::vector<Value>& mes, bool comEstado, EscritorEmBlocos& e) {
    LeituraDoRegistro dados(db, kRegistro0003, "",
                            std::string("FROM dado_fiscal") + kDoMes + " ORDER BY TP_DF, NR_SERV");
    NotasDoServico notas(db);
    LeituraDoRegistro ingressos(db, kRegistro0007, "NR_SEQ_ING",
                                std::string("FROM ingresso INDEXED BY ingresso__i_ingresso_mes_seq") + kDoServico +
                                    " ORDER BY NR_SEQ_ING",
                                kFixosDoServico);
    LeituraDoRegistro documentos(
        db, kRegistro0008, "NR_SEQ_DOC",
        std::string("FROM documento_recebido INDEXED BY documento_recebido__i_docto_recebido_mes_seq") + kDoServico +
            " ORDER BY NR_SEQ_DOC",
        kFixosDoServico);
    LeituraDoRegistro regime(db, kRegistro0009, "", std::string("FROM dado_fiscal_regime") + kDoServico);

    dados.executa(mes);
    while (dados.proxima()) {
        e.registro([&](Pacote& s) { dados.empacota(s, comEstado); });
        std::vector<Value> servico = mes;
        servico.push_back(dados.campo("TP_DF"));
        servico.push_back(dados.campo("NR_SERV"));
        notas.escreve(servico, comEstado, e);
        ingressos.executa(servico);
        while (ingressos.proxima())
            e.registro([&](Pacote& s) {
                ingressos.empacota(s, comEstado, [&] {
                    return "bilhete de sequência " + ingressos.extra(0).asString() + ", serviço " +
                           ingressos.campo("NR_SERV").asString();
                });
            });
        documentos.executa(servico);
        while (documentos.proxima())
            e.registro([&](Pacote& s) {
                documentos.empacota(s, comEstado, [&] {
                    return "documento de serviço tomado de sequência " + documentos.extra(0).asString();
                });
            });
        regime.executa(servico);
        if (regime.proxima()) e.registro([&](Pacote& s) { regime.empacota(s, comEstado); });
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
    const bool comEstado = MesComEstado(chave.mes);
    const LeituraUnica leitura(db);
    LeituraDoRegistro declaracao(db, kRegistro0002, "", std::string("FROM declaracao_servico") + kDoMes);
    declaracao.executa(mes);
    if (!declaracao.proxima()) throw erro("A incidência " + chave.mes.monthText() + " não está declarada.");
    LeituraDoRegistro declarante(db, kRegistro0001, "",
                                 "FROM declarante WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ?");
    declarante.executa({chave.cnpjCpf, chave.ccm});
    if (!declarante.proxima()) throw erro("Declarante não encontrado.");

    // The header records are built before the file is touched, so a refused
    // text there leaves nothing behind; later ones remove the temporary file
    // as the writer unwinds.
    Statement cabecalho(db, std::string("SELECT CD_CNPJ_CPF_DEC, DT_MES, IN_RET_DS FROM declaracao_servico") + kDoMes);
    for (size_t i = 0; i < mes.size(); ++i) cabecalho.bind(int(i) + 1, mes[i]);
    cabecalho.step();
    std::string registro0000, registro0001, registro0002;
    AcrescentaRegistro0000(cabecalho, VersaoTabelaServicos(db), DigestoTabelaServicos(db), registro0000);
    declarante.acrescenta(registro0001, comEstado);
    declaracao.acrescenta(registro0002, comEstado);

    ArquivoTemporario arquivo(caminho);
    EscritorEmBlocos e([&](std::string_view bytes) { arquivo.escreve(bytes); });
    e.linha(registro0000);
    e.linha(registro0001);
    posicao(opcoes.progresso, 7);
    e.linha(registro0002);
    posicao(opcoes.progresso, 8);
    posicao(opcoes.progresso, 9);
    escreveDadosFiscais(db, mes, comEstado, e);
    posicao(opcoes.progresso, 10);
    LeituraDoRegistro servicos(db, kRegistro0010, "",
                               "FROM servico_declarante WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? ORDER BY NR_SERV");
    servicos.executa({chave.cnpjCpf, chave.ccm});
    while (servicos.proxima()) e.registro([&](Pacote& s) { servicos.empacota(s, comEstado); });
    posicao(opcoes.progresso, 11);
    arquivo.escreve(Registro0999(e.conclui()) + "\r\n");
    arquivo.conclui(opcoes.antesDeRenomear);
    posicao(opcoes.progresso, 12);
}

}  // namespace zim
