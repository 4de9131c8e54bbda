/*
 * Imports a text file in two passes, each opening its own `LeitorDeLinhas`. `analisa` numbers the
 * non-empty lines and checks each one's length, declarant identifier and registration, then runs
 * the kind's own line checks through `LinhasDoTipo`. For each new run of a declarant with several
 * CCMs, it asks which CCM applies and records the answer in `trechos_`. Only when analysis ends
 * with no error does `carrega` reread the file inside a `Transaction`, map each line to its
 * recorded CCM by line number, and hand it to the kind's `carrega`. The commit waits for the whole
 * file and an unchanged-file check. Errors and warnings are numbered as they are counted and
 * written through `escreve`.
 */
#include "interchange/text_import.h"

#include <map>

#include "base/errors.h"
#include "base/progress.h"
#include "domain/identifiers.h"
#include "fixed_width/cells.h"
#include "interchange/line_kind.h"
#include "interchange/text_reader.h"
#include "store/database.h"

namespace zim {

namespace {

// The run of lines a declarant with several CCMs was given a CCM for.
struct Trecho {
    // Counted over non-empty lines only, as both passes number them, so it is not the physical
    // line number.
    std::uint64_t primeiraLinha;  // report number of its first line
    std::string identificador, ccm;
};

std::string semBrancos(std::string_view s) { return std::string(celula::LeTexto(s)); }

// The declarant of a line: characters 1 to 14 when they are a CNPJ, else
// characters 4 to 14 (a CPF written after "000").
std::string identificadorDaLinha(const std::string& linha) {
    // A 14-character value that passes the CNPJ check wins; otherwise the 11 characters from
    // position 4 are taken.
    const std::string campo = semBrancos(celula::Corta(linha, 1, 14));
    if (VerificaCNPJ(campo)) return campo;
    return semBrancos(celula::Corta(linha, 4, 11));
}

// Deducao leaves the switch to the final return, giving deductions their own line handler.
std::unique_ptr<LinhasDoTipo> linhasDoTipo(TipoDeLinha tipo, Database& db) {
    switch (tipo) {
        case TipoDeLinha::NotaEmitida: return LinhasDeNotas(db);
        case TipoDeLinha::Bilhete: return LinhasDeBilhetes(db);
        case TipoDeLinha::DocumentoRecebido: return LinhasDeDocumentos(db);
        case TipoDeLinha::Deducao: break;
    }
    return LinhasDeDeducoes(db);
}

class Importacao {
public:
    Importacao(Database& db, const std::string& caminho, const OpcoesDeImportacao& o)
        : db_(db), caminho_(caminho), o_(o), tipo_(linhasDoTipo(o.tipo, db)) {
        // Passes the question callback into the state that the kind's `confere` receives on every
        // line.
        pergunta_.pergunta = o.pergunta;
    }

    ResultadoDaImportacao executa() {
        escreve("Analisando arquivo ...");
        escreve("");
        // A refused or cancelled analysis returns the default result: `importado` false and zero
        // records.
        if (!analisa()) return {};
        return carrega();
    }

private:
    void escreve(const std::string& texto) {
        if (o_.escreve) o_.escreve(texto);
    }
    void entrada(const std::string& texto) {
        escreve(texto);
        escreve("");
    }
    void contaErro(std::uint64_t n, const std::string& mensagem, const char* registro = "Registro: ",
                   bool linhaEmBranco = true) {
        const std::string texto = registro + std::to_string(n) + " Erro: " + std::to_string(++erros_) + mensagem;
        if (linhaEmBranco) entrada(texto);
        else escreve(texto);
    }
    void contaAviso(std::uint64_t n, const std::string& mensagem, const char* rotulo = " Aviso: ") {
        entrada("Registro: " + std::to_string(n) + rotulo + std::to_string(++avisos_) + mensagem);
    }
    bool cancelado() const { return o_.progresso && o_.progresso->cancelled(); }
    // Percent is `bytesLidos * 100 / tamanho`; for an empty file the position is not set, which
    // avoids a division by zero.
    void progride(const LeitorDeLinhas& leitor) {
        if (o_.progresso && leitor.tamanho() > 0)
            o_.progresso->setPosition(int(leitor.bytesLidos() * 100 / leitor.tamanho()));
    }

    // --- analysis ---------------------------------------------------------------------

