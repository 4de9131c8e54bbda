/*
 * Holds the text of each named query as a constant that Query runs, binding its :name parameters
 * by name, so a parameter written twice in one text takes a single value. The summary queries
 * group one declarant's month by service and rate and add rounded amounts. The others list or look
 * up rows for screens and checks.
 */
#include "store/queries.h"

// Notes on the dialect:
// - dates are "YYYY-MM-DD" text, so comparisons follow the calendar;
// - a month, its reduction, a deduction total or a service's exemption that
//   is absent counts as 0, as the interactive computation of invoices does;
// - the summary queries give amounts as whole numbers of ten-thousandths:
//   each row's amount is computed with the operations of the rules that
//   calculate it on screen (CalculaNF, CalculaIngresso), in the same order on
//   the same doubles, taken to ten-thousandths by dez_milesimos() (Currency's
//   rounding, ties to even, registered on every connection) and added
//   exactly, so a group of 100k rows adds up to what "Calcular Imposto" adds;
//   the report cuts them to cents.

namespace zim::sql {

// Lists each month in which the declarant has a declaration, once, newest first: ISO text sorts in
// calendar order.
const char* const qryMesIncidencia = R"(
select distinct dt_mes from declaracao_servico
where cd_cnpj_cpf_dec = :p_cd_cnpj_cpf_dec
and cd_ccm_dec = :p_cd_ccm_dec
order by dt_mes desc)";

const char* const qryServicoDeclarado = R"(
select nr_serv from dado_fiscal
where cd_cnpj_cpf_dec = :p_cd_cnpj_cpf_dec
and cd_ccm_dec = :p_cd_ccm_dec
and dt_mes = :p_dt_mes
and tp_df = :p_tp_df
order by nr_serv)";

// Gives the rate, due date, exemption flag and type of the service for each detail period that
// contains the emission date; a null end leaves the period open. Overlapping periods come out
// oldest start first.
const char* const qryValidaServico = R"(
select pc_iss_serv, dt_venc_serv, in_isen_serv, servico.tp_serv as tp_serv
from servico_detalhe join servico on (servico_detalhe.NR_SERV=servico.NR_SERV)
where servico_detalhe.nr_serv = :p_nr_serv
and dt_ini_serv <= :p_dt_emis
and ((dt_fim_serv >= :p_dt_emis) or dt_fim_serv is null)
order by dt_ini_serv)";

// Adds the deductions of one invoice, picked by series type, number and invoice type; with no
// deduction rows the sum is null, not 0.
const char* const qryDeducaoNF = R"(
select sum(vl_ded) as vl_ded from deducao
where cd_cnpj_cpf_dec = :p_cd_cnpj_cpf_dec
and cd_ccm_dec = :p_cd_ccm_dec
and tp_serie_nf = :p_tp_serie_nf
and nr_nf = :p_nr_nf
and tp_nf = :p_tp_nf)";

// Totals issued invoices per service and rate, leaving out 'F' declarations, services of type 'A'
// or 'S', invoices with in_sit_nf 'C', invoices with withheld tax and zero rates. The left join
// keeps a month that has no regime row, whose exemption then counts as 0. Example: vl_nf 1000,
// vl_ded_nf 200, pc_red_iss 10 and pc_iss_nf 5 give a base of 0.9 × 800 = 720 and tax of 5 × 720 /
// 100 = 36; with pc_isen_iss 50 the tax due is 18. Each row is rounded before it is added.
const char* const qryIssNF_emitida = R"(
select dado_fiscal.cd_cnpj_cpf_dec,
dado_fiscal.cd_ccm_dec,
dado_fiscal.dt_mes,
dado_fiscal.tp_df,
dado_fiscal.nr_serv,
pc_iss_nf pc_iss,
sum(dez_milesimos(vl_nf)) vl_tot_nf,
sum(dez_milesimos(coalesce(vl_ded_nf, 0))) vl_tot_ded,
sum(dez_milesimos((1 - coalesce(pc_red_iss, 0) / 100.0) * (coalesce(vl_nf, 0) - coalesce(vl_ded_nf, 0)))) vl_base_nf,
sum(dez_milesimos(pc_iss_nf * ((1 - coalesce(pc_red_iss, 0) / 100.0) * (coalesce(vl_nf, 0) - coalesce(vl_ded_nf, 0))) / 100
    * (1 - coalesce(pc_isen_iss, 0) / 100.0))) vl_iss_dev
