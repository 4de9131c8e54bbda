// "Transmitir declaração" from the menu: the files chosen in the selection
// window, the sending window against the reference server on loopback, the
// log, the protocols on disk, the months marked, and the way back.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QtTest>
#include <filesystem>

#include "app/settings.h"
#include "base/globals.h"
#include "declaration/declaration_file.h"
#include "support/background_process.h"
#include "support/declaration_rows.h"
#include "support/ui_shell.h"
#include "transmission/transmission.h"
#include "transmission/ui/selection_window.h"
#include "transmission/ui/transmission_window.h"

using namespace zim;

class TransmissionWindowTest : public QObject {
    Q_OBJECT
    // The program's folder, where the settings file and the home page go.
    test::TempDir programa;

private slots:
    void initTestCase() { qputenv("ZIM_DIR", programa.str().c_str()); }

    void sendsTheChosenFilesAndKeepsTheirProtocols() {
        test::Shell s;
        Database& db = s.world.dtm->DBZIM;
        test::PreencheOsDoisMeses(db);
        const std::filesystem::path pasta = s.world.dir.path() / "declaracoes";
        std::filesystem::create_directory(pasta);
        const ChaveDeclaracao empresa{test::kEmpresa, test::kEmpresaCcm, Date(2006, 3, 1)};
        const std::string arquivo = CaminhoArquivoDeclaracao(pasta.string(), empresa, false);
        GravaDeclaracao(db, empresa, arquivo);
        test::ServidorDeclaracoes servidor({"--tabelas", "2006A"});
        s.principal->configuracao()->write("Servidor", "Endereco", servidor.url());

        TfrmSeleciona_Arquivos* sel = s.janelas.frmSeleciona_Arquivos;
        TfrmTransmitirDeclaracao* tx = s.janelas.frmTransmitirDeclaracao;
        // The same file chosen twice, in two choices: listed once.
        s.prompter().answerFilesToOpen(std::vector<std::string>{arquivo});
        s.prompter().answerFilesToOpen(std::vector<std::string>{arquivo});
        bool enviado = false;
        QTimer::singleShot(0, [&] {
            QCOMPARE(sel->windowTitle(), QString::fromUtf8("Selecione as declarações"));
            QVERIFY(!sel->btnContinuar->isEnabled());
            QVERIFY(!sel->btnExcluirArquivos->isEnabled());
            sel->btnSelecDeclaracao->click();
            sel->btnSelecDeclaracao->click();
            QCOMPARE(sel->lstArquivosTransmitir->count(), 1);
            QCOMPARE(s.prompter().last(), "O arquivo " + arquivo + " já está selecionado.");
            QVERIFY(sel->btnContinuar->isEnabled());
            QTimer::singleShot(0, [&] {
                // Whatever fails below, both windows close and the test ends.
                struct AoSair {
                    TfrmTransmitirDeclaracao* janela;
                    ~AoSair() { janela->btnFechar->click(); }
                } aoSair{tx};
                QCOMPARE(tx->windowTitle(), QString::fromUtf8("Transmitindo declarações"));
                QVERIFY(tx->memTransmissao->toPlainText().startsWith(
                    QString::fromUtf8("Arquivos selecionados:\n\n") + QString::fromStdString(arquivo)));
                // A proxy port that is not a port is said beside its box; nothing is sent.
                tx->rdbConexaoProxy->click();
                QVERIFY(tx->edtProxy->isEnabled());
                tx->edtProxy->setText("127.0.0.1");
                tx->edtPortaProxy->setText("31a8");
                tx->btnTransmitirDeclaracao->click();
                QVERIFY(tx->lblErroPorta->text().contains(QString::fromUtf8("número inteiro de 1 a 65535")));
                QVERIFY(!tx->btnTransmitirDeclaracao->isEnabled());
                QVERIFY(!std::filesystem::exists(CaminhoDoProtocolo(arquivo)));
                tx->rdbConexaoDireta->click();
                QVERIFY(!tx->edtPortaProxy->isEnabled());
                tx->btnTransmitirDeclaracao->setEnabled(true);
                tx->btnTransmitirDeclaracao->click();
                QVERIFY2(tx->memTransmissao->toPlainText().contains(QString::fromUtf8("Protocolo salvo em")),
                         qPrintable(tx->memTransmissao->toPlainText()));
                QVERIFY(!tx->btnCancelar->isEnabled());
                enviado = true;
            });
            sel->btnContinuar->click();
        });
        s.principal->acao("mnuTransmiteDec")->trigger();
        QVERIFY(enviado);
        QVERIFY(!sel->isVisible());
        QVERIFY(std::filesystem::exists(CaminhoDoProtocolo(arquivo)));
        QCOMPARE(db.scalar("SELECT IN_TRANS_DS FROM declaracao_servico WHERE CD_CNPJ_CPF_DEC = ?", {test::kEmpresa})
                     .asString(),
                 std::string("S"));
        QVERIFY(std::filesystem::exists(programa.path() / "zim.html"));
        // The direct choice went into the settings when the window closed.
        IniFile ini(ArquivoConfiguracao());
        QCOMPARE(ini.read("Proxy", "TipoConexao"), std::string("cnDireta"));
    }
};

QTEST_MAIN(TransmissionWindowTest)
#include "transmission_window_test.moc"
