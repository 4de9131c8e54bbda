#pragma once
// TfrmSolicitaSenha, "Senha de acesso ao servidor proxy": the user name and
// password a proxy asks for. They live in memory for the one run that asked.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace zim {

class TfrmSolicitaSenha : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSolicitaSenha(const QString& titulo, QWidget* parent = nullptr);

    QLineEdit* edtUsuarioProxy;
    QLineEdit* edtSenhaProxy;  // shown as "*"
    QPushButton* btnConfirma;
    QPushButton* btnCancela;
};

}  // namespace zim