from nf_emitida,
servico,
declaracao_servico,
dado_fiscal
left outer join dado_fiscal_regime
on dado_fiscal_regime.cd_cnpj_cpf_dec = dado_fiscal.cd_cnpj_cpf_dec
and dado_fiscal_regime.cd_ccm_dec = dado_fiscal.cd_ccm_dec
and dado_fiscal_regime.dt_mes = dado_fiscal.dt_mes
and dado_fiscal_regime.tp_df = dado_fiscal.tp_df
and dado_fiscal_regime.nr_serv = dado_fiscal.nr_serv
where declaracao_servico.cd_cnpj_cpf_dec = :p_cd_cnpj_cpf_dec
and declaracao_servico.cd_ccm_dec = :p_cd_ccm_dec
and declaracao_servico.dt_mes = :p_dt_mes
and declaracao_servico.tp_reg_ds <> 'F'
and dado_fiscal.cd_cnpj_cpf_dec = declaracao_servico.cd_cnpj_cpf_dec
and dado_fiscal.cd_ccm_dec = declaracao_servico.cd_ccm_dec
and dado_fiscal.dt_mes = declaracao_servico.dt_mes
and servico.nr_serv = dado_fiscal.nr_serv
and tp_serv not in ('A', 'S')
and nf_emitida.cd_cnpj_cpf_dec = dado_fiscal.cd_cnpj_cpf_dec
and nf_emitida.cd_ccm_dec = dado_fiscal.cd_ccm_dec
and nf_emitida.dt_mes = dado_fiscal.dt_mes
and nf_emitida.tp_df = dado_fiscal.tp_df
and nf_emitida.nr_serv = dado_fiscal.nr_serv
and in_sit_nf <> 'C'
and nf_emitida.vl_iss_tom = 0
and nf_emitida.pc_iss_nf > 0
group by dado_fiscal.cd_cnpj_cpf_dec, dado_fiscal.cd_ccm_dec, dado_fiscal.tp_df, dado_fiscal.dt_mes, dado_fiscal.nr_serv, pc_iss_nf
having count(*) > 0)";

// Totals tickets of type 'C' with a positive rate, outside 'F' declarations, per service and rate;
// no exemption term enters the tax. Example: vl_ing 2.5, qt_ing 100 and pc_red_iss 20 give 250 ×
// 0.8 = 200, and a 5 % rate gives 10.
const char* const qryISSIngressos = R"(
select ingresso.cd_cnpj_cpf_dec,
ingresso.cd_ccm_dec,
ingresso.dt_mes,
ingresso.tp_df,
ingresso.nr_serv,
pc_iss_ing pc_iss,
sum(qt_ing) qt_tot_ing,
sum(dez_milesimos(vl_ing * qt_ing * (1 - coalesce(pc_red_iss, 0) / 100.0))) vl_tot_ing,
sum(dez_milesimos(pc_iss_ing * (vl_ing * qt_ing * (1 - coalesce(pc_red_iss, 0) / 100.0)) / 100)) vl_iss_dev
from ingresso, declaracao_servico, dado_fiscal
where declaracao_servico.cd_cnpj_cpf_dec = :p_cd_cnpj_cpf_dec
and declaracao_servico.cd_ccm_dec = :p_cd_ccm_dec
and declaracao_servico.dt_mes = :p_dt_mes
and declaracao_servico.tp_reg_ds <> 'F'
and dado_fiscal.cd_cnpj_cpf_dec = declaracao_servico.cd_cnpj_cpf_dec
and dado_fiscal.cd_ccm_dec = declaracao_servico.cd_ccm_dec
and dado_fiscal.dt_mes = declaracao_servico.dt_mes
and ingresso.cd_cnpj_cpf_dec = dado_fiscal.cd_cnpj_cpf_dec
and ingresso.cd_ccm_dec = dado_fiscal.cd_ccm_dec
and ingresso.dt_mes = dado_fiscal.dt_mes
and ingresso.tp_df = dado_fiscal.tp_df
and ingresso.nr_serv = dado_fiscal.nr_serv
and ingresso.tp_ing = 'C'
and ingresso.pc_iss_ing > 0
group by ingresso.cd_cnpj_cpf_dec, ingresso.cd_ccm_dec, ingresso.dt_mes, ingresso.tp_df, ingresso.nr_serv, pc_iss_ing
having count(*) > 0)";

