/*
 * Lays a Relatorio out on a paged device in two passes. PaginaRelatorio runs Diagramador with no
 * painter to count the pages and record where each block lands; DesenhaRelatorio then runs it
 * again with a painter and that count, so every footer can print "N of M". Diagramador keeps a
 * vertical cursor per page, asks garante before placing each block, records the block in Paginacao
 * and draws only when it has a painter. SalvaRelatorioPdf feeds this to a PDF writer on a
 * QSaveFile, first making sure a QGuiApplication exists.
 */
#include "reports/ui/render/report_renderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QSaveFile>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>

#include "base/errors.h"
#include "reports/report.h"

namespace zim {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Any alignment other than Direita or Centro falls back to left.
Qt::Alignment alinhamento(Alinhamento a) {
    switch (a) {
        case Alinhamento::Direita: return Qt::AlignRight;
        case Alinhamento::Centro: return Qt::AlignHCenter;
        default: return Qt::AlignLeft;
    }
}

// Walks the report block by block, placing each on the current page or the
// next, and draws it when a painter is given. The same walk measures and
// draws, so the page count printed in the footers is the one drawn.
class Diagramador {
public:
    // Width and height are the device's printable area in its own units. pt_ converts typographic
    // points to device units: at the PDF's 300 dpi it is 300/72 ≈ 4.17. The footer strip is one
    // footer line plus 4 points.
    Diagramador(const Relatorio& r, QPagedPaintDevice& d, QPainter* p, int paginasTotais)
        : r_(r), dispositivo_(d), pintor_(p), paginasTotais_(paginasTotais) {
        largura_ = d.width();
        altura_ = d.height();
        pt_ = d.logicalDpiY() / 72.0;
        fonteTexto_ = fonte(8, false);
        fonteNegrito_ = fonte(8, true);
        fonteGrupo_ = fonte(10, true);
        fonteMunicipio_ = fonte(11, true);
        fonteSubtitulo_ = fonte(9, false);
        fonteTitulo_ = fonte(13, true);
        fonteRodape_ = fonte(7, false);
        alturaRodape_ = alturaLinha(fonteRodape_) + 4 * pt_;
    }

    // novaPagina(false) opens the first page without a footer for a previous one. Because
    // novaPagina only closes earlier pages, the last page's footer is drawn here at the end. The
    // final pagina_ becomes the page count, which the drawing pass receives as paginasTotais.
    Paginacao executa() {
        p_.alturaPagina = altura_;
        novaPagina(false);
        identificacao();
        for (const GrupoRelatorio& g : r_.grupos) grupo(g);
        totaisGerais();
        rodape();
        p_.paginas = pagina_;
        return std::move(p_);
    }

private:
    // Binding the font to the device makes its metrics come out in device units rather than screen
    // pixels.
    QFont fonte(double pontos, bool negrito) const {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(pontos);
        f.setBold(negrito);
        return QFont(f, &dispositivo_);
    }

    double alturaLinha(const QFont& f) const { return QFontMetricsF(f, &dispositivo_).height(); }

    // Lays a text out in `area`'s width, wrapped between words; a word wider
    // than its place (a long word of a description in a narrow column) is
    // broken where it must be, so nothing runs into the next column. The
    // same layout measures and draws. Returns the height taken.
    double textoEm(const QFont& f, const QRectF& area, Qt::Alignment a, const QString& t, bool desenha) const {
        QTextLayout layout(t, f, &dispositivo_);
        // Only the horizontal flags are kept, since the lines are stacked from the area's top-left
        // and the vertical placement comes from the caller's rectangle.
        QTextOption opcao(a & Qt::AlignHorizontal_Mask);
        opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opcao);
        double altura = 0;
        layout.beginLayout();
        // Each line gets the full area width and sits directly below the previous one, so the
        // height is the sum of the line heights.
        for (QTextLine linha = layout.createLine(); linha.isValid(); linha = layout.createLine()) {
            linha.setLineWidth(area.width());
            linha.setPosition(QPointF(0, altura));
            altura += linha.height();
        }
        layout.endLayout();
        if (desenha && pintor_) layout.draw(pintor_, area.topLeft());
        // The result is at least one line's height, so an empty text still takes a line.
        return std::max(altura, alturaLinha(f));
    }

