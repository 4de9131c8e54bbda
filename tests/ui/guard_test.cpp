// The exception boundary of the windows: whatever a slot throws reaches the
// user through the session's prompter, and the program goes on.
#include <QCheckBox>
#include <QPushButton>
#include <QtTest>
#include <functional>

#include "base/errors.h"
#include "base/prompter.h"
#include "base/session.h"
#include "widgets/guard.h"

// Each test function starts with an empty prompter and the guard pointed at this test's session,
// and leaves the guard pointing at null, so a guarded slot never reports into the session of
// another test.
class GuardTest : public QObject {
    Q_OBJECT

    zim::RecordingPrompter prompter;
    // The session is built over the prompter declared just above it; C++ constructs members in
    // declaration order, so the prompter already exists when the session receives it.
    zim::AppSession session{prompter};

private slots:
    void init() {
        prompter.clear();
        zim::installGuardSession(&session);
    }
    void cleanup() { zim::installGuardSession(nullptr); }

    void everyErrorOfASlotBecomesTheUsersMessage() {
        struct Caso {
            const char* nome;
            std::function<void()> falha;
            std::string mensagem;
        };
        // Each case pairs a throw with the text the user must get: refusals, key, range and
        // required-field errors show their own text, a store error and any other std::exception
        // get a heading joined to their text by "\r", and a non-exception throw such as 42 gets a
        // fixed text.
        const Caso casos[] = {
            {"refusal", [] { throw zim::erro("Data inválida!"); }, "Data inválida!"},
            {"key", [] { throw zim::KeyViolation("declarante"); }, "Já existe um registro com esta chave."},
            {"range", [] { throw zim::RangeError("O valor 120 não é válido."); }, "O valor 120 não é válido."},
            {"required", [] { throw zim::RequiredFieldError("Campo 'X' deve ser preenchido."); },
             "Campo 'X' deve ser preenchido."},
            {"store", [] { throw zim::StoreError("disk I/O error"); }, "Erro ao acessar os dados do sistema:\rdisk I/O error"},
            {"other", [] { throw std::runtime_error("bad_alloc"); }, "Erro inesperado:\rbad_alloc"},
            {"anything", [] { throw 42; }, "Erro inesperado."},
        };
        QPushButton botao;
        std::function<void()> acao;
        int concluidas = 0;
        // The slot calls the current case's action before counting, so concluidas counts only the
        // calls that end without a throw.
        zim::connectGuarded(&botao, &QPushButton::clicked, &botao, [&] {
            acao();
            ++concluidas;
        });
        for (const Caso& c : casos) {
            acao = c.falha;
            botao.click();
            // Checked before back(), which must not be called on an empty vector; the case name
            // labels the failure.
            QVERIFY2(!prompter.entries().empty(), c.nome);
            // An error entry carries the expected text and an empty caption.
            QCOMPARE(prompter.entries().back(), (zim::RecordingPrompter::Entry{"error", c.mensagem, ""}));
        }
        // One entry per case: each throw is reported once, never twice.
        QCOMPARE(prompter.entries().size(), std::size(casos));
        // Every action threw before the increment, so no call completed.
        QCOMPARE(concluidas, 0);
        // The same slot works again afterwards.
        acao = [] {};
        // After seven failures the connection still delivers clicks.
        botao.click();
        QCOMPARE(concluidas, 1);
        // A slot that returns normally adds no entry to the prompter.
        QCOMPARE(prompter.entries().size(), std::size(casos));
    }

    // Slots keep the signal's arguments they ask for, member functions included.
    void slotsTakeTheSignalsArguments() {
        QCheckBox caixa;
        bool recebido = false;
        // A slot may take the signal's bool, and a member function such as hide may take none of
        // the signal's arguments.
        zim::connectGuarded(&caixa, &QCheckBox::toggled, &caixa, [&](bool marcada) { recebido = marcada; });
        zim::connectGuarded(&caixa, &QCheckBox::toggled, &caixa, &QWidget::hide);
        caixa.show();
        // Clicking the unchecked box checks it, so toggled(true) reaches both slots.
        caixa.click();
        QVERIFY(recebido);
        QVERIFY(caixa.isHidden());
        QVERIFY(prompter.entries().empty());
    }
};

QTEST_MAIN(GuardTest)
#include "guard_test.moc"