// Returns each combination of service and withholding rate found in the month's received
// documents, once; the grouping works as a distinct, and no amount is added.
const char* const qryIssDocumentoRecebido = R"(
select documento_recebido.cd_cnpj_cpf_dec,
documento_recebido.cd_ccm_dec,
documento_recebido.dt_mes,
documento_recebido.nr_serv_doc,
documento_recebido.pc_iss_ret
from documento_recebido, declaracao_servico
where declaracao_servico.cd_cnpj_cpf_dec = :p_cd_cnpj_cpf_dec
and declaracao_servico.cd_ccm_dec = :p_cd_ccm_dec
and declaracao_servico.dt_mes = :p_dt_mes
and documento_recebido.cd_cnpj_cpf_dec = declaracao_servico.cd_cnpj_cpf_dec
and documento_recebido.cd_ccm_dec = declaracao_servico.cd_ccm_dec
and documento_recebido.dt_mes = declaracao_servico.dt_mes
and documento_recebido.pc_iss_ret > 0
group by documento_recebido.cd_cnpj_cpf_dec, documento_recebido.cd_ccm_dec, documento_recebido.dt_mes, documento_recebido.nr_serv_doc, documento_recebido.pc_iss_ret
having count(*) > 0)";

// Adds the tax withheld by takers per service. These are the invoices with vl_iss_tom above 0,
// which the issued-invoice summary leaves out.
const char* const qryIssRetido = R"(
select nf_emitida.cd_cnpj_cpf_dec,
nf_emitida.cd_ccm_dec,
nf_emitida.dt_mes,
nf_emitida.nr_serv,
sum(dez_milesimos(vl_iss_tom)) vl_iss_ret
from nf_emitida, declaracao_servico
where declaracao_servico.cd_cnpj_cpf_dec = :p_cd_cnpj_cpf_dec
and declaracao_servico.cd_ccm_dec = :p_cd_ccm_dec
and declaracao_servico.dt_mes = :p_dt_mes
and nf_emitida.cd_cnpj_cpf_dec = declaracao_servico.cd_cnpj_cpf_dec
and nf_emitida.cd_ccm_dec = declaracao_servico.cd_ccm_dec
and nf_emitida.dt_mes = declaracao_servico.dt_mes
and nf_emitida.vl_iss_tom > 0
group by
nf_emitida.cd_cnpj_cpf_dec,
nf_emitida.cd_ccm_dec,
nf_emitida.dt_mes,
nf_emitida.nr_serv
having count(*) > 0)";

// Lists the month's invoices of the three listed types in type, series and number order, so that a
// caller can walk each series in sequence. nr_nf_final is null for an invoice that has no
// complement row.
const char* const qryVerificaQuebraNF = R"(
select nf_emitida.tp_nf, nf_emitida.tp_serie_nf, nf_emitida.nr_nf, in_sit_nf, nr_nf_final
from nf_emitida left outer join nf_complemento on
nf_complemento.cd_cnpj_cpf_dec = nf_emitida.cd_cnpj_cpf_dec
and nf_complemento.cd_ccm_dec = nf_emitida.cd_ccm_dec
and nf_complemento.tp_nf = nf_emitida.tp_nf
and nf_complemento.tp_serie_nf = nf_emitida.tp_serie_nf
and nf_complemento.nr_nf = nf_emitida.nr_nf
where nf_emitida.cd_cnpj_cpf_dec = :p_cd_cnpj_cpf_dec
and nf_emitida.cd_ccm_dec = :p_cd_ccm_dec
and nf_emitida.dt_mes = :p_dt_mes
and nf_emitida.tp_nf in ('NFFS', 'NFS', 'NFSS')
order by nf_emitida.tp_nf, nf_emitida.tp_serie_nf, nf_emitida.nr_nf)";

// mes is the month as an integer and ano the year as text, both taken from the ISO date: a value
// whose month part is "03" gives mes 3. The description comes from the detail period that contains
// :p_dt_mes_de.
const char* const qryDado_Fiscal = R"(
select cd_cnpj_cpf_dec,
cd_ccm_dec,
dt_mes,
cast(strftime('%m', dt_mes) as integer) as mes,
strftime('%Y', dt_mes) as ano,
tp_df,
dado_fiscal.nr_serv,
sd.dc_serv,
in_mov_df,
in_reg_estim,
in_disp_doc
from servico s, servico_detalhe sd,
dado_fiscal
where s.NR_SERV = sd.NR_SERV
and ((sd.DT_INI_SERV <= :p_dt_mes_de
and sd.DT_FIM_SERV >= :p_dt_mes_de) or (sd.DT_FIM_SERV IS NULL and :p_dt_mes_de >= sd.DT_INI_SERV))
and s.nr_serv = dado_fiscal.nr_serv
and cd_cnpj_cpf_dec = :p_cd_cnpj_cpf_dec
and cd_ccm_dec = :p_cd_ccm_dec
and dt_mes = :p_dt_mes_de
and tp_df = :p_tp_df
order by
dt_mes,
tp_df,
dado_fiscal.nr_serv)";

