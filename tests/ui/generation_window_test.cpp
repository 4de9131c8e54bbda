// "Geração da Declaração": from the menu, the declarant through the list's
// chooser, the month, the person responsible typed in its boxes, the folder
// window, and the file written.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeView>
#include <QLineEdit>
#include <QtTest>
#include <filesystem>

#include "declaration/ui/folder_dialog.h"
#include "declaration/ui/generation_dialog.h"
#include "support/synthetic_month.h"
#include "support/text_checks.h"
#include "support/ui_shell.h"
#include "widgets/entry_combo.h"

using namespace zim;

// Each slot drives a window that runs its own modal loop, so the steps sit in zero-delay timers
// queued before the call that opens the window; the code after that call runs only once the window
// has closed.
class GenerationWindowTest : public QObject {
    Q_OBJECT
private slots:
    void generatesTheFileOfTheChosenMonth() {
        test::Shell s;
        // A month the analysis finds nothing in, with its person responsible.
        QVERIFY(s.world.updateReference());
        test::GeraMesSintetico(s.world.dtm->DBZIM, {.notas = 30, .ingressos = 4, .documentos = 4});
        // With no WHERE clause, every declaracao_servico row gets this person responsible, so the
        // month the window offers is sure to carry it.
        s.world.dtm->DBZIM.run("UPDATE declaracao_servico SET NM_RESP = 'JOSÉ DA SILVA', CD_CPF_RESP = '11144477735', "
                               "CD_RG_RESP = '12345', DC_RESP = 'SÓCIO'");
        // The output folder is made inside the world's directory before the window opens, so the
        // folder window can pick an existing folder.
        const std::filesystem::path pasta = s.world.dir.path() / "saida";
        std::filesystem::create_directory(pasta);
        TfrmGeracaoDeclaracao* g = s.janelas.frmGeracaoDeclaracao;
        bool conferido = false;

        // The timer fires inside the generation window's loop, which the menu action at the end
        // starts; the body ends by closing the window, and only then does the trigger call return.
        QTimer::singleShot(0, [&] {
            QCOMPARE(g->windowTitle(), QString("Geração da Declaração"));
            QCOMPARE(s.sistema.session.ContextoChamada, std::string("ger"));
            QVERIFY(!g->btnGeraArquivo->isEnabled());
            // Queued before the "Localizar Declarante" click, this fires inside the declarant
            // list's loop: it picks the first row and opens it, which closes the list and lets the
            // click below return.
            QTimer::singleShot(0, [&] {
                auto* lista = s.janelas.frmListaDeclarante;
                QVERIFY(lista->btnAbrirDeclarante->isHidden());
                lista->grdDeclarante->selectRow(0);
                lista->btnAbrirDeclaranteDeclaracao->click();
            });
            g->btnLocalizaDeclarante->click();
            QCOMPARE(g->mskCCMGeracao->text(), QString("1.234.567-9"));
            QCOMPARE(g->mskCPF_CNPJGeracao->text(), QString("11.222.333/0001-81"));
            QVERIFY(test::mostraTextoInteiro(g->mskCPF_CNPJGeracao));
            QVERIFY(test::mostraTextoInteiro(g->mskCCMGeracao));
            // Only one month is offered; the change handler is called directly after choosing it,
            // and that enables generation and loads the stored person responsible.
            QCOMPARE(g->cboMesgeracao->count(), 1);
            g->cboMesgeracao->setCurrentIndex(0);
            g->cboMesgeracaoChange();
            QVERIFY(g->btnGeraArquivo->isEnabled());
            QCOMPARE(g->edtNM_RESP->text(), QString("JOSÉ DA SILVA"));
            // Selecting all first makes the typed keys replace the stored name; the row later
            // holds it upper-cased as "ANA".
            g->edtNM_RESP->selectAll();
            QTest::keyClicks(g->edtNM_RESP, "ana");
            g->chkIN_RET_DS->setChecked(true);

            // The analysis runs the event loop before the folder window
            // shows: answer it once it is there.
            QTimer vigia;
            // Polling every 10 ms covers the event loop the analysis runs before the folder window
            // shows; stopping first keeps a later tick from answering the window again.
            QObject::connect(&vigia, &QTimer::timeout, [&] {
                if (!s.janelas.frmSelecionaDir->isVisible()) return;
                vigia.stop();
                s.janelas.frmSelecionaDir->selecionaPasta(QString::fromStdString(pasta.string()));
                s.janelas.frmSelecionaDir->btnConfirma->click();
            });
            vigia.start(10);
            // The click returns only after the folder window and the file writing have finished,
            // so conferido proves the whole path ran.
            g->btnGeraArquivo->click();
            conferido = true;
            g->btnFechar->click();
        });
        s.principal->acao("mnuGeraDec")->trigger();

        QVERIFY(conferido);
        // The file name joins the CNPJ digits, the CCM digits and the month as MMYYYY, matching
        // the masks checked above.
        const std::string arquivo = (pasta / "11222333000181_12345679_042006.zim_retificacao").string();
        QVERIFY(std::filesystem::exists(arquivo));
        // The message separates its lines with carriage returns around the full path.
        QCOMPARE(s.prompter().last(),
                 "Geração concluída com sucesso em \r" + arquivo + "\rO arquivo pode ser transmitido!");
        // Reads one column of the April 2006 declaration row.
        auto doMes = [&](const char* campo) {
            return s.world.dtm->DBZIM
                .scalar(std::string("SELECT ") + campo + " FROM declaracao_servico WHERE DT_MES = '2006-04-01'")
                .asString();
        };
        QCOMPARE(doMes("NM_RESP"), std::string("ANA"));
        QCOMPARE(doMes("IN_RET_DS"), std::string("S"));
        QCOMPARE(doMes("IN_GER_DS"), std::string("S"));
        QVERIFY(s.sistema.session.ContextoChamada.empty());
    }

