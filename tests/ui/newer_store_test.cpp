// The program's start on a data folder written by a later version: the
// data modules are not created, the error box says what happened and what
// to do, and the store keeps every byte.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "app/startup.h"
#include "base/globals.h"
#include "store/data_folder.h"
#include "store/database.h"
#include "store/schema.h"
#include "support/fixture.h"
#include "widgets/guard.h"
#include "widgets/qt_prompter.h"

// programDir lives as long as the test object, so ZIM_DIR points at an existing folder for every
// test.
class NewerStoreTest : public QObject {
    Q_OBJECT
    zim::test::TempDir programDir;

private slots:
    void initTestCase() {
        qputenv("ZIM_DIR", QByteArray::fromStdString(programDir.str()));
        // The program folder comes back with a trailing "/", so the environment variable must be
        // set before anything asks for it.
        QCOMPARE(QString::fromStdString(zim::DiretorioSistema()), QString::fromStdString(programDir.str() + "/"));
    }

    void theStartShowsTheRefusalAndWritesNothing() {
        zim::PreparaPastaDados();
        {
            zim::Database db(zim::ArquivoBancoDados(), false);
            db.exec("PRAGMA journal_mode=DELETE");
            // One above kSchemaVersion makes the store look as if a later version wrote it.
            db.exec("PRAGMA user_version = " + std::to_string(zim::kSchemaVersion + 1));
        }
        const std::string bytes = zim::test::readAll(zim::ArquivoBancoDados());
        const auto names = zim::test::namesIn(zim::PastaDados());

        QString titulo, texto;
        // A zero timer fires once the modal error box runs its event loop. It records the box's
        // title and text, then accepts it so the start can return; if no box is visible at that
        // moment, nothing is recorded and the comparisons below fail.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    titulo = box->windowTitle();
                    texto = box->text();
                    box->accept();
                    return;
                }
        });
        zim::QtPrompter prompter;
        zim::Sistema sistema(prompter);
        // The start is run through guarded and must come back false.
        QVERIFY(!zim::guarded(prompter, [&] { zim::CriaModulosDados(sistema); }));
        QVERIFY(!sistema.dtm);
        QCOMPARE(titulo, QString("Erro"));
        QVERIFY2(texto.startsWith(QString::fromStdString("A pasta de dados " + zim::PastaDados() +
                                                         " foi gravada por uma versão mais nova do Sistema ZIM")),
                 qPrintable(texto));
        QVERIFY2(texto.contains(QString::fromUtf8("Instale a versão mais nova do Sistema ZIM")), qPrintable(texto));
        // The refusal must leave the database file byte for byte and the folder's file names as
        // they were.
        QCOMPARE(zim::test::readAll(zim::ArquivoBancoDados()), bytes);
        QCOMPARE(zim::test::namesIn(zim::PastaDados()), names);
    }
};

QTEST_MAIN(NewerStoreTest)
#include "newer_store_test.moc"
