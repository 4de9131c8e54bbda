#include "declaration/analysis_work.h"

#include "base/globals.h"
#include "base/progress.h"
#include "domain/vocabularies.h"
#include "store/batch.h"
#include "store/database.h"
#include "store/queries.h"

namespace zim::analise {

namespace {

// Corrections are committed in batches: a 100k-invoice month must not pay
// one synchronous commit per corrected row.
constexpr int kCorrecoesPorLote = 2000;

const Date k1900(1900, 1, 1);

}  // namespace

bool anteriorA1900(const Value& data) {
    auto d = data.asDate();
    return !d || *d < k1900;
}

Trabalho::Trabalho(Database& db_, EstadoAnalise& estado_, Progress* progresso)
    : db(db_), estado(estado_), servicos(db_), locais(db_), progresso_(progresso), loteProprio_(!db_.inTransaction()) {}

Trabalho::~Trabalho() = default;

bool Trabalho::foraDoMunicipio() const { return tpDec == QualificacaoForaMunicipio; }

// A caller that already holds a transaction (a batch of its own) keeps the
// corrections in it. Otherwise the first correction begins the batches, so a
// month with nothing to correct never takes the store's write lock.
void Trabalho::conta() {
    if (!loteProprio_) return;
    if (!lote_) lote_ = std::make_unique<BatchTransaction>(db, kCorrecoesPorLote);
    lote_->countRow();
}

void Trabalho::gravaJa(const std::string& sql, const std::vector<Value>& params) {
    conta();
    auto st = db.prepared(sql);
    for (size_t i = 0; i < params.size(); ++i) st->bind(int(i + 1), params[i]);
    while (st->step()) {
    }
}

void Trabalho::gravaSeSemErros(const std::string& sql, const std::vector<Value>& params) {
    if (estado.QtdErros == 0) gravaJa(sql, params);
}

bool Trabalho::interrompida() {
    if (!interrompida_ && progresso_ && progresso_->cancelled()) interrompida_ = true;
    return interrompida_;
}

void Trabalho::encerra() {
    if (lote_) lote_->commit();
    lote_.reset();
}

std::vector<Value> Trabalho::chaveDoServico(const ServicoDeclarado& s) const {
    return {cnpj, ccm, mes, s.tpDf, s.nrServ};
}

std::int64_t Trabalho::percorre(const std::string& tabela, const std::string& colunas, const ServicoDeclarado& servico,
                                const std::function<void(std::vector<Linha>&)>& bloco) {
    const std::string sql = "SELECT rowid, " + colunas + " FROM " + tabela +
                            " WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ? AND TP_DF = ? AND NR_SERV = ?"
                            " AND rowid > ? ORDER BY rowid LIMIT " +
                            std::to_string(kLinhasPorBloco);
    const std::vector<Value> chave = chaveDoServico(servico);
    std::int64_t ultimo = 0, lidas = 0;
    std::vector<Linha> linhas;
    while (!interrompida()) {
        linhas.clear();
        {
            // The statement is given back before the block is checked, so the
            // corrections of the block are written with no read open.
            auto st = db.prepared(sql);
            for (size_t i = 0; i < chave.size(); ++i) st->bind(int(i + 1), chave[i]);
            st->bind(int(chave.size() + 1), ultimo);
            const int n = st->columnCount();
            while (st->step()) {
                Linha l(static_cast<size_t>(n));
                for (int c = 0; c < n; ++c) l[size_t(c)] = st->column(c);
                linhas.push_back(std::move(l));
            }
        }
        if (linhas.empty()) break;
        lidas += std::int64_t(linhas.size());
        ultimo = linhas.back()[0].asInt();
        bloco(linhas);
        if (int(linhas.size()) < kLinhasPorBloco) break;
    }
    return lidas;
}

}  // namespace zim::analise
