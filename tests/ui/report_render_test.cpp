// Reports on pages: rows are never split across pages, a continued group
// repeats its column titles, and the PDF carries the texts and the page
// count of the layout (read back with poppler's pdftotext and pdfinfo).
#include <QPageLayout>
#include <QPdfWriter>
#include <QProcess>
#include <QtTest>

#include "base/errors.h"
#include "reports/summaries.h"
#include "reports/ui/render/report_renderer.h"
#include "reports/report.h"
#include "store/database.h"
#include "store/dtm.h"
#include "support/fixture.h"

using namespace zim;

namespace {

// A report with `linhas` rows whose descriptions take from one to several
// lines, so the pages end at varied heights.
Relatorio relatorioGrande(int linhas) {
    Relatorio r;
    r.titulo = "ISS Devido";
    // A fixed emission stamp lets the PDF test count its line once per page.
    r.emitidoEm = "13/12/2026 10:00";
    r.identificacao = {{"Razão Social:", "EMPRESA DE ÁGUA ROXA LTDA"}, {"Mês de incidência:", "04/2006"}};
    GrupoRelatorio g;
    g.titulo = "Notas Fiscais Emitidas";
    // Only the amount column is right-aligned.
    g.colunas = {{"Serviço", 0.8}, {"Descrição", 3}, {"ISS Devido", 1.2, Alinhamento::Direita}};
    for (int i = 0; i < linhas; ++i) {
        std::string descricao = "Serviço número " + std::to_string(i);
        // The count (i * 7) % 13 - 6 adds the long clause 0 to 6 times, in a cycle of 13 rows: i =
        // 1 adds it once, i = 3 twice, i = 11 six times, and even i up to 12 not at all.
        for (int k = 0; k < (i * 7) % 13 - 6; ++k) descricao += " com uma descrição que ocupa mais de uma linha";
        g.linhas.push_back({{std::to_string(10000 + i), descricao, "1.234,56"}});
    }
    // The totals are fixed strings, not sums of the rows; the tests only look for them in the
    // output.
    g.totais.push_back({{"Total", "", "999.999,99"}});
    r.grupos.push_back(g);
    r.totais = {{"Total do ISS Devido", "999.999,99"}};
    return r;
}

void paginaA4(QPdfWriter& pdf) {
    pdf.setResolution(300);
    // The page-count comparison in the PDF test assumes SalvaRelatorioPdf lays out on this same A4
    // portrait page with 15 mm margins at 300 dpi.
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                  QPageLayout::Millimeter));
}

