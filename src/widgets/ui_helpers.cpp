/*
 * Small Qt helpers shared by the forms: labels and named buttons, the background of required
 * inputs, forced upper case, widths computed from sample text for line edits and grid columns,
 * centring a window over its owner inside the screen, a wait cursor held for a scope, and two
 * event filters. One filter, installed once on the application, moves the cursor to the start of
 * an empty masked edit when the mouse is released. DicaNaBarra watches widgets and hands the hint
 * of whichever one takes the focus to mostra_. The event-filter work runs through guarded.
 */
#include "widgets/ui_helpers.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

#include "widgets/guard.h"

namespace zim {

QLabel* rotulo(const char* text, QWidget* parent, bool bold) {
    auto* l = new QLabel(u(text), parent);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

void pintaEntrada(QWidget* entrada, bool exigida) {
    // Required inputs get a pale yellow background and the others white; a disabled input of
    // either kind takes the palette's button colour. The selector is the widget's own class name.
    const QString fundo = exigida ? QStringLiteral("rgb(252, 254, 214)") : QStringLiteral("white");
    entrada->setStyleSheet(QStringLiteral("%1 { background: %2; } %1:disabled { background: palette(button); }")
                               .arg(entrada->metaObject()->className(), fundo));
}

void forcaMaiusculas(QLineEdit* e) {
    connectGuarded(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        // Returning early when the text is already upper case avoids a setText on every key; the
        // cursor position is saved and restored because setText moves the cursor to the end.
        if (t == t.toUpper()) return;
        const int pos = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(pos);
    });
}

int larguraParaMostrar(const QLineEdit* e, const QString& texto) {
    QStyleOptionFrame opcao;
    opcao.initFrom(e);
    // The style's frame width counts only when the edit draws a frame, so a frameless edit adds no
    // border.
    opcao.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opcao, e) : 0;
    opcao.state |= QStyle::State_Sunken;
    const QMargins margens = e->textMargins() + e->contentsMargins();
    // The edit keeps 2 pixels each side of its text, and the cursor takes one.
    const int conteudo = e->fontMetrics().horizontalAdvance(texto) + 2 * 2 + 1 + margens.left() + margens.right();
    // sizeFromContents adds the style's padding and frame to the content width. For example, text
    // 40 pixels wide with zero margins gives 45 before the style adds its own.
    return e->style()->sizeFromContents(QStyle::CT_LineEdit, &opcao, QSize(conteudo, e->fontMetrics().height()), e).width();
}

void LarguraDoTexto(QLineEdit* e, const QString& texto) { e->setFixedWidth(larguraParaMostrar(e, texto)); }

void MinimoDoTexto(QLineEdit* e, const QString& texto) { e->setMinimumWidth(larguraParaMostrar(e, texto)); }

void LarguraDaColuna(QTableView* grade, int coluna, const QString& maisLargo) {
    // A cell keeps a margin each side of its text, and the grid line takes one pixel.
    const int margem = grade->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grade) + 1;
    const int celula = grade->fontMetrics().horizontalAdvance(maisLargo) + 2 * margem + 1;
    // The column is never made narrower than its header section needs.
    grade->setColumnWidth(coluna, std::max(celula, grade->horizontalHeader()->sectionSizeHint(coluna)));
}

std::string digitosDe(const QString& text) {
    std::string out;
    for (QChar c : text)
        if (c >= '0' && c <= '9') out += char(c.unicode());
    return out;
}

void centraSobre(QWidget* janela, const QWidget* dono) {
    QScreen* tela = dono ? dono->screen() : janela->screen();
    const QRect util = tela->availableGeometry();
    QRect alvo(QPoint(), janela->frameGeometry().size());
    alvo.moveCenter(dono ? dono->frameGeometry().center() : util.center());
    // Keeps the window inside the available area. QRect::right is inclusive, hence the +1: with an
    // area of 0 to 1919 and a width of 800, left is at most 1120.
    alvo.moveLeft(std::max(util.left(), std::min(alvo.left(), util.right() - alvo.width() + 1)));
    alvo.moveTop(std::max(util.top(), std::min(alvo.top(), util.bottom() - alvo.height() + 1)));
    janela->move(alvo.topLeft());
}

namespace {

// Nothing typed yet: only the mask's punctuation and blanks.
bool mascaraVazia(const QLineEdit* e) {
    // An edit without a mask never counts as empty here, even when it has no text.
    if (e->inputMask().isEmpty()) return false;
    for (QChar c : e->text())
        if (c.isLetterOrNumber()) return false;
    return true;
}

class ComportamentoComum : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // The click has put the cursor where it fell; the release, before
        // anything can be typed, takes it back to the start.
        if (e->type() == QEvent::MouseButtonRelease)
            if (auto* edit = qobject_cast<QLineEdit*>(o); edit && mascaraVazia(edit))
                guarded([edit] { edit->setCursorPosition(0); });
        return QObject::eventFilter(o, e);
    }
};

}  // namespace

void instalaComportamentoComum() {
    // The static pointer makes repeated calls do nothing. The filter is parented to qApp, which
    // deletes it.
    static ComportamentoComum* comum = nullptr;
    if (comum) return;
    comum = new ComportamentoComum(qApp);
    qApp->installEventFilter(comum);
}

void DicaNaBarra::observa(QWidget* w) {
    w->installEventFilter(this);
    // Only children that can take the focus are filtered, since FocusIn is the only event used.
    // Widgets added after this call are not watched.
    for (QWidget* c : w->findChildren<QWidget*>())
        if (c->focusPolicy() != Qt::NoFocus) c->installEventFilter(this);
}

// A radio button is entered as part of its group, whose hint it shows.
QString DicaNaBarra::dicaDe(const QWidget* w) {
    // A widget with its own tooltip, or any widget that is not a radio button, shows its own
    // tooltip, which may be empty. A radio button without one takes its parent group box's
    // tooltip, or none when the parent is not a group box.
    if (!w->toolTip().isEmpty() || !qobject_cast<const QRadioButton*>(w)) return w->toolTip();
    const auto* grupo = qobject_cast<const QGroupBox*>(w->parentWidget());
    return grupo ? grupo->toolTip() : QString();
}

bool DicaNaBarra::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusIn)
        if (auto* w = qobject_cast<QWidget*>(o)) guarded([&] { mostra_(dicaDe(w)); });
    // The event is never consumed, so the focus change goes on as usual.
    return QObject::eventFilter(o, e);
}

QPushButton* botao(const char* nome, const char* texto, QWidget* parent, const char* dica) {
    auto* b = new QPushButton(u(texto), parent);
    b->setObjectName(nome);
    if (dica) b->setToolTip(u(dica));
    return b;
}

// Each instance pushes one override cursor and its destructor pops it, so the wait cursor lasts
// exactly as long as the object's scope.
CursorDeEspera::CursorDeEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }

CursorDeEspera::~CursorDeEspera() { QApplication::restoreOverrideCursor(); }

}  // namespace zim
