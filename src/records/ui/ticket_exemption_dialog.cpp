/*
 * Dialog for the reduced rate of a ticket service's consumed tickets. The editable combo offers
 * SemIsencaoParcial and "2", and typing is limited to digits or that exact text. Each time the
 * dialog is shown, the stored value is loaded. Ok passes the text to ConfirmaIsencaoBilhetes,
 * which either accepts the dialog or leaves it open with the combo reset.
 */
#include "records/ui/ticket_exemption_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QVBoxLayout>

#include "records/ticket_exemption.h"
#include "widgets/guard.h"

namespace zim {

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }
}  // namespace

TfrmIsenBilhetes::TfrmIsenBilhetes(Tdtm& dtm, QWidget* parent)
    : DialogoDeRegistro(dtm, "TfrmIsenBilhetes", "Isenção para Bilhetes de Diversão Pública", parent),
      cbxPcIssIsen_Bilhetes(new QComboBox(this)),
      btnOkIsencaoBilhetes(new QPushButton(u("Ok"), this)) {
    auto* grupo = new QGroupBox(u("Isenção Parcial"), this);
    auto* g = new QVBoxLayout(grupo);
    g->addWidget(new QLabel(u("Isenção parcial obtida nos termos da legislação municipal vigente."), grupo));
    g->addWidget(new QLabel(u("Informe a alíquota"), grupo));
    cbxPcIssIsen_Bilhetes->setObjectName("cbxPcIssIsen_Bilhetes");
    cbxPcIssIsen_Bilhetes->setEditable(true);
    // Typed text is never added to the list of choices.
    cbxPcIssIsen_Bilhetes->setInsertPolicy(QComboBox::NoInsert);
    cbxPcIssIsen_Bilhetes->addItems({u(SemIsencaoParcial), QStringLiteral("2")});
    // Typing takes digits only; the first item is chosen from the list.
    cbxPcIssIsen_Bilhetes->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*|") +
                                                           QRegularExpression::escape(u(SemIsencaoParcial))),
                                        this));
    g->addWidget(cbxPcIssIsen_Bilhetes);
    btnOkIsencaoBilhetes->setObjectName("btnOkIsencaoBilhetes");
    btnOkIsencaoBilhetes->setDefault(true);
    auto* l = new QVBoxLayout(this);
    l->addWidget(grupo);
    l->addWidget(btnOkIsencaoBilhetes, 0, Qt::AlignRight);
    l->addWidget(barra());
    // Help topic for the help button, passed as given.
    adicionaAjuda("btnAjudaRegimeEspecial", 1000);
    connectGuarded(btnOkIsencaoBilhetes, &QPushButton::clicked, this, [this] {
        if (ConfirmaIsencaoBilhetes(dtm_, prompter(), cbxPcIssIsen_Bilhetes->currentText().toStdString())) {
            accept();
            return;
        }
        // On refusal the combo falls back to index 0, the no-exemption item, and takes the focus.
        cbxPcIssIsen_Bilhetes->setCurrentIndex(0);
        cbxPcIssIsen_Bilhetes->setFocus();
    });
}

void TfrmIsenBilhetes::showEvent(QShowEvent* e) {
    DialogoDeRegistro::showEvent(e);
    // guarded keeps a failed lookup inside the show event; when nothing is stored, the combo keeps
    // its current text.
    guarded([&] {
        if (auto gravada = IsencaoGravadaBilhetes(dtm_))
            cbxPcIssIsen_Bilhetes->setEditText(QString::fromStdString(*gravada));
    });
    cbxPcIssIsen_Bilhetes->setFocus();
}

// The result of exec is not used; what was chosen is stored by ConfirmaIsencaoBilhetes itself.
void TfrmIsenBilhetes::mostra() { exec(); }

}  // namespace zim