// Holds the FROM and WHERE shared by both halves of the union. Every piece ends in a newline so
// that the literals joined after it stay on lines of their own, and the last condition lets each
// half add its own "and" lines.
#define ZIM_INGRESSO_CONSUMIDO_FROM                                    \
    "from ingresso, declaracao_servico, dado_fiscal\n"                 \
    "where dado_fiscal.cd_cnpj_cpf_dec = :p_cd_cnpj_cpf_dec\n"         \
    "and dado_fiscal.cd_ccm_dec = :p_cd_ccm_dec\n"                     \
    "and dado_fiscal.dt_mes = :p_dt_mes_de\n"                          \
    "and dado_fiscal.tp_df = :p_tp_df\n"                               \
    "and declaracao_servico.cd_cnpj_cpf_dec = dado_fiscal.cd_cnpj_cpf_dec\n" \
    "and declaracao_servico.cd_ccm_dec = dado_fiscal.cd_ccm_dec\n"     \
    "and declaracao_servico.dt_mes = dado_fiscal.dt_mes\n"             \
    "and ingresso.cd_cnpj_cpf_dec = dado_fiscal.cd_cnpj_cpf_dec\n"     \
    "and ingresso.cd_ccm_dec = dado_fiscal.cd_ccm_dec\n"               \
    "and ingresso.dt_mes = dado_fiscal.dt_mes\n"                       \
    "and ingresso.tp_df = dado_fiscal.tp_df\n"                         \
    "and ingresso.nr_serv = dado_fiscal.nr_serv\n"                     \
    "and tp_ing = 'C'\n"

// Ends in a comma, so each half appends its own computed columns after the shared ones.
#define ZIM_INGRESSO_COLUMNS                                           \
    "select dado_fiscal.cd_cnpj_cpf_dec,\n"                            \
    "dado_fiscal.cd_ccm_dec,\n"                                        \
    "dado_fiscal.dt_mes,\n"                                            \
    "dado_fiscal.tp_df,\n"                                             \
    "dado_fiscal.nr_serv,\n"                                           \
    "tp_ing, dt_ing, nr_ini_ing, nr_fim_ing, qt_ing, vl_ing, pc_iss_ing,\n"

// The first half computes base and tax for tickets of type 'C' outside 'F' declarations with a
// positive rate. The second half gives 0 for both on tickets of 'F' declarations or with a zero
// rate, so for non-null flag and rate each ticket falls into exactly one half. These amounts are
// not rounded to ten-thousandths, and union, unlike union all, also drops rows that are equal in
// every column.
const char* const qryIngressoConsumido =
    ZIM_INGRESSO_COLUMNS
    "vl_ing * qt_ing * (1 - coalesce(pc_red_iss, 0)/100) vl_base_ing,\n"
    "vl_ing * qt_ing * (1 - coalesce(pc_red_iss, 0)/100) * pc_iss_ing/100 vl_iss_ing,\n"
    "qt_ing * vl_ing vl_tot_ing,\n"
    "dc_obs_ing,\n"
    "nr_seq_ing,\n"
    "in_sit_ing\n"
    ZIM_INGRESSO_CONSUMIDO_FROM
    "and declaracao_servico.tp_reg_ds <> 'F'\n"
    "and ingresso.pc_iss_ing > 0\n"
    "union\n"
    ZIM_INGRESSO_COLUMNS
    "0 vl_base_ing,\n"
    "0 vl_iss_ing,\n"
    "qt_ing * vl_ing vl_tot_ing,\n"
    "dc_obs_ing,\n"
    "nr_seq_ing,\n"
    "in_sit_ing\n"
    ZIM_INGRESSO_CONSUMIDO_FROM
    "and (declaracao_servico.tp_reg_ds = 'F' or ingresso.pc_iss_ing = 0)";

#undef ZIM_INGRESSO_CONSUMIDO_FROM
#undef ZIM_INGRESSO_COLUMNS