    double alturaTexto(const QFont& f, double largura, const QString& texto) const {
        return textoEm(f, QRectF(0, 0, largura, 0), Qt::AlignLeft, texto, false);
    }

    // The lowest y a block may reach; the footer strip below it is reserved.
    double limite() const { return altura_ - alturaRodape_; }

    // The block is recorded at the current y_, so callers register it before advancing y_.
    void registra(BlocoPosto::Tipo tipo, double altura) {
        p_.blocos.push_back({tipo, pagina_, y_, y_ + altura});
    }

    // Closes the page (its footer) and opens the next with its heading.
    void novaPagina(bool fechaAnterior) {
        if (fechaAnterior) {
            rodape();
            // Only the drawing pass asks the device for a new page; the measuring pass just counts
            // pages in pagina_.
            if (pintor_) dispositivo_.newPage();
        }
        ++pagina_;
        y_ = 0;
        cabecalho();
    }

    // Starts a new page unless `altura` still fits on this one.
    bool garante(double altura) {
        // Returns false when the block fits. It also returns false when nothing has been placed
        // below the heading yet, so a block taller than a page is placed anyway instead of opening
        // empty pages forever. A true result tells the caller the page changed, so it can repeat
        // column titles.
        if (y_ + altura <= limite() || y_ <= cabecalhoAte_) return false;
        novaPagina(true);
        return true;
    }

    void texto(const QFont& f, const QRectF& area, Qt::Alignment a, const QString& t) {
        if (pintor_) textoEm(f, area, a, t, true);
    }

    void traco(double y, double espessura = 0.6) {
        if (!pintor_) return;
        pintor_->save();
        QPen pen(Qt::black);
        pen.setWidthF(espessura * pt_);
        pintor_->setPen(pen);
        pintor_->drawLine(QPointF(0, y), QPointF(largura_, y));
        pintor_->restore();
    }

    void linhaCentrada(const QFont& f, const std::string& t) {
        const double h = alturaLinha(f);
        texto(f, QRectF(0, y_, largura_, h), Qt::AlignHCenter, qs(t));
        y_ += h;
    }

    void cabecalho() {
        const double inicio = y_;
        linhaCentrada(fonteMunicipio_, CabecalhoMunicipio);
        linhaCentrada(fonteSubtitulo_, SubcabecalhoMunicipio);
        y_ += 3 * pt_;
        linhaCentrada(fonteTitulo_, r_.titulo);
        y_ += 3 * pt_;
        traco(y_, 1.0);
        y_ += 6 * pt_;
        p_.blocos.push_back({BlocoPosto::Tipo::Cabecalho, pagina_, inicio, y_});
        // Where the page body begins; garante uses it to tell an empty page.
        cabecalhoAte_ = y_;
    }

    void identificacao() {
        // The label column takes 22% of the width. The row height is measured from the value
        // wrapped in the remaining width.
        const double rotulo = largura_ * 0.22;
        for (const auto& [legenda, valor] : r_.identificacao) {
            const double h = alturaTexto(fonteTexto_, largura_ - rotulo, qs(valor));
            garante(h);
            registra(BlocoPosto::Tipo::Identificacao, h);
            texto(fonteNegrito_, QRectF(0, y_, rotulo, h), Qt::AlignLeft, qs(legenda));
            texto(fonteTexto_, QRectF(rotulo, y_, largura_ - rotulo, h), Qt::AlignLeft, qs(valor));
            y_ += h;
        }
        y_ += 6 * pt_;
    }