QString roda(const QString& programa, const QStringList& argumentos) {
    QProcess p;
    p.start(programa, argumentos);
    // After 60 seconds, a failed start or a nonzero exit returns a marker text instead of output.
    // The marker matches none of the expected strings, so the checks fail and the message shows
    // the marker.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return QStringLiteral("<%1 falhou>").arg(programa);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A word of a PDF's text and where it is printed, as pdftotext -bbox tells.
struct Palavra {
    QString texto;
    double x0, y0, x1, y1;
};

std::vector<Palavra> palavras(const QString& bbox) {
    std::vector<Palavra> v;
    const QRegularExpression re(QString::fromUtf8(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (auto m = re.globalMatch(bbox); m.hasNext();) {
        const auto w = m.next();
        // Captures 1 to 4 are xMin, yMin, xMax and yMax; capture 5 is the word, which goes first
        // to match Palavra's field order.
        v.push_back({w.captured(5), w.captured(1).toDouble(), w.captured(2).toDouble(), w.captured(3).toDouble(),
                     w.captured(4).toDouble()});
    }
    return v;
}

}  // namespace

class ReportRenderTest : public QObject {
    Q_OBJECT
private slots:
    void rowsNeverCrossAPageAndContinuedGroupsRepeatTheirTitles() {
        const Relatorio r = relatorioGrande(300);
        QBuffer nada;
        nada.open(QIODevice::WriteOnly);
        // The PDF goes into a buffer that is never read; only the layout PaginaRelatorio computes
        // is checked.
        QPdfWriter pdf(&nada);
        paginaA4(pdf);
        const Paginacao p = PaginaRelatorio(r, pdf);
        QVERIFY(p.paginas > 3);

        // Each page's body starts at its heading's base and ends at its footer's top. The size
        // checks below require every page to have both.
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
            // The 0.01 tolerance absorbs floating-point rounding where a block starts exactly at
            // the heading's base.
            QVERIFY2(b.topo >= inicioDoCorpo[b.pagina] - 0.01, "a block over the page heading");
            QVERIFY2(b.base <= rodape[b.pagina], "a block over the page footer");
            if (b.tipo == BlocoPosto::Tipo::TitulosColunas) titulosNaPagina = true;
            if (b.tipo == BlocoPosto::Tipo::Linha) {
                ++linhas;
                // A row is accepted only after a column-titles block on the same page, so a group
                // continued on a new page must repeat its titles.
                QVERIFY2(titulosNaPagina, "rows on a page without the column titles");
            }
        }
        // All 300 rows must be placed, none dropped at page breaks.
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
        // The expected page count comes from laying out the same report on the same page settings.
        const int paginas = PaginaRelatorio(r, medida).paginas;
        QVERIFY(paginas > 1);

        const QString info = roda("pdfinfo", {QString::fromStdString(arquivo)});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(paginas))), qPrintable(info));
        const QString texto = roda("pdftotext", {"-layout", QString::fromStdString(arquivo), "-"});
        QVERIFY(texto.contains(u"Prefeitura do Município de Água Roxa"));
        QVERIFY(texto.contains(u"EMPRESA DE ÁGUA ROXA LTDA"));
        QVERIFY(texto.contains(QRegularExpression(u"Total do ISS Devido\\s+999\\.999,99"_qs)));
        // Both numbers equal the page count, so this matches the last page's footer.
        QVERIFY(texto.contains(QStringLiteral("Página %1 de %1").arg(paginas)));
        QVERIFY(texto.contains(u"Notas Fiscais Emitidas (continuação)"));
        QCOMPARE(texto.count(QStringLiteral("Emitido em 13/12/2026 10:00")), paginas);
    }

    // The largest amounts of the "ISS Devido" summary print whole, each in
    // its own column: no word of a line overlaps its neighbour.
    void largeAmountsKeepEveryDigitAndTheirColumn() {
        test::ZimWorld w;
        QVERIFY(w.updateReference());
        w.addDeclarant("11222333000181", "12345679", "1", "EMPRESA GRANDE LTDA");
        w.addMonth("11222333000181", "12345679", "04/2006");
        w.ensureInvoice("11222333000181", "12345679", "NFS", "A", 1, "04/2006", "01011");
        // All invoices get the same values: 149.700.520,00 at 5 % gives an ISS of 7.485.026,00,
        // the amounts counted below.
        w.dtm->DBZIM.run("UPDATE nf_emitida SET VL_NF = 149700520, PC_ISS_NF = 5, VL_ISS_TOM = 0, IN_SIT_NF = 'T'");
        const Relatorio r = ResumoIssDevido(*w.dtm, {"11222333000181", "12345679", Date(2006, 4, 1)});
        const std::string arquivo = w.dir.str() + "/grande.pdf";
        SalvaRelatorioPdf(r, arquivo);

        const std::vector<Palavra> v = palavras(roda("pdftotext", {"-bbox", QString::fromStdString(arquivo), "-"}));
        // The value and the base in the row and the group's total; the ISS of
        // 7.485.026,00 there and in two closing totals.
        QCOMPARE(std::count_if(v.begin(), v.end(), [](const Palavra& p) { return p.texto == "149.700.520,00"; }), 4);
        QCOMPARE(std::count_if(v.begin(), v.end(), [](const Palavra& p) { return p.texto == "7.485.026,00"; }), 4);
        for (size_t i = 0; i < v.size(); ++i)
            for (size_t k = i + 1; k < v.size(); ++k) {
                const double altura = std::min(v[i].y1 - v[i].y0, v[k].y1 - v[k].y0);
                // Two words share a line when their vertical centres are less than half the
                // smaller height apart. They overlap when their x ranges intersect. Every pair is
                // compared.
                const bool mesmaLinha = std::abs((v[i].y0 + v[i].y1) - (v[k].y0 + v[k].y1)) / 2 < altura / 2;
                const bool sobrepostas = v[i].x0 < v[k].x1 && v[k].x0 < v[i].x1;
                QVERIFY2(!(mesmaLinha && sobrepostas), qPrintable(v[i].texto + " / " + v[k].texto));
            }
    }

    void aFileThatCannotBeWrittenIsRefusedAndLeavesNothing() {
        test::TempDir dir;
        // The "nao-existe" folder is never created, so the write must fail.
        const std::string arquivo = dir.str() + "/nao-existe/resumo.pdf";
        bool recusado = false;
        try {
            SalvaRelatorioPdf(relatorioGrande(3), arquivo);
        } catch (const erro& e) {
            // A refusal counts only if it is an erro whose message starts with the expected text;
            // any other exception leaves the test.
            recusado = QString::fromStdString(e.what()).startsWith(u"Não foi possível gravar o arquivo");
        }
        QVERIFY(recusado);
        // A failed write must not leave a partial file behind.
        QVERIFY(!QFile::exists(QString::fromStdString(arquivo)));
    }
};

QTEST_MAIN(ReportRenderTest)
#include "report_render_test.moc"