    // "Localizar Declarante" with the person responsible changed asks first:
    // "No" keeps the change and the window as they are, "Yes" drops it
    // before the list opens.
    void localizarAsksBeforeDroppingAChangedResponsible() {
        test::Shell s;
        QVERIFY(s.world.updateReference());
        test::GeraMesSintetico(s.world.dtm->DBZIM, {.notas = 5, .ingressos = 1, .documentos = 1});
        s.world.dtm->DBZIM.run("UPDATE declaracao_servico SET NM_RESP = 'JOSÉ DA SILVA'");
        TfrmGeracaoDeclaracao* g = s.janelas.frmGeracaoDeclaracao;
        auto* lista = s.janelas.frmListaDeclarante;
        int listasAbertas = 0;
        // Each call schedules one pick for the next list that opens; it must come before every
        // click that opens the list, or that list's loop would wait for an answer that never
        // comes.
        const auto escolheNaLista = [&] {
            QTimer::singleShot(0, [&] {
                ++listasAbertas;
                lista->grdDeclarante->selectRow(0);
                lista->btnAbrirDeclaranteDeclaracao->click();
            });
        };
        const char* pergunta = "Os dados de identificação do responsável foram alterados e serão perdidos! Confirma?";

        QTimer::singleShot(0, [&] {
            escolheNaLista();
            g->btnLocalizaDeclarante->click();
            g->cboMesgeracao->setCurrentIndex(0);
            g->cboMesgeracaoChange();
            g->edtNM_RESP->selectAll();
            QTest::keyClicks(g->edtNM_RESP, "ana");

            // A queued "No" to the confirmation: the list stays shut, the typed name stays, and
            // the declaration table in the clone is still marked modified.
            s.prompter().answer(false);
            g->btnLocalizaDeclarante->click();  // no list opens: nothing is scheduled to close one
            QCOMPARE(s.prompter().last(), std::string(pergunta));
            QCOMPARE(listasAbertas, 1);
            QCOMPARE(g->edtNM_RESP->text(), QString("ANA"));
            QVERIFY(s.sistema.dtmClone->tblDeclaracao_Servico.modified());

            // A "Yes" drops the change and opens the list again; choosing the month afterwards
            // reloads the stored name.
            s.prompter().answer(true);
            escolheNaLista();
            g->btnLocalizaDeclarante->click();
            QCOMPARE(listasAbertas, 2);
            g->cboMesgeracao->setCurrentIndex(0);
            g->cboMesgeracaoChange();
            QCOMPARE(g->edtNM_RESP->text(), QString::fromUtf8("JOSÉ DA SILVA"));
            g->btnFechar->click();
        });
        s.principal->acao("mnuGeraDec")->trigger();

        // The database still holds the original name, so neither the refused nor the dropped
        // change was stored.
        QCOMPARE(listasAbertas, 2);
        QCOMPARE(s.world.dtm->DBZIM.scalar("SELECT NM_RESP FROM declaracao_servico").asString(),
                 std::string("JOSÉ DA SILVA"));
    }