    double larguraTexto(const QFont& f, const QString& t) const {
        return QFontMetricsF(f, &dispositivo_).horizontalAdvance(t);
    }

    // What a measured column needs: its widest value, plain (rows) or bold
    // (totals), and the longest word of its title, which never wraps.
    double larguraMedida(const ColunaRelatorio& c) const {
        const QString valor = qs(c.maisLargo);
        double w = std::max(larguraTexto(fonteTexto_, valor), larguraTexto(fonteNegrito_, valor));
        for (const QString& palavra : qs(c.titulo).split(' ', Qt::SkipEmptyParts))
            w = std::max(w, larguraTexto(fonteNegrito_, palavra));
        // 4 points of margin: 2 on each side, matching the 2-point inset celulas uses.
        return std::ceil(w) + 4 * pt_;  // the cell's margins
    }

    // Measured columns take what they need; the others share the rest of the
    // line by their weights. Should the measured ones not fit the page, all
    // are narrowed alike.
    std::vector<double> larguras(const GrupoRelatorio& g) const {
        std::vector<double> l;
        double medidas = 0, pesos = 0;
        for (const auto& c : g.colunas) {
            l.push_back(c.maisLargo.empty() ? 0 : larguraMedida(c));
            medidas += l.back();
            if (c.maisLargo.empty()) pesos += c.peso;
        }
        const double resto = std::max(0.0, largura_ - medidas);
        for (size_t i = 0; i < l.size(); ++i)
            if (g.colunas[i].maisLargo.empty()) l[i] = pesos > 0 ? resto * g.colunas[i].peso / pesos : 0;
        const double total = std::accumulate(l.begin(), l.end(), 0.0);
        if (total > largura_)
            for (double& x : l) x *= largura_ / total;
        return l;
    }

    // The tallest cell, wrapped in its column width less the margins, sets the height, with at
    // least one line. The extra 3 points give the 1.5-point top and bottom insets celulas uses.
    // Cells beyond the last column are ignored.
    double alturaCelulas(const QFont& f, const std::vector<double>& l, const std::vector<QString>& celulas) const {
        double h = alturaLinha(f);
        for (size_t i = 0; i < celulas.size() && i < l.size(); ++i)
            h = std::max(h, alturaTexto(f, l[i] - 4 * pt_, celulas[i]));
        return h + 3 * pt_;
    }

    // Cells go left to right at the running sum of the column widths, aligned to the top of their
    // inset rectangle.
    void celulas(const QFont& f, const GrupoRelatorio& g, const std::vector<double>& l,
                 const std::vector<QString>& c, double h) {
        double x = 0;
        for (size_t i = 0; i < c.size() && i < l.size(); ++i) {
            const Qt::Alignment a = alinhamento(g.colunas[i].alinhamento) | Qt::AlignTop;
            texto(f, QRectF(x + 2 * pt_, y_ + 1.5 * pt_, l[i] - 4 * pt_, h - 3 * pt_), a, c[i]);
            x += l[i];
        }
    }

    static std::vector<QString> textos(const std::vector<std::string>& v) {
        std::vector<QString> q;
        for (const auto& s : v) q.push_back(qs(s));
        return q;
    }

    // Must equal what titulosGrupo advances y_ by: the group title line, a 4-point gap and the
    // column titles row.
    double alturaTitulosGrupo(const GrupoRelatorio& g, const std::vector<double>& l) const {
        std::vector<QString> t;
        for (const auto& c : g.colunas) t.push_back(qs(c.titulo));
        return alturaLinha(fonteGrupo_) + 4 * pt_ + alturaCelulas(fonteNegrito_, l, t);
    }

