// Reports on pages: rows are never split across pages, a continued group
// repeats its column titles, and the PDF carries the texts and the page
// count of the layout (read back with poppler's pdftotext and pdfinfo).
#include <QPageLayout>
#include <QPdfWriter>
#include <QProcess>
#include <QtTest>

#include "base/erro.h"
#include "reports/ui/report_renderer.h"
#include "reports/report.h"
#include "support/fixture.h"

using namespace zim;

namespace {

// A report with `linhas` rows whose descriptions take from one to several
// lines, so the pages end at varied heights.
Relatorio relatorioGrande(int linhas) {
    Relatorio r;
    r.titulo = "ISS Devido";
    r.emitidoEm = "13/12/2026 10:00";
    r.identificacao = {{"Razão Social:", "EMPRESA DE ÁGUA ROXA LTDA"}, {"Mês de incidência:", "04/2006"}};
    GrupoRelatorio g;
    g.titulo = "Notas Fiscais Emitidas";
    g.colunas = {{"Serviço", 0.8}, {"Descrição", 3}, {"ISS Devido", 1.2, Alinhamento::Direita}};
    for (int i = 0; i < linhas; ++i) {
        std::string descricao = "Serviço número " + std::to_string(i);
        for (int k = 0; k < (i * 7) % 13 - 6; ++k) descricao += " com uma descrição que ocupa mais de uma linha";
        g.linhas.push_back({{std::to_string(10000 + i), descricao, "1.234,56"}});
    }
    g.totais.push_back({{"Total", "", "999.999,99"}});
    r.grupos.push_back(g);
    r.totais = {{"Total do ISS Devido", "999.999,99"}};
    return r;
}

void paginaA4(QPdfWriter& pdf) {
    pdf.setResolution(300);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                  QPageLayout::Millimeter));
}

QString roda(const QString& programa, const QStringList& argumentos) {
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return QStringLiteral("<%1 falhou>").arg(programa);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

class ReportRenderTest : public QObject {
    Q_OBJECT
private slots:
    void rowsNeverCrossAPageAndContinuedGroupsRepeatTheirTitles() {
        const Relatorio r = relatorioGrande(300);
        QBuffer nada;
        nada.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&nada);
        paginaA4(pdf);
        const Paginacao p = PaginaRelatorio(r, pdf);
        QVERIFY(p.paginas > 3);

        std::map<int, double> inicioDoCorpo, rodape;
        for (const BlocoPosto& b : p.blocos) {
            if (b.tipo == BlocoPosto::Tipo::Cabecalho) inicioDoCorpo[b.pagina] = b.base;
            if (b.tipo == BlocoPosto::Tipo::Rodape) rodape[b.pagina] = b.topo;
        }
        QCOMPARE(int(inicioDoCorpo.size()), p.paginas);
        QCOMPARE(int(rodape.size()), p.paginas);

        int linhas = 0, pagina = 0;
        bool titulosNaPagina = false;
        for (const BlocoPosto& b : p.blocos) {
            if (b.tipo == BlocoPosto::Tipo::Cabecalho || b.tipo == BlocoPosto::Tipo::Rodape) continue;
            if (b.pagina != pagina) {
                pagina = b.pagina;
                titulosNaPagina = false;
            }
            QVERIFY2(b.topo >= inicioDoCorpo[b.pagina] - 0.01, "a block over the page heading");
            QVERIFY2(b.base <= rodape[b.pagina], "a block over the page footer");
            if (b.tipo == BlocoPosto::Tipo::TitulosColunas) titulosNaPagina = true;
            if (b.tipo == BlocoPosto::Tipo::Linha) {
                ++linhas;
                QVERIFY2(titulosNaPagina, "rows on a page without the column titles");
            }
        }
        QCOMPARE(linhas, 300);
    }

    void pdfCarriesTheTextsAndThePageCountOfTheLayout() {
        test::TempDir dir;
        const std::string arquivo = dir.str() + "/resumo.pdf";
        const Relatorio r = relatorioGrande(150);
        SalvaRelatorioPdf(r, arquivo);

        QBuffer nada;
        nada.open(QIODevice::WriteOnly);
        QPdfWriter medida(&nada);
        paginaA4(medida);
        const int paginas = PaginaRelatorio(r, medida).paginas;
        QVERIFY(paginas > 1);

        const QString info = roda("pdfinfo", {QString::fromStdString(arquivo)});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(paginas))), qPrintable(info));
        const QString texto = roda("pdftotext", {"-layout", QString::fromStdString(arquivo), "-"});
        QVERIFY(texto.contains(u"Prefeitura do Município de Água Roxa"));
        QVERIFY(texto.contains(u"EMPRESA DE ÁGUA ROXA LTDA"));
        QVERIFY(texto.contains(QRegularExpression(u"Total do ISS Devido\\s+999\\.999,99"_qs)));
        QVERIFY(texto.contains(QStringLiteral("Página %1 de %1").arg(paginas)));
        QVERIFY(texto.contains(u"Notas Fiscais Emitidas (continuação)"));
        QCOMPARE(texto.count(QStringLiteral("Emitido em 13/12/2026 10:00")), paginas);
    }

    void aFileThatCannotBeWrittenIsRefusedAndLeavesNothing() {
        test::TempDir dir;
        const std::string arquivo = dir.str() + "/nao-existe/resumo.pdf";
        bool recusado = false;
        try {
            SalvaRelatorioPdf(relatorioGrande(3), arquivo);
        } catch (const erro& e) {
            recusado = QString::fromStdString(e.what()).startsWith(u"Não foi possível gravar o arquivo");
        }
        QVERIFY(recusado);
        QVERIFY(!QFile::exists(QString::fromStdString(arquivo)));
    }
};

QTEST_MAIN(ReportRenderTest)
#include "report_render_test.moc"
