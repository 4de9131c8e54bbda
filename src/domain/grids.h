#pragma once
// Names of the grids that show the document views, as the rules name them in
// their return-column requests (AppSession::requestReturnColumn).
namespace zim::grade {

inline constexpr const char* NF_emitida = "grdNF_emitida";
inline constexpr const char* IngressoChancelado = "grdIngressoChancelado";
inline constexpr const char* IngressoConsumido = "grdIngressoConsumido";
inline constexpr const char* Documento_recebido = "grdDocumento_recebido";
inline constexpr const char* Deducoes_Subempreitadas = "grdDeducoes_Subempreitadas";
inline constexpr const char* Deducoes_Materiais = "grdDeducoes_Materiais";

}  // namespace zim::grade
