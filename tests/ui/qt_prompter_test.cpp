// The desktop's choices driven as a user meets them: a list to pick from and
// the user/password dialog, whose password is never shown.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "ui/qt_prompter.h"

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

    void userAndPasswordWithThePasswordHidden() {
        zim::QtPrompter prompter;
        noDialogo<QDialog>("dlgCredenciais", [](QDialog* d) {
            QCOMPARE(d->windowTitle(), QString("Proxy"));
            auto* senha = d->findChild<QLineEdit*>("edtSenha");
            QCOMPARE(senha->echoMode(), QLineEdit::Password);
            QTest::keyClicks(d->findChild<QLineEdit*>("edtUsuario"), "ana");
            QTest::keyClicks(senha, "segredo");
            d->accept();
        });
        const auto credenciais = prompter.askCredentials("Proxy");
        QVERIFY(credenciais.has_value());
        QCOMPARE(credenciais->first, std::string("ana"));
        QCOMPARE(credenciais->second, std::string("segredo"));
        noDialogo<QDialog>("dlgCredenciais", [](QDialog* d) { d->reject(); });
        QVERIFY(!prompter.askCredentials("Proxy").has_value());
    }
};

QTEST_MAIN(QtPrompterTest)
#include "qt_prompter_test.moc"
