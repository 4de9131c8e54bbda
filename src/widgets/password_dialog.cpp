/*
 * Builds the proxy credentials dialog: a form with a user name field and a masked password field,
 * above a right-aligned Confirma / Cancela row. Confirma is the default button and accepts,
 * Cancela rejects, and callers read the two public line edits after exec returns.
 */
#include "widgets/password_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "widgets/guard.h"
#include "widgets/ui_helpers.h"

namespace zim {

TfrmSolicitaSenha::TfrmSolicitaSenha(const QString& titulo, QWidget* parent) : QDialog(parent) {
    setObjectName("frmSolicitaSenha");
    setWindowTitle(titulo);
    edtUsuarioProxy = new QLineEdit(this);
    edtUsuarioProxy->setObjectName("edtUsuarioProxy");
    edtSenhaProxy = new QLineEdit(this);
    edtSenhaProxy->setObjectName("edtSenhaProxy");
    edtSenhaProxy->setEchoMode(QLineEdit::Password);
    // The mask character of the password box is "*", whatever the style's.
    edtSenhaProxy->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    btnConfirma = botao("btnConfirma", "Confirma", this);
    btnConfirma->setDefault(true);
    btnCancela = botao("btnCancela", "Cancela", this);
    connectGuarded(btnConfirma, &QPushButton::clicked, this, &QDialog::accept);
    connectGuarded(btnCancela, &QPushButton::clicked, this, &QDialog::reject);

    auto* campos = new QFormLayout;
    campos->addRow(u("Nome de Usuário: "), edtUsuarioProxy);
    campos->addRow(u("Senha: "), edtSenhaProxy);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnConfirma);
    botoes->addWidget(btnCancela);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addLayout(botoes);
    edtUsuarioProxy->setMinimumWidth(220);
    // The focus starts on the user name, so typing begins there and Enter confirms through the
    // default button.
    edtUsuarioProxy->setFocus();
}

}  // namespace zim
