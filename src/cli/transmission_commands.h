#pragma once
// zim-cli transmitir: declaration files sent to the declaration server, with
// the checks of the files chosen and the log the window shows; zim-cli
// protocolo: the protocols received, as text or as one PDF.
namespace zim {

struct Sistema;
struct Opcoes;

int ComandoTransmitir(Sistema& sistema, const Opcoes& opcoes);
int ComandoProtocolo(const Opcoes& opcoes);

}  // namespace zim
