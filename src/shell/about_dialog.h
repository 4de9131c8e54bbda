#pragma once
// TfrmSobre, the about box "Sobre o ZIM"; also the splash while the program loads.
#include <QDialog>

class QLabel;
class QMovie;
class QPushButton;

namespace zim {

class TfrmSobre : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSobre(QWidget* parent = nullptr);

    // Borderless, without the OK button, saying "Carregando o sistema ...".
    void mostraComoAbertura();

    QLabel* lblCarregando() const { return lblCarregando_; }
    QPushButton* btnOK() const { return btnOK_; }

private:
    QLabel* lblCarregando_;
    QPushButton* btnOK_;
    QLabel* animacao_;
    QMovie* movie_ = nullptr;
};

}  // namespace zim
