/*
 * Drives one upload. alimenta hands each compressed chunk to the inflater, whose callback sends
 * every inflated piece to the check first and then to the temporary file. conclui reads the
 * inflater's final state and then the check's verdict. Only when both pass does the folder keep
 * the file and give it a protocol, whose text becomes the answer. The status is 202 instead of 201
 * when the person responsible differs from the one before for the same key.
 */
#include "receiving.h"

#include <ctime>

namespace zim {

// localtime_r fills a tm owned here, so concurrent requests share no static buffer. The 32 bytes
// hold the 19 characters of the format and the terminator.
std::string MomentoAtual() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char texto[32];
    std::strftime(texto, sizeof texto, "%d/%m/%Y %H:%M:%S", &local);
    return texto;
}

namespace {

// True only when an earlier declaration exists for the key and its CPF string differs, so the
// first declaration of a key never counts as a change.
bool responsavelMudou(const PastaDeRecebimento::Guardada& g) {
    return g.anterior && g.anterior->cpfResponsavel != g.recebida.cpfResponsavel;
}

}  // namespace

// The limit goes to the inflater and is also kept to quote in the 413 text. The temporary file is
// created at once, so construction can throw before any byte arrives.
Recebimento::Recebimento(PastaDeRecebimento& pasta, std::uint64_t tamanhoMaximo)
    : pasta_(pasta), tamanhoMaximo_(tamanhoMaximo), inflador_(tamanhoMaximo), arquivo_(pasta.caminho()) {}

void Recebimento::alimenta(std::string_view comprimido) {
    inflador_.alimenta(comprimido, [this](std::string_view inflado) {
        conferencia_.alimenta(inflado);
        arquivo_.escreve(inflado);
    });
}

Resposta Recebimento::conclui() {
    // Any inflater state other than these two answers 400.
    switch (inflador_.estado()) {
        case InfladorZlib::Estado::Completo: break;
        case InfladorZlib::Estado::GrandeDemais:
            return {413, "Arquivo recusado: descompactado, passa de " + std::to_string(tamanhoMaximo_) + " bytes."};
        default: return {400, "O corpo da requisição não é um arquivo compactado no formato zlib."};
    }
    // The check is consulted only after a complete stream, so a size or compression refusal comes
    // first.
    if (const auto recusa = conferencia_.conclui()) return {422, "Arquivo recusado: " + *recusa + "."};
    const DeclaracaoRecebida& d = conferencia_.declaracao();
    const std::string recebidaEm = MomentoAtual();
    // Only an accepted file is moved into place. A refused one is deleted by the ArquivoTemporario
    // destructor.
    const PastaDeRecebimento::Guardada g = pasta_.guarda(arquivo_, d);
    return {responsavelMudou(g) ? 202 : 201, TextoDoProtocolo(d, g, recebidaEm)};
}

std::string TextoDoProtocolo(const DeclaracaoRecebida& d, const PastaDeRecebimento::Guardada& g,
                             const std::string& recebidaEm) {
    std::string t = "PROTOCOLO DE ENTREGA DA DECLARAÇÃO MENSAL DO ISS\n"
                    "Município de Água Roxa\n\n";
    t += "Protocolo: " + NumeroDoProtocolo(g.recebida.protocolo) + "\n";
    t += "CNPJ/CPF do declarante: " + d.cnpjCpf + "\n";
    t += "CCM: " + d.ccm + "\n";
    t += "Mês de incidência: " + d.mes.monthText() + "\n";
    t += std::string("Declaração: ") + (d.retificacao ? "retificadora" : "normal") + "\n";
    t += "Responsável: CPF " + d.cpfResponsavel + " - " + d.nomeResponsavel + "\n";
    t += "Recebida em: " + recebidaEm + "\n";
    t += "MD5 do arquivo: " + d.md5 + "\n";
    t += "Tamanho do arquivo: " + std::to_string(d.tamanho) + " bytes\n";
    // The notice quotes the earlier protocol and CPF beside the new ones.
    if (responsavelMudou(g))
        t += "\nAtenção: o responsável por esta declaração difere do da declaração recebida antes para o mesmo "
             "mês (protocolo " + NumeroDoProtocolo(g.anterior->protocolo) + ", CPF " + g.anterior->cpfResponsavel +
             ").\n";
    return t;
}

}  // namespace zim
