#pragma once
// The complement dialogs of an issued invoice, shown by the invoice rules
// and the "Complemento" button through AppSession::onShowRecordDialog:
// TfrmCupomFiscal, TfrmNF_Complemento, TfrmNFExtraviada and TfrmAlvara.
// They edit the current row of the main module's tblNF_Complemento; their
// steps are the core's (records/complements.h).
#include <string>

#include "records/ui/record_dialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace zim {

struct DesfechoDialogo;
class Prompter;

// The dialogs of a range: the invoice's number and the final number of the
// range it stands for; "OK" refuses a final number below the initial one.
class DialogoDeFaixa : public DialogoDeRegistro {
    Q_OBJECT
public:
    QLineEdit* edtNR_NF;
    QLineEdit* edtNR_NF_FINAL;
    QPushButton* btnOk;

protected:
    using Ok = DesfechoDialogo (*)(Tdtm&, Prompter&, const std::string&);
    struct Textos {
        const char *nome, *titulo, *grupo, *rotuloInicial, *nomeOk;
    };
    DialogoDeFaixa(Tdtm& dtm, const Textos& textos, Ok ok, QWidget* parent);
    void showEvent(QShowEvent* e) override;
};

// The coupon range; closing the dialog any other way runs "OK" again.
class TfrmCupomFiscal : public DialogoDeFaixa {
    Q_OBJECT
public:
    TfrmCupomFiscal(Tdtm& dtm, QWidget* parent);

protected:
    bool fechamento() override;
};

// The range of a simplified or series-E invoice.
class TfrmNF_Complemento : public DialogoDeFaixa {
    Q_OBJECT
public:
    TfrmNF_Complemento(Tdtm& dtm, QWidget* parent);
};

// The lost invoices: their last number and the register book's reference.
class TfrmNFExtraviada : public DialogoDeRegistro {
    Q_OBJECT
public:
    TfrmNFExtraviada(Tdtm& dtm, QWidget* parent);
    QLineEdit* edtNR_NF;
    QLineEdit* edtNR_NF_FINAL;
    QLineEdit* edtDC_COMPL_NF;
    QPushButton* btnOkNFExtraviada;

protected:
    void showEvent(QShowEvent* e) override;
    bool fechamento() override;
};

// The exempt invoice: the object of the exemption and the licence number.
class TfrmAlvara : public DialogoDeRegistro {
    Q_OBJECT
public:
    TfrmAlvara(Tdtm& dtm, QWidget* parent);
    QComboBox* dbcTP_ISEN_NF;
    QLineEdit* mskDC_COMPL_NF;
    QPushButton* btnOkRegime;

    void dbcTP_ISEN_NFExit();

protected:
    void showEvent(QShowEvent* e) override;
};

// The record dialogs the invoice rules may ask for.
struct DialogosDeRegistro {
    TfrmCupomFiscal* frmCupomFiscal = nullptr;
    TfrmNFExtraviada* frmNFExtraviada = nullptr;
    TfrmAlvara* frmAlvara = nullptr;
    TfrmNF_Complemento* frmNF_Complemento = nullptr;
};

// Shows the record dialog `nome` modally (the hook of the invoice rules).
void MostraDialogoDeRegistro(const DialogosDeRegistro& dialogos, const std::string& nome);

}  // namespace zim
