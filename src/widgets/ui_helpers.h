#pragma once
// Small pieces every window of the program shares: UTF-8 texts, bold labels,
// the pale yellow of demanded entries and the status-bar hints.
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <string>

namespace zim {

inline QString u(const char* s) { return QString::fromUtf8(s); }
inline QString qs(const std::string& s) { return QString::fromStdString(s); }
inline std::string ss(const QString& s) { return s.toStdString(); }

// What a command whose window is not built yet says; it changes nothing.
inline constexpr const char* DisponivelEmProximaVersao = "Disponível em uma próxima versão";

QLabel* rotulo(const char* text, QWidget* parent, bool bold = false);
// A push button with its object name and, when given, its hint.
QPushButton* botao(const char* nome, const char* texto, QWidget* parent, const char* dica = nullptr);

// A mask written as "999.999.999-99;0; " in Qt's form: optional digits,
// blanks for the empty places.
inline QString mascaraQt(const std::string& mascara) {
    QString m = qs(mascara.substr(0, mascara.find(';')));
    m.replace('9', '0');
    return m + "; ";
}

// The widest text a mask shows: its digit places filled with 9
// ("99.999.999/9999-99;0; " gives "99.999.999/9999-99").
inline QString textoMaisLargoDaMascara(const std::string& mascara) { return qs(mascara.substr(0, mascara.find(';'))); }

// The width an edit needs to show `texto` whole in its own font, frame and
// margins included; LarguraDoTexto makes it its fixed width, MinimoDoTexto
// its least.
int larguraParaMostrar(const QLineEdit* e, const QString& texto);
void LarguraDoTexto(QLineEdit* e, const QString& texto);
void MinimoDoTexto(QLineEdit* e, const QString& texto);

// A grid's column as wide as its widest cell text in the grid's font (and
// at least as wide as its title).
void LarguraDaColuna(QTableView* grade, int coluna, const QString& maisLargo);

// Demanded entries are pale yellow, optional ones white; a disabled entry
// takes the button-face colour.
inline const QColor CorExigido(252, 254, 214);
void pintaEntrada(QWidget* entrada, bool exigida);

// The edit shows what is typed in upper case, the cursor staying in place.
// Connect it before any handler that reads the typed text.
void forcaMaiusculas(QLineEdit* e);

// The digits of an edit's text: masked edits keep their punctuation out of
// what they hand over.
std::string digitosDe(const QString& text);

// The database-wait cursor while the object lives, restored on any way out.
class CursorDeEspera {
public:
    CursorDeEspera();
    ~CursorDeEspera();
    CursorDeEspera(const CursorDeEspera&) = delete;
    CursorDeEspera& operator=(const CursorDeEspera&) = delete;
};

// Places a window centred on its owner, or on the screen without one, and
// wholly within the screen's usable area.
void centraSobre(QWidget* janela, const QWidget* dono);

// What every window of the program does alike, installed once on the
// application (the main window does it): an empty masked edit takes typing
// from its first position wherever it is clicked, since Qt would put the
// typed characters at the place clicked, after blanks the mask keeps.
void instalaComportamentoComum();

// Shows a control's hint in the status bar when it gets the focus (empty
// when it has none), as every tab of the main window does.
class DicaNaBarra : public QObject {
public:
    explicit DicaNaBarra(std::function<void(const QString&)> mostra, QObject* parent)
        : QObject(parent), mostra_(std::move(mostra)) {}
    // Watches `w` and every child of it that can take the focus.
    void observa(QWidget* w);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    static QString dicaDe(const QWidget* w);
    std::function<void(const QString&)> mostra_;
};

}  // namespace zim