// Lists the month's tickets of type 'H' with their guide number; it has no amounts and no rate or
// declaration filter.
const char* const qryIngressoChancelado = R"(
select dado_fiscal.cd_cnpj_cpf_dec,
dado_fiscal.cd_ccm_dec,
dado_fiscal.dt_mes,
dado_fiscal.tp_df,
dado_fiscal.nr_serv,
tp_ing, dt_ing, nr_ini_ing, nr_fim_ing, qt_ing, nr_guia_ing
from ingresso, dado_fiscal
where dado_fiscal.cd_cnpj_cpf_dec = :p_cd_cnpj_cpf_dec
and dado_fiscal.cd_ccm_dec = :p_cd_ccm_dec
and dado_fiscal.dt_mes = :p_dt_mes_de
and dado_fiscal.tp_df = :p_tp_df
and ingresso.cd_cnpj_cpf_dec = dado_fiscal.cd_cnpj_cpf_dec
and ingresso.cd_ccm_dec = dado_fiscal.cd_ccm_dec
and ingresso.dt_mes = dado_fiscal.dt_mes
and ingresso.tp_df = dado_fiscal.tp_df
and ingresso.nr_serv = dado_fiscal.nr_serv
and tp_ing = 'H')";

// A row comes back only when a declarant with this CCM exists.
const char* const qryVerificaCCM = R"(
select cd_ccm_dec from declarante
where cd_ccm_dec = :p_cd_ccm_dec)";

// Offers the detail rows of services that are not yet declared with tp_df 'N' in the month.
const char* const qryServicos = R"(
select NR_SERV, DC_SERV, TP_SERV, DT_FIM_SERV
from servico_detalhe
where NR_SERV not in
(select NR_SERV from dado_fiscal
where dado_fiscal.cd_cnpj_cpf_dec = :p_cd_cnpj_cpf_dec
and dado_fiscal.cd_ccm_dec = :p_cd_ccm_dec
and dado_fiscal.dt_mes = :p_dt_mes
and dado_fiscal.tp_df = 'N'))";

// Has no parameters: returns every regime row with a positive exemption, for all declarants and
// months.
const char* const qryIsen_iss = R"(
select cd_cnpj_cpf_dec, cd_ccm_dec, dt_mes, tp_df, nr_serv, pc_isen_iss
from dado_fiscal_regime
where pc_isen_iss > 0)";

// The parentheses do not limit distinct to one column; it applies to the whole select list. Only
// deductions with a null state are listed.
const char* const qryRazaoDed = R"(
select distinct(cd_cnpj_cpf_ded), nm_rzsoc_ded, sg_estado_ded, sg_estado_ded, nm_muni_ded
from deducao
where deducao.cd_cnpj_cpf_dec = :p_cd_cnpj_cpf_dec
and deducao.cd_ccm_dec = :p_cd_ccm_dec
and deducao.sg_estado_ded is null
order by sg_estado_ded, nm_rzsoc_ded)";

const char* const qryListaDeclarante = R"(
select nm_rzsoc_dec, cd_cnpj_cpf_dec, cd_ccm_dec
from declarante
order by nm_rzsoc_dec)";

const char* const qryServico = R"(
select dc_serv
from servico
where nr_serv = '0')";

// Returns the month at most once, and only when the declarant has fiscal data of that type there
// for a known service.
const char* const qryIncidencia = R"(
select distinct dt_mes
from servico, dado_fiscal
where cd_cnpj_cpf_dec = :p_cd_cnpj_cpf_dec
and cd_ccm_dec = :p_cd_ccm_dec
and dt_mes = :p_dt_mes_de
and tp_df = :p_tp_df
and servico.nr_serv = dado_fiscal.nr_serv)";

const char* const qryEstado = R"(
select distinct upper(sg_estado) as sg_estado
from estado_municipio
where sg_estado <> '0'
order by 1)";

const char* const qryMunicipio = R"(
select upper(nm_municipio) as nm_municipio
from estado_municipio
where upper(sg_estado) = upper(:sg_estado)
order by 1)";

// Passing '-1' as :nm_municipio matches every municipality of the state. Both names compare
// without case.
const char* const qryEstado_Municipio = R"(
select distinct upper(sg_estado) as sg_estado, upper(nm_municipio) as nm_municipio
from estado_municipio
where upper(sg_estado) = upper(:sg_estado)
and (:nm_municipio = '-1' or upper(nm_municipio) = upper(:nm_municipio)))";

// Lists the detail rows of every service except those of type 'R', in service number order.
const char* const qryServico_Detalhe = R"(
select sd.NR_SERV, sd.DC_SERV, sd.DT_FIM_SERV, sd.TP_SERV
from servico s, servico_detalhe sd
where s.NR_SERV = sd.NR_SERV
and sd.TP_SERV <> 'R'
order by sd.NR_SERV)";

}  // namespace zim::sql