    void titulosGrupo(const GrupoRelatorio& g, const std::vector<double>& l, bool continuacao) {
        const double hg = alturaLinha(fonteGrupo_);
        registra(BlocoPosto::Tipo::TituloGrupo, hg);
        texto(fonteGrupo_, QRectF(0, y_, largura_, hg), Qt::AlignLeft,
              qs(g.titulo) + (continuacao ? QStringLiteral(" (continuação)") : QString()));
        y_ += hg + 4 * pt_;
        std::vector<QString> t;
        for (const auto& c : g.colunas) t.push_back(qs(c.titulo));
        const double h = alturaCelulas(fonteNegrito_, l, t);
        registra(BlocoPosto::Tipo::TitulosColunas, h);
        // The grey band is filled before the titles are drawn so it does not cover them.
        if (pintor_) pintor_->fillRect(QRectF(0, y_, largura_, h), QColor(225, 225, 225));
        celulas(fonteNegrito_, g, l, t, h);
        y_ += h;
        traco(y_);
    }

    void grupo(const GrupoRelatorio& g) {
        const auto l = larguras(g);
        // The first row's cells, or the single "no rows" message when the group is empty, so the
        // titles can be kept with what follows them.
        const std::vector<QString> primeira =
            g.linhas.empty() ? std::vector<QString>{qs(g.semLinhas)} : textos(g.linhas.front().celulas);
        // The group's titles never stand alone at the foot of a page.
        garante(alturaTitulosGrupo(g, l) + alturaCelulas(fonteTexto_, l, primeira));
        titulosGrupo(g, l, false);
        if (g.linhas.empty()) {
            // The message is measured as one cell spanning the whole width.
            const double h = alturaCelulas(fonteTexto_, {largura_}, primeira);
            registra(BlocoPosto::Tipo::Linha, h);
            texto(fonteTexto_, QRectF(2 * pt_, y_ + 1.5 * pt_, largura_, h), Qt::AlignLeft, primeira.front());
            y_ += h;
        }
        for (const LinhaRelatorio& linha : g.linhas) {
            const auto c = textos(linha.celulas);
            const double h = alturaCelulas(fonteTexto_, l, c);
            // A row that forces a new page repeats the group and column titles, marked as a
            // continuation.
            if (garante(h)) titulosGrupo(g, l, true);
            registra(BlocoPosto::Tipo::Linha, h);
            celulas(fonteTexto_, g, l, c, h);
            y_ += h;
        }
        for (const LinhaRelatorio& total : g.totais) {
            const auto c = textos(total.celulas);
            const double h = alturaCelulas(fonteNegrito_, l, c);
            if (garante(h)) titulosGrupo(g, l, true);
            // The rule above each total is drawn after any page change, so it lands on the total's
            // page.
            traco(y_);
            registra(BlocoPosto::Tipo::Total, h);
            celulas(fonteNegrito_, g, l, c, h);
            y_ += h;
        }
        y_ += 10 * pt_;
    }

    void totaisGerais() {
        if (r_.totais.empty()) return;
        // All general totals are kept together. One check covers every line plus the 4-point gap;
        // each label takes the left 75% and its value the right 25%, right-aligned.
        const double h = alturaLinha(fonteNegrito_) + 2 * pt_;
        garante(h * double(r_.totais.size()) + 4 * pt_);
        traco(y_, 1.0);
        y_ += 4 * pt_;
        for (const auto& [legenda, valor] : r_.totais) {
            registra(BlocoPosto::Tipo::TotaisGerais, h);
            texto(fonteNegrito_, QRectF(0, y_, largura_ * 0.75, h), Qt::AlignLeft, qs(legenda));
            texto(fonteNegrito_, QRectF(largura_ * 0.75, y_, largura_ * 0.25, h), Qt::AlignRight, qs(valor));
            y_ += h;
        }
    }

