// The help viewer opens at every topic the windows ask for.
#include <QApplication>
#include <QFile>
#include <QTextBrowser>
#include <QtTest>

#include "widgets/help.h"
#include "support/fixture.h"

class HelpTest : public QObject {
    Q_OBJECT
    zim::test::TempDir dir;

private slots:
    // Runs once before the tests and registers the compiled "help" resources that hold the
    // qrc:/Ajuda pages.
    void initTestCase() { Q_INIT_RESOURCE(help); }

    void everyTopicHasAPageAndOpensAtIt() {
        // No Ajuda folder exists under the temporary directory yet, so every page must come from
        // the resources.
        const std::string helpFile = dir.str() + "/Ajuda/Ajuda_ZIM.hlp";
        for (int topic : {1000, 1001, 1002, 1003, 1004, 1006, 1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016, 1020,
                          1021, 1022}) {
            QString page = QString::fromStdString(zim::PaginaAjuda(helpFile, topic));
            QCOMPARE(page, QString("qrc:/Ajuda/%1.html").arg(topic));
            // mid(3) drops "qrc" from the URL, e.g. "qrc:/Ajuda/1000.html" becomes
            // ":/Ajuda/1000.html", the form QFile uses for resource paths.
            QVERIFY2(QFile::exists(page.mid(3)), qPrintable(page));
            zim::AbreAjuda(helpFile, topic);
            // The viewer is looked for under the application object first, then inside each
            // top-level widget.
            auto* browser = qApp->findChild<QTextBrowser*>("browserAjuda");
            if (!browser)
                for (QWidget* w : QApplication::topLevelWidgets())
                    if ((browser = w->findChild<QTextBrowser*>("browserAjuda"))) break;
            QVERIFY(browser);
            QCOMPARE(browser->source().toString(), page);
            QVERIFY(!browser->toPlainText().isEmpty());
        }
    }

    void aPageBesideTheProgramTakesPrecedence() {
        // With Ajuda/1016.html beside the help file, PaginaAjuda returns that local file's path
        // instead of the qrc URL.
        QDir().mkpath(QString::fromStdString(dir.str() + "/Ajuda"));
        QFile page(QString::fromStdString(dir.str() + "/Ajuda/1016.html"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><body>local</body></html>");
        page.close();
        QCOMPARE(QString::fromStdString(zim::PaginaAjuda(dir.str() + "/Ajuda/Ajuda_ZIM.hlp", 1016)),
                 page.fileName());
    }
};

QTEST_MAIN(HelpTest)
#include "help_test.moc"
