#include "declaration/analysis.h"

#include "base/progress.h"
#include "store/dtm.h"

namespace zim {

void EstadoAnalise::linha(const std::string& texto) {
    if (escreve) escreve(texto);
}

void EstadoAnalise::erro(const std::string& texto) {
    linha("Erro : " + std::to_string(++QtdErros) + texto);
    linha("");
}

void EstadoAnalise::aviso(const std::string& texto) {
    linha("Aviso : " + std::to_string(++QtdAvisos) + texto);
    linha("");
}

namespace {

VereditoAnalise veredito(EstadoAnalise& e) {
    e.RespostaAnalise.clear();
    if (e.QtdErros > 0) {
        if (e.ModoGeracao)
            e.linha("Arquivo de declaração não pode ser gerado. Total de erros:" + std::to_string(e.QtdErros) + ".");
        return VereditoAnalise::ComErros;
    }
    if (e.QtdAvisos > 0) {
        e.linha("");
        e.linha("Arquivo de declaração verificado com alertas, mas pode ser gerado!");
        return VereditoAnalise::ComAvisos;
    }
    if (!e.ModoGeracao) e.linha("Análise concluída com sucesso. O arquivo desta incidência pode ser gerado.");
    return VereditoAnalise::SemResultados;
}

}  // namespace

// The checks of the registered services, the declared services with their
// documents and the invoice numbering come with the analysis work; until
// then only the verdict of what the caller's own checks found is given.
VereditoAnalise AnalisaDeclaracao(TdtmClone&, const Date&, EstadoAnalise& estado, Progress*) {
    return veredito(estado);
}

}  // namespace zim