    void rodape() {
        // The footer's position comes from the page bottom and does not depend on y_. Its rule
        // sits 1.5 points above the text.
        const double topo = altura_ - alturaRodape_ + 3 * pt_;
        traco(topo - 1.5 * pt_);
        const double h = alturaLinha(fonteRodape_);
        p_.blocos.push_back({BlocoPosto::Tipo::Rodape, pagina_, topo, topo + h});
        texto(fonteRodape_, QRectF(0, topo, largura_ / 2, h), Qt::AlignLeft, qs("Emitido em " + r_.emitidoEm));
        texto(fonteRodape_, QRectF(largura_ / 2, topo, largura_ / 2, h), Qt::AlignRight,
              qs(TextoPagina(pagina_, paginasTotais_)));
    }

    const Relatorio& r_;
    QPagedPaintDevice& dispositivo_;
    QPainter* pintor_;
    int paginasTotais_;
    // y_ is the vertical cursor on the current page in device units; cabecalhoAte_ is where the
    // current page's heading ended.
    double largura_ = 0, altura_ = 0, pt_ = 1, alturaRodape_ = 0, y_ = 0, cabecalhoAte_ = 0;
    int pagina_ = 0;
    QFont fonteTexto_, fonteNegrito_, fonteGrupo_, fonteMunicipio_, fonteSubtitulo_, fonteTitulo_, fonteRodape_;
    Paginacao p_;
};

// Fonts need a graphical application; zim-cli has none, so it gets one that
// draws offscreen. Its notes about the desktop session (no runtime folder and
// the like) mean nothing to a command line and are kept off its output.
void garanteAplicacaoGrafica() {
    // An existing application is reused. Otherwise the platform variable has to be set before the
    // application is created.
    if (QGuiApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType tipo, const QMessageLogContext&, const QString& texto) {
        if (tipo == QtCriticalMsg || tipo == QtFatalMsg) fprintf(stderr, "%s\n", qPrintable(texto));
    });
    // QGuiApplication keeps references to argc and argv, so they are statics that outlive it. The
    // application itself lives until the process exits.
    static int argc = 1;
    static char nome[] = "zim-cli";
    static char* argv[] = {nome, nullptr};
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

Paginacao PaginaRelatorio(const Relatorio& relatorio, QPagedPaintDevice& dispositivo) {
    // No painter and a total of 0: footers are measured but never drawn.
    return Diagramador(relatorio, dispositivo, nullptr, 0).executa();
}

Paginacao DesenhaRelatorio(const Relatorio& relatorio, QPagedPaintDevice& dispositivo) {
    const int paginas = PaginaRelatorio(relatorio, dispositivo).paginas;
    QPainter pintor;
    // If the painter cannot start on the device, erro is raised before anything is drawn.
    if (!pintor.begin(&dispositivo)) throw erro("Não foi possível iniciar a impressão do relatório.");
    // This layout repeats the measuring pass on the same report and device, so its page count
    // matches the one printed.
    Paginacao p = Diagramador(relatorio, dispositivo, &pintor, paginas).executa();
    pintor.end();
    return p;
}

void SalvaRelatorioPdf(const Relatorio& relatorio, const std::string& caminho) {
    garanteAplicacaoGrafica();
    QSaveFile arquivo(qs(caminho));
    if (!arquivo.open(QIODevice::WriteOnly))
        throw erro("Não foi possível gravar o arquivo " + caminho + ": " + arquivo.errorString().toStdString());
    {
        QPdfWriter pdf(&arquivo);
        pdf.setTitle(qs(relatorio.titulo));
        pdf.setCreator(QStringLiteral("ZIM"));
        // At 300 dpi with 15 mm margins on every side, the printable A4 area is what the layout
        // measures.
        pdf.setResolution(300);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                      QPageLayout::Millimeter));
        // If drawing throws, commit is never reached, and QSaveFile discards the temporary file
        // when it is destroyed.
        DesenhaRelatorio(relatorio, pdf);
    }
    if (!arquivo.commit())
        throw erro("Não foi possível gravar o arquivo " + caminho + ": " + arquivo.errorString().toStdString());
}

}  // namespace zim
