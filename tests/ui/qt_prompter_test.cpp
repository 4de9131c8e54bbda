// The desktop's choices driven as a user meets them: a list to pick from and
// the user/password dialog, whose password is never shown.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "widgets/qt_prompter.h"

namespace {

// Runs `action` on the modal dialog `T` named `name` once it is open.
template <typename T>
void noDialogo(const char* name, std::function<void(T*)> action) {
    QTimer::singleShot(0, [name, action] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<T*>(w); d && d->isVisible() && (!*name || d->objectName() == name)) {
                action(d);
                return;
            }
        QFAIL("the dialog did not open");
    });
}

}  // namespace

class QtPrompterTest : public QObject {
    Q_OBJECT

private slots:
    void anItemIsChosenByItsIndexOrCancelled() {
        zim::QtPrompter prompter;
        const std::vector<std::string> itens = {"01", "01A", "02"};
        noDialogo<QInputDialog>("", [](QInputDialog* d) {
            QCOMPARE(d->windowTitle(), QString("Modelos"));
            d->findChild<QComboBox*>()->setCurrentIndex(2);
            d->accept();
        });
        QCOMPARE(prompter.chooseItem("Selecione o modelo", itens, "Modelos"), std::optional<int>(2));
        noDialogo<QInputDialog>("", [](QInputDialog* d) { d->reject(); });
        QCOMPARE(prompter.chooseItem("Selecione o modelo", itens), std::optional<int>());
    }

    // Enter answers with the default button: "Sim" for a plain question,
    // "Não" before an irreversible deletion.
    void enterAnswersWithTheDefaultButton() {
        zim::QtPrompter prompter;
        const struct {
            bool padraoNao;
            bool resposta;
        } casos[] = {{false, true}, {true, false}};
        for (auto c : casos) {
            noDialogo<QMessageBox>("dlgPergunta", [](QMessageBox* d) { QTest::keyClick(d, Qt::Key_Return); });
            const bool sim = c.padraoNao ? prompter.questionDefaultNo("Deseja excluir declarante?")
                                         : prompter.question("Deseja encerrar o sistema");
            QCOMPARE(sim, c.resposta);
        }
    }

    // The system's texts break lines with "\r", "\r\n" or "\n\r"; each is one
    // line break on the screen, and a blank after it does not show.
    void lineBreaksOfTheSystemsTexts() {
        QCOMPARE(zim::textoTela("Após confirmação dos dados, a qualificação,\n\r o CNPJ e o CCM não poderão ser "
                                "modificados\n\rConfirma"),
                 QString::fromUtf8("Após confirmação dos dados, a qualificação,\no CNPJ e o CCM não poderão ser "
                                   "modificados\nConfirma"));
        QCOMPARE(zim::textoTela("a\r\rb"), QString("a\n\nb"));  // a paragraph stays a paragraph
        QCOMPARE(zim::textoTela("a\r\nb\n\rc"), QString("a\nb\nc"));
    }

    // A server's answer shown in a box stays the text it is, markup and all.
    void boxesShowTheirTextsAsPlainText() {
        zim::QtPrompter prompter;
        noDialogo<QMessageBox>("dlgMensagem", [](QMessageBox* m) {
            QCOMPARE(m->textFormat(), Qt::PlainText);
            QCOMPARE(m->text(), QString("<b>recusado</b>"));
            m->accept();
        });
        prompter.error("<b>recusado</b>", "ATENÇÃO");
    }

    void userAndPasswordWithThePasswordHidden() {
        zim::QtPrompter prompter;
        noDialogo<QDialog>("frmSolicitaSenha", [](QDialog* d) {
            QCOMPARE(d->windowTitle(), QString::fromUtf8("Senha de acesso ao servidor proxy"));
            auto* senha = d->findChild<QLineEdit*>("edtSenhaProxy");
            QCOMPARE(senha->echoMode(), QLineEdit::Password);
            auto* usuario = d->findChild<QLineEdit*>("edtUsuarioProxy");
            QCOMPARE(d->focusWidget(), usuario);
            QTest::keyClicks(usuario, "ana");
            QTest::keyClicks(senha, "segredo");
            QTest::keyClick(senha, Qt::Key_Return);  // "Confirma" is the default button
        });
        const auto credenciais = prompter.askCredentials("Senha de acesso ao servidor proxy");
        QVERIFY(credenciais.has_value());
        QCOMPARE(credenciais->first, std::string("ana"));
        QCOMPARE(credenciais->second, std::string("segredo"));
        noDialogo<QDialog>("frmSolicitaSenha", [](QDialog* d) {
            d->findChild<QPushButton*>("btnCancela")->click();
        });
        QVERIFY(!prompter.askCredentials("Proxy").has_value());
    }
};

QTEST_MAIN(QtPrompterTest)
#include "qt_prompter_test.moc"
