#pragma once
// What the record dialogs of the fiscal tab share: shown modally, no close
// button of their own, a status bar (with a help button where the dialog
// has one), the focus put back in a box by its control name, and exits of a
// box told once the focus has moved.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QStatusBar;

namespace zim {

class Prompter;
class Tdtm;

class DialogoDeRegistro : public QDialog {
    Q_OBJECT
public:
    DialogoDeRegistro(Tdtm& dtm, const char* nome, const char* titulo, QWidget* parent);
    QStatusBar* barra() const { return barra_; }

    // Escape or the window system asking to close: what `fechamento` allows.
    void reject() override;

protected:
    Prompter& prompter() const;
    // The box named by a rule (DesfechoDialogo::foco) takes the focus.
    void foca(const std::string& caixa);
    // A help button at the end of the status bar, opening `topico`.
    void adicionaAjuda(const char* nome, int topico);
    // The controls' hints (their tool tips) shown in the status bar as they are entered.
    void mostraDicas();
    // Closing other than by the dialog's buttons; false keeps it open. By
    // default the dialog is left only through its buttons.
    virtual bool fechamento() { return false; }

    Tdtm& dtm_;

private:
    QStatusBar* barra_;
};

// Tells when the user leaves a box for another control of its dialog, once
// the focus has moved (a message shown in the middle of a focus change
// would leave it half moved). Another window coming forward is no exit, nor
// is leaving for one of `dispensados`: buttons that check the box themselves
// or abandon what it holds.
class SaidaDaCaixa : public QObject {
public:
    SaidaDaCaixa(QWidget* caixa, std::function<void()> aoSair, std::vector<QWidget*> dispensados = {});

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* caixa_;
    std::function<void()> aoSair_;
    std::vector<QWidget*> dispensados_;
    bool pendente_ = false;
};

}  // namespace zim