    bool analisa() {
        LeitorDeLinhas leitor(caminho_);
        if (o_.progresso) o_.progresso->start("Analisando arquivo ...", 100);
        LeitorDeLinhas::Linha l;
        std::uint64_t n = 0;
        // Starts with a value no line yields, so the first line always opens a run.
        std::string atual = "PRIMEIRO";
        while (leitor.proxima(l)) {
            // Tested before each line is read, so the stop comes at the line after the count
            // passes 50.
            if (erros_ > 50) {
                escreve("Importação cancelada! Total de erros superior a 50.");
                return false;
            }
            // Empty lines are neither numbered nor checked, which keeps the numbering the same as
            // in `carrega`.
            if (l.erro.empty() && l.texto.empty()) continue;  // empty lines are not numbered
            ++n;
            progride(leitor);
            if (cancelado()) {
                escreve("Importação cancelada!");
                return false;
            }
            // An unreadable line ends analysis at once. A wrong length does too, while identifier
            // and registration errors let analysis go on.
            if (!l.erro.empty()) {
                contaErro(n, "- A linha " + l.erro + ".");
                return false;
            }
            if (!confereTamanho(n, l.texto)) return false;
            const std::string id = identificadorDaLinha(l.texto);
            // A run changes whenever the identifier differs from the previous line, so a declarant
            // seen in two separate runs is asked for its CCM twice.
            const bool novoTrecho = id != atual;
            atual = id;
            if (novoTrecho) pergunta_.primeiraLinhaDoDeclarante = true;
            confereIdentificador(n, l.texto, id);
            const auto declarantes = declarantesDe(id);
            // An unregistered declarant's line is counted as an error and skipped, with no CCM
            // choice or line check.
            if (declarantes.empty()) {
                contaErro(n, "- Declarante não está cadastrado. Cadastre este declarante no sistema antes de importar os "
                        "dados.");
                continue;
            }
            if (novoTrecho && !escolheCcm(n, id, declarantes)) return false;
            if (!confereLinha(n, l.texto, id)) return false;
        }
        if (leitor.mudouDesdeAAbertura()) {
            contaErro(n, "- O arquivo foi alterado por outro programa durante a importação. Importe-o de novo.");
            return false;
        }
        if (erros_ > 0) {
            escreve("- Importação não poderá ser feita.");
            return false;
        }
        return true;
    }

    bool confereTamanho(std::uint64_t n, const std::string& linha) {
        if (tipo_->tamanhoAceito(linha.size())) return true;
        contaErro(n, tipo_->mensagemDeTamanho(linha.size()));
        return false;
    }

    // Refuses a blank field, the all-zero and all-one values in both lengths, and any value that
    // fails both check digits.
    void confereIdentificador(std::uint64_t n, const std::string& linha, const std::string& id) {
        if (celula::EmBranco(celula::Corta(linha, 1, 14))) {
            contaErro(n, "- CNPJ ou CPF do declarante não preenchido.");
        } else if (id == "00000000000000" || id == "00000000000" || id == "11111111111" || id == "11111111111111" ||
                   (!VerificaCNPJ(id) && !VerificaCPF(id))) {
            contaErro(n, "- CNPJ ou CPF do declarante inválido.");
        }
    }

    struct Declarante {
        std::string ccm;
        // True when the declarant's TP_DEC is "2".
        bool fora;
    };
    std::vector<Declarante> declarantesDe(const std::string& id) {
        // Ordered by CCM, so the CCM window lists the choices in ascending order.
        auto st = db_.prepared("SELECT CD_CCM_DEC, TP_DEC FROM declarante WHERE CD_CNPJ_CPF_DEC = ? ORDER BY CD_CCM_DEC");
        st->bind(1, id);
        std::vector<Declarante> d;
        while (st->step()) d.push_back({st->column(0).asString(), st->column(1).asString() == "2"});
        return d;
    }

    // The CCM of the run of lines that begins at line `n`.
    bool escolheCcm(std::uint64_t n, const std::string& id, const std::vector<Declarante>& declarantes) {
        // A single declarant takes its CCM without asking and records no run; `carrega` looks it
        // up the same way.
        if (declarantes.size() == 1) {
            ccm_ = declarantes[0].ccm;
            return true;
        }
        std::vector<std::string> ccms;
        for (const Declarante& d : declarantes) ccms.push_back(d.ccm == "0" ? SemCcm : d.ccm);
        // A missing callback or a nullopt answer cancels the import.
        const auto escolhido = o_.escolheCcm ? o_.escolheCcm(id, ccms) : std::nullopt;
        if (!escolhido) {
            escreve("Importação cancelada!\r\r");
            return false;
        }
        // SemCcm maps back to "0" before it is stored, both for this run and for `carrega`.
        ccm_ = *escolhido == SemCcm ? "0" : *escolhido;
        trechos_.push_back({n, id, ccm_});
        return true;
    }

