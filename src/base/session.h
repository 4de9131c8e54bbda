#pragma once
// State of the application session that rules set and windows follow:
// process-wide modes, the caller of a shared dialog, return-column requests,
// the main window's working selection and the declarant entries that the
// declarant view's events fill. Rules change it; windows observe it.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/currency.h"
#include "base/date.h"

namespace zim {

class Prompter;

// The main window's current month, services and sub-tab, and the payment-slip
// choices; reset when a declarant is started or opened.
struct WorkingSelection {
    std::optional<Date> MesIncidenciaAtual;
    std::string ServicoNFAtual;
    std::string ServicoINGAtual;
    std::string TipoDFAtual = "N";
    int AbaFiscalAtual = 0;
    std::optional<Date> MesGUIMUAtual;
    std::string ServicoNFGUIMU;
    std::string ServicoINGGUIMU;
    std::string ServicoDOCGUIMU;
};

// What the declarant view's events put into the register tab.
struct DeclarantEntries {
    bool btnConfirmaDeclaranteEnabled = false;
    std::string mskCD_CNPJ_CPF_DEC;
    std::string mskCD_CCM_DEC;
};

class AppSession {
public:
    explicit AppSession(Prompter& prompter) : prompter_(&prompter) {}

    Prompter& prompter() const { return *prompter_; }
    void setPrompter(Prompter& p) { prompter_ = &p; }

    bool ModoSilencioso = false;
    bool ModoRelatorio = false;
    std::string ContextoChamada;
    std::string ExibeMensagem1;
    std::string UltimoTipoNF;
    std::string UltimaSerieNF;
    WorkingSelection selection;

    void resetWorkingSelection();

    // Return-column requests: a rule marks the column of a grid it warned
    // about; the grid takes the request the next time its column changes.
    void requestReturnColumn(const std::string& grid, const std::string& field) { returnColumn_[grid] = field; }
    std::optional<std::string> takeReturnColumn(const std::string& grid);
    std::optional<std::string> pendingReturnColumn(const std::string& grid) const;

    // The declarant entries of the register tab.
    const DeclarantEntries& declarantEntries() const { return entries_; }
    void setDeclarantEntries(const DeclarantEntries& e);
    std::function<void()> onDeclarantEntriesChanged;

    // A routine asks the main window to bring a tab (and a sub-tab) forward.
    void showTab(const std::string& tab, const std::string& subTab = {});
    std::string lastShownTab, lastShownSubTab;
    std::function<void(const std::string&, const std::string&)> onShowTab;

    // Shows the model list (TfrmTipos_Docto_Fiscal) modally for the caller
    // named in ContextoChamada ("NF" or "DR"); the desktop sets it.
    std::function<void()> onShowModelList;

    // Shows one of the record dialogs by its window name (the complement
    // dialogs of an invoice: "TfrmCupomFiscal", "TfrmNFExtraviada",
    // "TfrmAlvara", "TfrmNF_Complemento"), modally; the desktop sets it.
    std::function<void(const std::string&)> onShowRecordDialog;
    // The invoice view moved: whether the main window's "Complemento" button
    // applies to the current invoice.
    std::function<void(bool)> onInvoiceComplementApplies;
    // The total of the current invoice's deductions was computed again (a
    // deduction view opened, stored or deleted a row); the deductions dialog
    // shows it. Unset, nobody looks and the views are not walked.
    std::function<void(Currency)> onDeductionTotal;

private:
    Prompter* prompter_;
    std::map<std::string, std::string> returnColumn_;
    DeclarantEntries entries_;
};

}  // namespace zim