    // "Caminho do Arquivo" on its own: a folder gets its separator, nothing
    // usable highlighted keeps the window open, "Cancela" gives "vazio".
    void folderWindowGivesTheFolderOrVazio() {
        const QString pasta = QDir::tempPath();
        TfrmSelecionaDir janela(nullptr);
        QTimer::singleShot(0, [&] {
            janela.selecionaPasta(pasta);
            janela.btnConfirma->click();
        });
        // escolhe shows the window modally and returns the chosen folder with a "/" added.
        QCOMPARE(janela.escolhe(), pasta.toStdString() + "/");

        bool ficouAberta = false;
        QTimer::singleShot(0, [&] {
            // With nothing current in the tree, "Confirma" leaves the window open; its visibility
            // is read before "Cancela" closes it.
            janela.arvore->setCurrentIndex(QModelIndex());
            janela.btnConfirma->click();
            ficouAberta = janela.isVisible();
            janela.btnCancela->click();
        });
        QCOMPARE(janela.escolhe(), std::string("vazio"));
        QVERIFY(ficouAberta);

        // The empty path and a relative path are refused; only the absolute temporary folder
        // passes.
        for (const char* invalido : {"", "relativa/pasta"}) QVERIFY(!CaminhoDePastaValido(invalido));
        QVERIFY(CaminhoDePastaValido(pasta));
    }

    // A path typed in the box is taken as it is when it is a folder that can
    // be written to, and refused with the reason otherwise; "Nova pasta"
    // makes a folder inside the one shown, named in the tree.
    void folderWindowTakesATypedPathAndMakesANewFolder() {
        // The shell's own folder window is used so its refusals reach the shell's prompter.
        test::Shell s;
        TfrmSelecionaDir& janela = *s.janelas.frmSelecionaDir;
        const QString raiz = QString::fromStdString(s.world.dir.str());
        // A plain file gives the case of a path that exists but is not a folder.
        QFile arquivo(raiz + "/nota.txt");
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
        arquivo.close();
        const struct {
            QString digitado;
            std::string recusa;
        } recusados[] = {
            {raiz + "/nao-existe", "A pasta " + s.world.dir.str() + "/nao-existe não existe."},
            {raiz + "/nota.txt", s.world.dir.str() + "/nota.txt não é uma pasta."},
            {"relativa/pasta", "Informe o caminho completo da pasta, a partir da raiz (por exemplo, /home/usuario): "
                               "relativa/pasta"},
        };
        QString escolhidaNaArvore;
        auto percorre = [&] {
            QApplication::setActiveWindow(&janela);
            QVERIFY(QTest::qWaitForWindowActive(&janela));
            // The prompter is cleared for each case, so texts() must hold exactly that case's
            // refusal and nothing else.
            for (const auto& r : recusados) {
                s.prompter().clear();
                janela.edtCaminho->setText(r.digitado);
                QTest::keyClick(janela.edtCaminho, Qt::Key_Return);  // "Confirma" is the default button
                QCOMPARE(s.prompter().texts(), std::vector<std::string>{r.recusa});
                QVERIFY(janela.isVisible());
            }
            // "Nova pasta" creates a folder under the typed root and opens the editor for its name
            // in the tree.
            janela.edtCaminho->setText(raiz);
            janela.btnNovaPasta->click();
            QCOMPARE(janela.edtCaminho->text(), raiz + "/Nova pasta");
            QVERIFY(QFileInfo(raiz + "/Nova pasta").isDir());
            // The new folder's name is typed in the tree.
            auto* nome = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            QVERIFY(nome && janela.arvore->isAncestorOf(nome));
            nome->selectAll();
            QTest::keyClicks(nome, "saida");
            QTest::keyClick(nome, Qt::Key_Return);
            // QTRY polls until the folder, renamed from the tree, exists on disk.
            QTRY_VERIFY(QFileInfo(raiz + "/saida").isDir());
            escolhidaNaArvore = janela.edtCaminho->text();
            janela.btnConfirma->click();
        };
        // Keeping the steps in a lambda means a failing check returns from percorre alone, and the
        // line after it still closes the window so escolhe can return.
        QTimer::singleShot(0, [&] {
            percorre();
            if (janela.isVisible()) janela.btnCancela->click();  // a failed step ends the window too
        });
        // The answer carries the trailing "/", while the box showed the tree's path without it.
        QCOMPARE(janela.escolhe(), s.world.dir.str() + "/saida/");
        QCOMPARE(escolhidaNaArvore, raiz + "/saida");
    }
};

// QTEST_MAIN supplies main, which creates the QApplication and runs each private slot in turn.
QTEST_MAIN(GenerationWindowTest)
#include "generation_window_test.moc"