    bool confereLinha(std::uint64_t n, const std::string& linha, const std::string& id) {
        bool fora = false;
        for (const Declarante& d : declarantesDe(id))
            if (d.ccm == ccm_) fora = d.fora;
        // `fora` is found for the chosen CCM. Each entry that the kind's check returns is reported
        // with the label and spacing its type asks for.
        for (const EntradaDaLinha& e : tipo_->confere(linha, {id, ccm_, fora}, pergunta_)) {
            switch (e.tipo) {
                case EntradaDaLinha::Tipo::Erro: contaErro(n, e.texto); break;
                case EntradaDaLinha::Tipo::ErroComEspaco: contaErro(n, e.texto, "Registro : "); break;
                case EntradaDaLinha::Tipo::ErroSemLinhaEmBranco: contaErro(n, e.texto, "Registro: ", false); break;
                case EntradaDaLinha::Tipo::Aviso: contaAviso(n, e.texto); break;
                case EntradaDaLinha::Tipo::AvisoComEspaco: contaAviso(n, e.texto, " Aviso : "); break;
                // Counts an error but writes the text like EntradaInteira, without an error
                // number.
                case EntradaDaLinha::Tipo::ErroInteiro: ++erros_; [[fallthrough]];
                case EntradaDaLinha::Tipo::EntradaInteira: entrada("Registro: " + std::to_string(n) + " " + e.texto);
            }
        }
        // `erros_` is cumulative, so an error from any earlier line also ends analysis here.
        if (erros_ == 0) return true;
        escreve("\rArquivo não pode ser importado. Total de erros:" + std::to_string(erros_));
        if (o_.progresso) o_.progresso->setPosition(0);
        return false;
    }

    // --- loading ----------------------------------------------------------------------

    ResultadoDaImportacao carrega() {
        escreve("Analise concluída!");
        escreve("");
        escreve("Carregando arquivo ...");
        escreve("");
        if (o_.progresso) o_.progresso->start("Carregando arquivo ...", 100);
        ResultadoDaImportacao r;
        // Any exception, from the reader, the kind or `at`, leaves the loop before `commit` and
        // writes its text to the report.
        try {
            Transaction t(db_);
            LeitorDeLinhas leitor(caminho_);
            LeitorDeLinhas::Linha l;
            std::uint64_t n = 0;
            size_t trecho = 0;
            while (leitor.proxima(l)) {
                // Analysis refused every line with a reading error, so skipping only empty text
                // gives the same numbering as the first pass.
                if (l.texto.empty()) continue;
                ++n;
                progride(leitor);
                if (cancelado()) {
                    escreve("Importação cancelada! Nada do arquivo foi gravado.");
                    return {};
                }
                while (trecho + 1 < trechos_.size() && trechos_[trecho + 1].primeiraLinha <= n) ++trecho;
                const std::string id = identificadorDaLinha(l.texto);
                const auto declarantes = declarantesDe(id);
                // `at` throws when a multi-CCM declarant has no recorded run, which aborts the
                // load.
                std::string ccm = declarantes.size() == 1 ? declarantes[0].ccm : trechos_.at(trecho).ccm;
                bool fora = false;
                for (const Declarante& d : declarantes)
                    if (d.ccm == ccm) fora = d.fora;
                // A record counts only when the kind's `carrega` returns true.
                if (tipo_->carrega(n, l.texto, {id, ccm, fora}, [this](const std::string& t) { entrada(t); }))
                    ++r.registros;
            }
            // Checked before the commit, so a file rewritten between or during the passes is not
            // kept.
            if (leitor.mudouDesdeAAbertura())
                throw erro("o arquivo foi alterado por outro programa durante a importação");
            t.commit();
        } catch (...) {
            escreve("Ocorreu um erro na importação do arquivo: " + textOfCurrentException());
            return {};
        }
        if (o_.progresso) o_.progresso->setPosition(0);
        escreve("");
        escreve("Importação executada com sucesso. Total de registros importados: " + std::to_string(r.registros));
        r.importado = true;
        return r;
    }

    Database& db_;
    const std::string caminho_;
    const OpcoesDeImportacao& o_;
    std::unique_ptr<LinhasDoTipo> tipo_;
    PerguntaDaImportacao pergunta_;
    int erros_ = 0, avisos_ = 0;
    std::string ccm_;
    std::vector<Trecho> trechos_;
};

}  // namespace

// True when the table has at least one row for the declarant, CCM and month.
bool TemLinhasNoMes(Database& db, const char* tabela, const DeclaranteDaImportacao& d, const Date& mes) {
    // `tabela` is one of the program's own table names, never typed text.
    auto st = db.prepared(std::string("SELECT 1 FROM ") + tabela +
                          " WHERE CD_CNPJ_CPF_DEC = ? AND CD_CCM_DEC = ? AND DT_MES = ? LIMIT 1");
    st->bind(1, d.identificador);
    st->bind(2, d.ccm);
    st->bind(3, mes);
    return st->step();
}

ResultadoDaImportacao ImportaArquivoTexto(Database& db, const std::string& caminho, const OpcoesDeImportacao& o) {
    Importacao importacao(db, caminho, o);
    return importacao.executa();
}

}  // namespace zim
