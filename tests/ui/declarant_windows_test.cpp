// The declarant windows driven offscreen as a user meets them: registering
// by typing into the register tab, reopening from the list, opening a month,
// choosing its regime, declaring and deleting services, months and the
// declarant.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include "declarants/ui/declarant_list_dialog.h"
#include "declarants/ui/deletion_progress.h"
#include "declarants/ui/fiscal_tab.h"
#include "declarants/ui/month_dialogs.h"
#include "declarants/ui/registration_tab.h"
#include "declarants/ui/services_dialog.h"
#include "base/date.h"
#include "support/text_checks.h"
#include "support/ui_shell.h"
#include "widgets/qt_prompter.h"
#include "widgets/ui_helpers.h"

using namespace zim;
using test::Shell;

namespace {

// Builds a QString from UTF-8 bytes. Every literal with accented letters goes through it, such as
// "ÁGUA ROXA" or "Alterar Serviços", so it compares equal to the text the widgets hold.
QString u8(const char* s) { return QString::fromUtf8(s); }

// Runs `action` inside the next modal dialog's event loop.
void noProximoDialogo(std::function<void()> action) { QTimer::singleShot(0, std::move(action)); }

// Types text key by key; accented letters arrive as key events with their text.
void digita(QLineEdit* e, const QString& texto) {
    // Focus goes first so the key events below reach this edit and its focus handling has run
    // before any typing.
    e->setFocus();
    // Typing always starts at the first position. For a masked edit the digits then fill the mask
    // from its start, whatever position an earlier click left.
    e->setCursorPosition(0);
    for (QChar ch : texto) {
        // ASCII characters go through QTest::keyClick, which maps the character to a key code.
        // Other characters have no such code and take the branch below.
        if (ch.unicode() < 128) {
            QTest::keyClick(e, ch.toLatin1());
            continue;
        }
        // An accented letter arrives as Qt::Key_unknown carrying its text. The edit inserts the
        // text, so "á" lands as typed even though no key code matches it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        // sendEvent delivers at once, so each press and release is handled before the next
        // character.
        QApplication::sendEvent(e, &press);
        QApplication::sendEvent(e, &release);
    }
}

// A declarant of qualification 1 with codes 17141 (M) and 12021 (B), its
// months empty, already stored.
void cadastraEmpresa(Shell& s) {
    // Stores the declarant with qualification "1" directly in the database, without going through
    // the register tab.
    s.world.addDeclarant("11222333000181", "12345679", "1", "EMPRESA ALFA LTDA");
    // Links the two codes to the declarant through rows in servico_declarante, the table the tests
    // later count and read back.
    for (const char* c : {"17141", "12021"})
        s.world.dtm->DBZIM.run("INSERT INTO servico_declarante (CD_CNPJ_CPF_DEC, CD_CCM_DEC, NR_SERV) VALUES (?, ?, ?)",
                               {"11222333000181", "12345679", c});
}

// The declarant of cadastraEmpresa with months 05/2006 and 06/2006, both
// declaring 17141 on invoices.
void cadastraMaioEJunho(Shell& s) {
    // The May and June months come after the declarant exists. Each month gets one invoice ("N")
    // row for 17141.
    cadastraEmpresa(s);
    for (const char* mes : {"05/2006", "06/2006"}) {
        s.world.addMonth("11222333000181", "12345679", mes);
        s.world.addDeclaredService("11222333000181", "12345679", mes, "N", "17141");
    }
}

// Opens the first declarant of the list, as "Abrir declarante cadastrado".
void abrePrimeiroDeclarante(Shell& s) {
    // The action is queued before the trigger because the trigger opens the list modally and only
    // returns once it closes. The queued call then runs inside that dialog's loop.
    noProximoDialogo([&] {
        auto* lista = s.janelas.frmListaDeclarante;
        // With at least one declarant stored, "Abrir" must already be enabled when the list
        // appears.
        QVERIFY(lista->btnAbrirDeclarante->isEnabled());
        lista->grdDeclarante->selectRow(0);
        lista->btnAbrirDeclarante->click();
    });
    // Returns only after the list dialog has closed, with the first declarant then open in the
    // main window.
    s.principal->acao("mnuDeclarante")->trigger();
}

// How the user leaves the reduction box: Tab, a menu title, another window
// coming forward (which is not leaving it), or Enter.
enum class Saida { Tab, Menu, OutraJanela, Enter };

// The box handles its exit once the focus change is over: the events
// posted meanwhile are processed before the test looks.
void saiDaReducao(DadosFiscais& f, Saida saida) {
    // Enter is sent as a real key click on the box, so the box's own Return handling runs.
    if (saida == Saida::Enter) {
        QTest::keyClick(f.cboPC_RED_ISS, Qt::Key_Return);
    } else {
        // The other three exits become focus reasons: Tab gives TabFocusReason, Menu gives
        // PopupFocusReason, and OutraJanela gives ActiveWindowFocusReason.
        const Qt::FocusReason motivo = saida == Saida::Tab    ? Qt::TabFocusReason
                                       : saida == Saida::Menu ? Qt::PopupFocusReason
                                                              : Qt::ActiveWindowFocusReason;
        // A synthetic FocusOut is sent straight to the box instead of moving focus to another
        // widget. The test can then pick each reason without needing a menu or a second window.
        QFocusEvent evento(QEvent::FocusOut, motivo);
        QApplication::sendEvent(f.cboPC_RED_ISS, &evento);
    }
    // Work the box posts while losing focus only runs here. Without this call the test would check
    // messages and stored values before they exist.
    QCoreApplication::processEvents();
}

// The declarant of cadastraEmpresa with month 06/2006 declaring 17141 on
// invoices and its documents row, opened on "Dados Fiscais" with the month
// chosen and the invoices sub-tab active.
DadosFiscais& abreMesDeJunho(Shell& s) {
    cadastraEmpresa(s);
    s.world.addMonth("11222333000181", "12345679", "06/2006");
    // Two rows for June: family "D" with code "0" and family "N" with code 17141. The first is the
    // documents row the comment above mentions.
    for (auto [familia, codigo] : {std::pair{"D", "0"}, std::pair{"N", "17141"}})
        s.world.addDeclaredService("11222333000181", "12345679", "06/2006", familia, codigo);
    abrePrimeiroDeclarante(s);
    DadosFiscais& f = *s.principal->dadosFiscais;
    // The fiscal tab must be current before the month list is entered.
    s.principal->ctrTabDeclaracao->setCurrentWidget(s.principal->tabDadosFiscais);
    // Entering the list fills it from the stored months. June is the only one, so it lands at
    // index 0.
    f.cboMesIncidenciaEnter();
    f.cboMesIncidencia->setCurrentIndex(0);
    // Setting the index by code does not run the change handler here, so it is called explicitly
    // to open the month.
    f.cboMesIncidenciaChange();
    f.ctrTabDocumentoFiscal->setCurrentWidget(f.nf.aba);
    return f;
}

std::string regimeDeJunho(Shell& s) {
    // Joins the regime letter and the stored percentage; for example "M" with 40 gives "M40.0".
    // The query takes the single declaracao_servico row, which holds because only June exists in
    // these tests.
    return s.world.dtm->DBZIM.scalar("SELECT TP_REG_DS || PC_RED_ISS FROM declaracao_servico").asString();
}

// Pixels of a widget drawn in a strong red.
int pixelsVermelhos(QWidget* w) {
    // Renders the widget as it is now drawn, so the count reflects its current enabled or disabled
    // look.
    const QImage img = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // The comparison's bool adds 1 or 0. A pixel (200, 30, 30) counts; (200, 100, 30) does
            // not, because green is at least 90.
            n += c.red() > 150 && c.green() < 90 && c.blue() < 90;
        }
    return n;
}

// Only the start of the warning; the tests match it as a prefix with rfind(..., 0) == 0.
const char* const kAvisoMicroempresa = "O declarante deverá observar os prazos";
// The full refusal for 150 in the reduction box, compared whole.
const char* const kRecusa150 =
    "O valor 150 não é válido para o campo \"Percentual de redução do ISS\". O intervalo permitido é de 0 a 100.";

}  // namespace

// programDir is a member, so its temporary directory lasts for every test slot of the class.
class DeclarantWindowsTest : public QObject {
    Q_OBJECT
    test::TempDir programDir;

private slots:
    // Runs once before any test. It registers the help resource and points ZIM_DIR at the
    // temporary directory before any Shell is built.
    void initTestCase() {
        Q_INIT_RESOURCE(help);
        qputenv("ZIM_DIR", QByteArray::fromStdString(programDir.str()));
    }

    void registersADeclarantByTyping() {
        Shell s;
        // FormShow must report success before anything in the window is used.
        QVERIFY(s.principal->FormShow());
        s.principal->show();
        CadastroDeclarante& c = *s.principal->cadastro;
        s.principal->acao("mnuNovoDeclarante")->trigger();
        QVERIFY(s.principal->abasVisiveis());
        QCOMPARE(s.principal->ctrTabDeclaracao->currentWidget(), s.principal->tabCadastro);
        // Before a qualification is chosen, the name field is locked and the key label stays
        // generic.
        QVERIFY(!c.edits["NM_RZSOC_DEC"]->isEnabled());
        QCOMPARE(c.lblCD_CNPJ_CPF_DEC->text(), QString("CNPJ ou CPF"));
        QVERIFY(c.btnConfirmaDeclarante->isEnabled());

        // Choosing qualification "1" sets the label to CNPJ, fills and locks the municipality and
        // state, and enables the CCM.
        QTest::mouseClick(c.opcoesTP_DEC["1"], Qt::LeftButton);
        QCOMPARE(c.lblCD_CNPJ_CPF_DEC->text(), QString("CNPJ"));
        QCOMPARE(c.edits["NM_MUNI_DEC"]->text(), u8("ÁGUA ROXA"));
        QCOMPARE(c.edits["CD_EST_DEC"]->text(), QString("ZR"));
        QVERIFY(!c.edits["NM_MUNI_DEC"]->isEnabled());
        QVERIFY(c.mskCD_CCM_DEC->isEnabled());

        digita(c.mskCD_CNPJ_CPF_DEC, "11222333000181");
        digita(c.mskCD_CCM_DEC, "2000008");
        digita(c.edits["NM_RZSOC_DEC"], u8("empresa água roxa"));
        digita(c.edits["CD_LOGR_DEC"], "rua");
        digita(c.edits["NM_LOGR_DEC"], "das flores");
        digita(c.edits["NR_LOGR_DEC"], "12a");  // letters are not taken
        digita(c.edits["NM_BAIR_DEC"], "centro");
        digita(c.edits["CD_CEP_DEC"], "01001000");
        // Only the "a" of "12a" was dropped, leaving the digits.
        QCOMPARE(c.edits["NR_LOGR_DEC"]->text(), QString("12"));

        // The services dialog is modal, so its steps are queued first. "1714" is added once.
        // Adding it a second time leaves the list at one entry and produces "Código já inserido".
        noProximoDialogo([&] {
            TfrmServicos* d = s.janelas.frmServicos;
            QTest::keyClicks(d->edtFiltrarCodigo, "1714");
            d->btnIncluirServico->click();
            QCOMPARE(d->edtFiltrarCodigo->text(), QString());  // adding empties the filter
            QTest::keyClicks(d->edtFiltrarCodigo, "1714");
            d->btnIncluirServico->click();  // already there
            d->btnConcluirServico->click();
        });
        c.btnServicosPrestados->click();
        QCOMPARE(c.lstServico_declarante->count(), 1);
        QCOMPARE(c.btnServicosPrestados->text(), u8("Alterar Serviços"));
        QCOMPARE(s.prompter().last(), std::string("Código já inserido"));

        // The short CCM comes back padded and is refused; nothing is stored.
        s.prompter().answer(true);
        c.btnConfirmaDeclarante->click();
        QCOMPARE(s.prompter().last(), std::string("CCM não pode iniciar com 0 ou 5"));
        // The seven digits "2000008" come back padded with a leading zero to "0.200.000-8". That
        // padded value starts with 0, which gives the refusal above, and no declarant row is
        // written.
        QCOMPARE(c.mskCD_CCM_DEC->text(), QString("0.200.000-8"));
        QCOMPARE(s.world.count("declarante"), 0LL);

        c.mskCD_CCM_DEC->clear();
        digita(c.mskCD_CCM_DEC, "12345679");
        s.prompter().answer(true);
        c.btnConfirmaDeclarante->click();
        QCOMPARE(s.prompter().entries().back().caption, std::string("ATENÇÃO"));
        QCOMPARE(s.world.count("declarante"), 1LL);
        // Fields are joined with "|" so one scalar checks four of them at once.
        const std::string gravado = s.world.dtm->DBZIM
                                        .scalar("SELECT NM_RZSOC_DEC || '|' || NR_LOGR_DEC || '|' || CD_CEP_DEC || '|' "
                                                "|| CD_CCM_DEC FROM declarante")
                                        .asString();
        // Typed lowercase comes back uppercase, accents kept: "empresa água roxa" is stored as
        // "EMPRESA ÁGUA ROXA".
        QCOMPARE(QString::fromStdString(gravado), u8("EMPRESA ÁGUA ROXA|12|01001000|12345679"));
        QCOMPARE(s.world.dtm->DBZIM.scalar("SELECT NR_SERV FROM servico_declarante").asString(), std::string("17141"));
        // Once stored, "Confirma" is disabled and both keys, CNPJ/CPF and CCM, are locked against
        // change.
        QVERIFY(!c.btnConfirmaDeclarante->isEnabled());
        QVERIFY(!c.mskCD_CNPJ_CPF_DEC->isEnabled());
        QVERIFY(!c.mskCD_CCM_DEC->isEnabled());

        // Editing a field enables "Confirma" again; the qualification stays;
        // Enter confirms.
        digita(c.edits["NM_FANT_DEC"], "alfa");
        // Any edit to a stored declarant re-enables "Confirma".
        QVERIFY(c.btnConfirmaDeclarante->isEnabled());
        // On a stored declarant, clicking another qualification leaves "1" checked.
        QTest::mouseClick(c.opcoesTP_DEC["2"], Qt::LeftButton);
        QVERIFY(c.opcoesTP_DEC["1"]->isChecked());
        // Enter in a field confirms like the button, and the fantasy name is stored uppercased as
        // "ALFA".
        QTest::keyClick(c.edits["NM_FANT_DEC"], Qt::Key_Return);
        QVERIFY(!c.btnConfirmaDeclarante->isEnabled());
        QCOMPARE(s.world.dtm->DBZIM.scalar("SELECT NM_FANT_DEC FROM declarante").asString(), std::string("ALFA"));
        s.principal->hide();
    }

    void qualificationSwitchesEmptyWhatTheNewOneHasNot() {
        Shell s;
        QVERIFY(s.principal->FormShow());
        CadastroDeclarante& c = *s.principal->cadastro;
        s.principal->acao("mnuNovoDeclarante")->trigger();
        QTest::mouseClick(c.opcoesTP_DEC["1"], Qt::LeftButton);
        digita(c.mskCD_CNPJ_CPF_DEC, "11222333000181");
        digita(c.mskCD_CCM_DEC, "12345679");
        // Switching from "1" to "2" keeps the CNPJ digits, and empties and unlocks the
        // municipality. It also disables and empties the CCM.
        QTest::mouseClick(c.opcoesTP_DEC["2"], Qt::LeftButton);
        QCOMPARE(digitosDe(c.mskCD_CNPJ_CPF_DEC->text()), std::string("11222333000181"));  // still a CNPJ
        QCOMPARE(c.edits["NM_MUNI_DEC"]->text(), QString());
        QVERIFY(c.edits["NM_MUNI_DEC"]->isEnabled());
        QVERIFY(!c.mskCD_CCM_DEC->isEnabled());
        // Mask characters are stripped so only digits are counted; none remain.
        QCOMPARE(c.mskCD_CCM_DEC->text().remove(QRegularExpression("[^0-9]")), QString());
        // Qualification "4" relabels the key as CPF, clears the CNPJ digits and renames the name
        // label. It also disables services and the fantasy name.
        QTest::mouseClick(c.opcoesTP_DEC["4"], Qt::LeftButton);
        QCOMPARE(c.lblCD_CNPJ_CPF_DEC->text(), QString("CPF"));
        QCOMPARE(digitosDe(c.mskCD_CNPJ_CPF_DEC->text()), std::string());  // a CNPJ is no CPF
        QCOMPARE(c.lblNM_RZSOC_DEC->text(), QString("Nome"));
        QVERIFY(!c.btnServicosPrestados->isEnabled());
        QVERIFY(!c.edits["NM_FANT_DEC"]->isEnabled());

        // Cancelling a new declarant leaves the start panel.
        c.btnCancelaDeclarante->click();
        // Cancelling a declarant that was never stored hides the tabs and writes nothing.
        QVERIFY(!s.principal->abasVisiveis());
        QCOMPARE(s.world.count("declarante"), 0LL);
    }

    void listFiltersOpensAndTheChooserHandsBack() {
        Shell s;
        QVERIFY(s.principal->FormShow());
        cadastraEmpresa(s);
        // A second declarant with qualification "4", CCM "0" and two months, so the list holds two
        // rows with different key prefixes.
        s.world.addDeclarant("11144477735", "0", "4", "ANA PESSOA");
        s.world.addMonth("11144477735", "0", "05/2006");
        s.world.addMonth("11144477735", "0", "07/2006");

        TfrmListaDeclarante* lista = s.janelas.frmListaDeclarante;
        noProximoDialogo([&] {
            QCOMPARE(lista->grdDeclarante->model()->rowCount(), 2);
            // "111" matches only "11144477735"; "11222333000181" starts with "112". One row
            // remains and the status line tells how to see all again.
            QTest::keyClicks(lista->edtP_cd_cnpj_cpf, "111");
            lista->btnPesquisarDeclarante->click();
            QCOMPARE(lista->grdDeclarante->model()->rowCount(), 1);
            QCOMPARE(lista->staListaDeclarante->text(),
                     u8("    Para exibir todos os declarantes apague os valores inseridos nos campos"));
            lista->btnFecharJanela->click();
        });
        s.principal->acao("mnuDeclarante")->trigger();
        // Closing with "Fechar" opens no declarant.
        QVERIFY(!s.principal->abasVisiveis());  // closed without opening

        // Enter in the list runs the default "Abrir"; ANA PESSOA comes first by name.
        noProximoDialogo([&] { QTest::keyClick(lista->grdDeclarante, Qt::Key_Return); });
        s.principal->acao("mnuDeclarante")->trigger();
        CadastroDeclarante& c = *s.principal->cadastro;
        QVERIFY(s.principal->abasVisiveis());
        QCOMPARE(c.edits["NM_RZSOC_DEC"]->text(), QString("ANA PESSOA"));
        // ANA PESSOA has no linked codes, so the button offers to add rather than change.
        QCOMPARE(c.btnServicosPrestados->text(), u8("Incluir Serviços"));
        QVERIFY(!c.mskCD_CNPJ_CPF_DEC->isEnabled());
        QVERIFY(!c.btnConfirmaDeclarante->isEnabled());

        // In chooser mode the list shows the button that hands a declarant back and hides
        // deletion.
        noProximoDialogo([&] {
            QVERIFY(lista->btnAbrirDeclaranteDeclaracao->isVisible());
            QVERIFY(!lista->btnExcluirDeclarante->isVisible());
            lista->grdDeclarante->selectRow(0);
            lista->btnAbrirDeclaranteDeclaracao->click();
        });
        // escolhe runs the list as a chooser and returns the chosen row, or nothing when none is
        // chosen.
        auto escolhido = lista->escolhe("nfe");
        QVERIFY(escolhido.has_value());
        QCOMPARE(escolhido->cnpjCpf, std::string("11144477735"));
        // For the "nfe" chooser this declarant's CCM "0" comes back empty and its CPF mask comes
        // back. Its months come newest first.
        QCOMPARE(escolhido->ccmExibido, std::string());
        QCOMPARE(escolhido->mascaraCnpjCpf, std::string("999.999.999-99;0; "));
        QCOMPARE(escolhido->meses, (std::vector<std::string>{"07/2006", "05/2006"}));
        // After handing back, the list is in its main mode again, with "Abrir" present.
        QVERIFY(lista->btnAbrirDeclarante->isVisibleTo(lista));  // back in its main mode

        noProximoDialogo([&] {
            lista->grdDeclarante->selectRow(0);
            // A double-click on the row chooses as the button does.
            emit lista->grdDeclarante->doubleClicked(lista->grdDeclarante->model()->index(0, 0));
        });
        // The "backup" chooser returns the CCM as stored, "0", and no months.
        escolhido = lista->escolhe("backup");
        QVERIFY(escolhido.has_value());
        QCOMPARE(escolhido->ccmExibido, std::string("0"));
        QVERIFY(escolhido->meses.empty());
    }

    void monthRegimeServicesAndDeletions() {
        Shell s;
        QVERIFY(s.principal->FormShow());
        s.principal->show();
        cadastraEmpresa(s);
        abrePrimeiroDeclarante(s);
        QCOMPARE(s.principal->cadastro->btnServicosPrestados->text(), u8("Alterar Serviços"));
        DadosFiscais& f = *s.principal->dadosFiscais;
        s.principal->ctrTabDeclaracao->setCurrentWidget(s.principal->tabDadosFiscais);
        // The header formats both keys: 11222333000181 as 11.222.333/0001-81 and 12345679 as
        // 1.234.567-9.
        QVERIFY(s.principal->edtDeclarante->text().startsWith("EMPRESA ALFA LTDA   CNPJ: 11.222.333/0001-81   CCM: "
                                                             "1.234.567-9"));
        // With no month chosen, the document sub-tabs stay disabled.
        QVERIFY(!f.ctrTabDocumentoFiscal->isEnabled());

        // A month already declared is refused and the dialog stays; a new one opens.
        noProximoDialogo([&] {
            TfrmDeclararIncidencia* d = s.janelas.frmDeclararIncidencia;
            QVERIFY(!d->btnConfirmaMes->isEnabled());
            // "132006" reads as month 13, so the dialog answers "Data inválida!" and stays open
            // for another try.
            QTest::keyClicks(d->mskDT_MES, "132006");
            d->btnConfirmaMes->click();
            QCOMPARE(s.prompter().last(), std::string("Data inválida!"));
            d->mskDT_MES->clear();
            QTest::keyClicks(d->mskDT_MES, "062006");
            QVERIFY(d->btnConfirmaMes->isEnabled());
            d->btnConfirmaMes->click();
        });
        f.btnDeclararIncidencia->click();
        QCOMPARE(f.cboMesIncidencia->currentText(), QString("06/2006"));
        QVERIFY(f.ctrTabDocumentoFiscal->isEnabled());
        QVERIFY(f.btnExcluirMesIncidencia->isEnabled());
        // Opening the month writes three dado_fiscal rows.
        QCOMPARE(s.world.count("dado_fiscal"), 3LL);

        // Regime M with its percentage: refused blank or out of range, the month
        // stays under M in edit until one is accepted.
        QVERIFY(f.opcoesTP_REG_DS["F"]->isEnabled());
        // Choosing "M" shows the reduction box, starting at "0".
        QTest::mouseClick(f.opcoesTP_REG_DS["M"], Qt::LeftButton);
        QVERIFY(f.cboPC_RED_ISS->isVisible());
        QCOMPARE(f.cboPC_RED_ISS->currentText(), QString("0"));
        const std::pair<const char*, const char*> recusas[] = {{"", "Percentual de redução deve ser preenchido!"},
                                                               {"150", kRecusa150}};
        for (auto [texto, mensagem] : recusas) {
            // The entry count is taken before each exit, so the check below proves exactly one
            // message was added.
            const size_t antes = s.prompter().entries().size();
            f.cboPC_RED_ISS->setEditText(texto);
            saiDaReducao(f, Saida::Tab);
            QCOMPARE(s.prompter().entries().size(), antes + 1);  // the refusal alone, no warning
            QCOMPARE(s.prompter().entries().back().kind, std::string("error"));
            QCOMPARE(s.prompter().last(), std::string(mensagem));
            QVERIFY(f.opcoesTP_REG_DS["M"]->isChecked());
            // While refused, the stored regime stays "N" even though "M" is checked.
            QCOMPARE(s.world.dtm->DBZIM.scalar("SELECT TP_REG_DS FROM declaracao_servico").asString(), std::string("N"));
        }
        f.cboPC_RED_ISS->setEditText("40");
        // The exit handler is called directly. An accepted 40 gives the warning and stores
        // "M40.0".
        f.cboPC_RED_ISSExit();
        QVERIFY(s.prompter().last().rfind("O declarante deverá observar", 0) == 0);
        QCOMPARE(s.world.dtm->DBZIM.scalar("SELECT TP_REG_DS || PC_RED_ISS FROM declaracao_servico").asString(),
                 std::string("M40.0"));

        // The invoice service list and another service declared.
        f.ctrTabDocumentoFiscal->setCurrentWidget(f.nf.aba);
        // Entering the combo fills it with this month's invoice services; only 17141 is there.
        f.ComboServicoEnter(f.nf);
        QCOMPARE(f.nf.cboServico->count(), 1);
        QCOMPARE(f.nf.cboServico->itemText(0), QString("17141"));
        noProximoDialogo([&] {
            TfrmDeclararServicos* d = s.janelas.frmDeclararServicos;
            // The filter "01011" leaves one row, which is selected and confirmed.
            QTest::keyClicks(d->edtFiltrarCodigo, "01011");
            QCOMPARE(d->grdServicos->rowCount(), 1);
            d->grdServicos->selectRow(0);
            d->btnConfirmaServico->click();
        });
        f.nf.btnDeclararServico->click();
        QCOMPARE(f.nf.cboServico->currentText(), QString("01011"));
        QVERIFY(f.nf.btnExcluir->isEnabled());
        // Declaring a service also makes it the session's current invoice service.
        QCOMPARE(s.sistema.session.selection.ServicoNFAtual, std::string("01011"));
        QCOMPARE(s.world.count("dado_fiscal"), 4LL);

        // No movement, then deleting the service.
        s.prompter().answer(true);
        f.nf.chkIN_MOV_DF->click();
        QVERIFY(f.nf.chkIN_MOV_DF->isChecked());
        QVERIFY(!f.nf.grades[0]->isEnabled());
        s.prompter().answer(true);
        // Another yes confirms deletion, and the full question text is compared. The row count
        // falls back to three and the combo empties.
        f.nf.btnExcluir->click();
        QCOMPARE(s.prompter().last(), std::string("Confirma a exclusão do serviço 01011 na incidência 06/2006?\n\r"
                                                  "Todas as notas fiscais deste serviço serão excluídas. Esta operação "
                                                  "não poderá ser desfeita!"));
        QCOMPARE(s.world.count("dado_fiscal"), 3LL);
        QCOMPARE(f.nf.cboServico->count(), 0);
        QVERIFY(!f.nf.btnExcluir->isEnabled());
        // The deleted service's "no movement" check does not linger on the cleared sub-tab.
        QVERIFY(!f.nf.chkIN_MOV_DF->isChecked());  // nothing of the deleted service stays
        QCOMPARE(f.nf.cboServico->toolTip(), u8("Lista os serviços declarados nesta incidência"));

        // The documents sub-tab, then the month.
        f.ctrTabDocumentoFiscal->setCurrentWidget(f.doc.aba);
        // Selecting the documents sub-tab sets the session's current document type to "D".
        QCOMPARE(s.sistema.session.selection.TipoDFAtual, std::string("D"));
        QVERIFY(f.doc.grades[0]->isEnabled());
        s.prompter().answer(true);
        // Deleting the month removes its declaracao_servico and dado_fiscal rows. It empties the
        // month list and unchecks every regime.
        f.btnExcluirMesIncidencia->click();
        QCOMPARE(s.prompter().last(), std::string("Incidência excluída!"));
        QCOMPARE(s.world.count("declaracao_servico"), 0LL);
        QCOMPARE(s.world.count("dado_fiscal"), 0LL);
        QCOMPARE(f.cboMesIncidencia->count(), 0);
        QVERIFY(!f.ctrTabDocumentoFiscal->isEnabled());
        for (const char* r : {"N", "F", "M"}) QVERIFY(!f.opcoesTP_REG_DS[r]->isChecked());  // no month, no regime
        // The progress window showed the month and closed with its bar hidden.
        TfrmExclusao* exclusao = s.janelas.frmExclusao;
        QCOMPARE(exclusao->windowTitle(), QString::fromUtf8("Excluindo incidência 06/2006..."));
        // The progress bar's maximum is 4 for this month, and the bar is hidden once deletion
        // ends.
        QCOMPARE(exclusao->prgExclusao->maximum(), 4);
        QVERIFY(exclusao->prgExclusao->isHidden());
        QVERIFY(!exclusao->isVisible());

        // The declarant, with a month again, from the list.
        s.world.addMonth("11222333000181", "12345679", "05/2006");
        s.world.addDeclaredService("11222333000181", "12345679", "05/2006", "N", "17141");
        noProximoDialogo([&] {
            auto* lista = s.janelas.frmListaDeclarante;
            lista->grdDeclarante->selectRow(0);
            // Two yes answers are queued because deleting a declarant with data asks twice.
            s.prompter().answer(true);
            s.prompter().answer(true);
            lista->btnExcluirDeclarante->click();
            // The grid is empty afterwards and "Abrir" is disabled with nothing to open.
            QCOMPARE(lista->grdDeclarante->model()->rowCount(), 0);
            QVERIFY(!lista->btnAbrirDeclarante->isEnabled());
            lista->btnFecharJanela->click();
        });
        s.principal->acao("mnuDeclarante")->trigger();
        QCOMPARE(s.prompter().last(), std::string("Declarante excluído!"));
        // All four tables are empty: the declarant and everything tied to it went.
        for (const char* t : {"declarante", "servico_declarante", "declaracao_servico", "dado_fiscal"})
            QCOMPARE(s.world.count(t), 0LL);
        // Every question before a deletion (the service, the month, the
        // declarant twice) has "Não" as its default answer; the others "Sim".
        int perguntasDeExclusao = 0;
        for (const auto& e : s.prompter().entries()) {
            if (e.kind != "question") continue;
            // A question counts as a deletion question when its text contains "exclu". Its
            // defaultNo must match that; the count must reach four.
            const bool exclusao = e.text.find("exclu") != std::string::npos;
            perguntasDeExclusao += exclusao;
            QVERIFY2(e.defaultNo == exclusao, e.text.c_str());
        }
        QCOMPARE(perguntasDeExclusao, 4);
        s.principal->hide();
    }

    // Enter on the real question before a declarant is deleted answers
    // "Não": the declarant and its data stay.
    void aDeletionQuestionAnsweredByEnterKeepsTheData() {
        // A real QtPrompter shows real dialogs, so the key press below meets the actual question
        // box.
        QtPrompter tela;
        Shell s(&tela);
        cadastraEmpresa(s);
        s.world.addMonth("11222333000181", "12345679", "05/2006");
        TfrmListaDeclarante* lista = s.janelas.frmListaDeclarante;
        // The outer action runs inside the list dialog. The inner one is queued just before the
        // delete click, so it runs inside the question's own loop.
        noProximoDialogo([&] {
            lista->grdDeclarante->selectRow(0);
            noProximoDialogo([] {
                // The active modal widget must be the question, identified by its object name.
                QWidget* pergunta = QApplication::activeModalWidget();
                QCOMPARE(pergunta->objectName(), QString("dlgPergunta"));
                QTest::keyClick(pergunta, Qt::Key_Return);
            });
            // The click returns only after the question is answered by Enter.
            lista->btnExcluirDeclarante->click();
            lista->btnFecharJanela->click();
        });
        s.principal->acao("mnuDeclarante")->trigger();
        // Enter took the default "Não", so the declarant and its month remain.
        QCOMPARE(s.world.count("declarante"), 1LL);
        QCOMPARE(s.world.count("declaracao_servico"), 1LL);
    }

    // Every regime change keeps the chosen service, and the totals and
    // "Calcular Imposto" follow the new regime (hidden under "F" only).
    void aRegimeChangeKeepsTheChosenService() {
        Shell s;
        QVERIFY(s.principal->FormShow());
        s.principal->show();
        DadosFiscais& f = abreMesDeJunho(s);
        f.ComboServicoEnter(f.nf);
        f.nf.cboServico->setCurrentText("17141");
        // The change handler is called explicitly so the chosen service becomes current before the
        // regimes change.
        f.cboServicoDeclaradoChange();
        const struct {
            const char* regime;
            const char* reducao;
            const char* gravado;
            bool totais;
        } mudancas[] = {{"F", "", "F0.0", false}, {"M", "40", "M40.0", true}, {"N", "", "N0.0", true}};
        for (auto m : mudancas) {
            QTest::mouseClick(f.opcoesTP_REG_DS[m.regime], Qt::LeftButton);
            // Only "M" needs a reduction typed; an empty string skips this step.
            if (*m.reducao) {
                f.cboPC_RED_ISS->setEditText(m.reducao);
                saiDaReducao(f, Saida::Tab);
            }
            QCOMPARE(regimeDeJunho(s), std::string(m.gravado));
            QCOMPARE(f.nf.cboServico->currentText(), QString("17141"));
            QVERIFY(f.nf.btnExcluir->isEnabled());
            QVERIFY(f.nf.grpCaract->isEnabled());
            QVERIFY(f.nf.grades[0]->isEnabled());
            QCOMPARE(f.nf.btnCalcular->isVisible(), m.totais);
            // Every widget of the totals line follows the same visibility as "Calcular Imposto".
            for (QWidget* t : f.nf.totais) QCOMPARE(t->isVisible(), m.totais);
        }
        s.principal->hide();
    }

    // Leaving the reduction box gives one message, whatever way it is left
    // and however often; the box then shows the percentage the month holds.
    void theReductionBoxGivesOneMessagePerExit() {
        Shell s;
        QVERIFY(s.principal->FormShow());
        s.principal->show();
        DadosFiscais& f = abreMesDeJunho(s);
        // The month is under "M" before any exit, so the box is visible.
        QTest::mouseClick(f.opcoesTP_REG_DS["M"], Qt::LeftButton);
        const struct {
            const char* texto;
            Saida saida;
            const char* mensagem;  // the start of the one message; none when empty
            const char* gravado;
            const char* caixa;
        } saidas[] = {
            {"60", Saida::Menu, kAvisoMicroempresa, "M60.0", "60"},
            {"60", Saida::Tab, "", "M60.0", "60"},
            {"150", Saida::Tab, kRecusa150, "M60.0", "60"},
            {"", Saida::Tab, "Percentual de redução deve ser preenchido!", "M60.0", "60"},
            {"150", Saida::Tab, kRecusa150, "M60.0", "60"},
            {"80", Saida::OutraJanela, "", "M60.0", "80"},
            {"80", Saida::Enter, kAvisoMicroempresa, "M80.0", "80"},
        };
        for (auto c : saidas) {
            // Labels a failure with its case; for example "'150' exit 0", since Tab is the enum's
            // first value.
            const QByteArray caso = QByteArray("'") + c.texto + "' exit " + QByteArray::number(int(c.saida));
            const size_t antes = s.prompter().entries().size();
            f.cboPC_RED_ISS->setEditText(u8(c.texto));
            saiDaReducao(f, c.saida);
            // Zero or one new entry, never more, so a repeated exit cannot stack messages.
            QVERIFY2(s.prompter().entries().size() == antes + (*c.mensagem ? 1 : 0), caso.constData());
            if (*c.mensagem) QVERIFY2(s.prompter().last().rfind(c.mensagem, 0) == 0, caso.constData());
            QCOMPARE(regimeDeJunho(s), std::string(c.gravado));
            QCOMPARE(f.cboPC_RED_ISS->currentText(), QString(c.caixa));
        }
        s.principal->hide();
    }

    // Wherever an empty masked edit is clicked, typing fills it from its
    // first position.
    void anEmptyMaskedEditTakesTypingFromItsStart() {
        Shell s;
        QVERIFY(s.principal->FormShow());
        s.principal->show();
        CadastroDeclarante& c = *s.principal->cadastro;
        s.principal->acao("mnuNovoDeclarante")->trigger();
        QTest::mouseClick(c.opcoesTP_DEC["1"], Qt::LeftButton);
        // The month dialog is shown without its modal loop so its edit can be clicked like the
        // others.
        TfrmDeclararIncidencia* mes = s.janelas.frmDeclararIncidencia;
        mes->show();
        const std::pair<QLineEdit*, QString> edits[] = {{c.mskCD_CNPJ_CPF_DEC, "11222333000181"},
                                                       {c.mskCD_CCM_DEC, "12345679"},
                                                       {c.edits["CD_CEP_DEC"], "01001000"},
                                                       {mes->mskDT_MES, "062006"}};
        for (auto [e, digitos] : edits) {
            // Each edit must have a mask, or the check below would prove nothing about masks.
            QVERIFY(!e->inputMask().isEmpty());
            // The click lands two thirds of the way across, away from the first position.
            QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(e->width() * 2 / 3, e->height() / 2));
            QTest::keyClicks(e, digitos);
            // Mask characters are stripped and the digits must match those typed, in order.
            QCOMPARE(QString::fromStdString(digitosDe(e->text())), digitos);
        }
        mes->hide();
        s.principal->hide();
    }

    // The totals line: its boxes show the widest amount a total can have,
    // every digit; "Calcular Imposto" is red while it can be pressed and looks
    // like any disabled button while it cannot.
    void theTotalsLineShowsWholeAmountsAndARedButtonOnlyWhenEnabled() {
        Shell s;
        QVERIFY(s.principal->FormShow());
        s.principal->show();
        DadosFiscais& f = abreMesDeJunho(s);
        for (QWidget* w : f.nf.totais)
            if (auto* total = qobject_cast<QLineEdit*>(w)) {
                // Writes the widest amount a total can hold into each text box of the totals line
                // and checks it shows whole.
                total->setText(u8("999.999.999.999,99"));
                QVERIFY(test::mostraTextoInteiro(total));
            }
        QPushButton* calcular = f.nf.btnCalcular;
        // With no service chosen the button is disabled and no strong red pixel appears.
        QVERIFY(!calcular->isEnabled());  // no service chosen yet
        QCOMPARE(pixelsVermelhos(calcular), 0);
        f.ComboServicoEnter(f.nf);
        f.nf.cboServico->setCurrentText("17141");
        f.cboServicoDeclaradoChange();
        // Choosing 17141 enables it, and red pixels appear.
        QVERIFY(calcular->isEnabled());
        QVERIFY(pixelsVermelhos(calcular) > 0);
        s.principal->hide();
    }

    // Enter alone chooses, with the keyboard only: the first month of a list
    // entered with none chosen, and the one code a filter leaves.
    void enterTakesTheFirstMonthAndTheOnlyCodeLeft() {
        Shell s;
        QVERIFY(s.principal->FormShow());
        s.principal->show();
        cadastraMaioEJunho(s);
        abrePrimeiroDeclarante(s);
        DadosFiscais& f = *s.principal->dadosFiscais;
        s.principal->ctrTabDeclaracao->setCurrentWidget(s.principal->tabDadosFiscais);
        // No month is current when the fiscal tab first opens.
        QVERIFY(!s.sistema.session.selection.MesIncidenciaAtual);

        f.cboMesIncidenciaEnter();  // entering the list fills it, none chosen
        QCOMPARE(f.cboMesIncidencia->currentIndex(), -1);
        // Enter with index -1 takes the first entry, the newest month, and makes it the session
        // month.
        QTest::keyClick(f.cboMesIncidencia, Qt::Key_Return);
        QCOMPARE(f.cboMesIncidencia->currentText(), QString("06/2006"));
        QCOMPARE(s.sistema.session.selection.MesIncidenciaAtual, Date::fromMonthText("06/2006"));
        QVERIFY(f.ctrTabDocumentoFiscal->isEnabled());

        f.ctrTabDocumentoFiscal->setCurrentWidget(f.nf.aba);
        // Messages are cleared so the check below sees only what declaring produces.
        s.prompter().clear();
        noProximoDialogo([&] {
            TfrmDeclararServicos* d = s.janelas.frmDeclararServicos;
            QTest::keyClicks(d->edtFiltrarCodigo, "12011");
            QCOMPARE(d->grdServicos->rowCount(), 1);
            QTest::keyClick(d->edtFiltrarCodigo, Qt::Key_Return);
            // If Enter already closed the dialog, nothing more happens; otherwise cancelling ends
            // its loop so the click below returns.
            if (d->isVisible()) d->btnCancelaServico->click();  // the test goes on either way
        });
        f.nf.btnDeclararServico->click();
        QCOMPARE(s.prompter().texts(), std::vector<std::string>{});
        QCOMPARE(f.nf.cboServico->currentText(), QString("12011"));
        // The month is stored as its first day, "2006-06-01", and exactly one invoice row for
        // 12011 must exist.
        QCOMPARE(s.world.dtm->DBZIM.scalar("SELECT COUNT(*) FROM dado_fiscal WHERE DT_MES = '2006-06-01' AND "
                                           "TP_DF = 'N' AND NR_SERV = '12011'")
                     .asInt(),
                 1LL);
        s.principal->hide();
    }

    void fiscalTabFollowsQualificationAndKeepsTheServiceAcrossMonths() {
        Shell s;
        QVERIFY(s.principal->FormShow());
        s.principal->show();
        cadastraMaioEJunho(s);
        // 03011 is declared in June only.
        s.world.addDeclaredService("11222333000181", "12345679", "06/2006", "N", "03011");
        abrePrimeiroDeclarante(s);
        DadosFiscais& f = *s.principal->dadosFiscais;
        s.principal->ctrTabDeclaracao->setCurrentWidget(s.principal->tabDadosFiscais);
        // The regime panel shows for qualification "1".
        QVERIFY(f.pnlRegime->isVisible());

        // The month list lists the months newest first; choosing one opens it.
        f.cboMesIncidenciaEnter();
        QCOMPARE(f.cboMesIncidencia->count(), 2);
        QCOMPARE(f.cboMesIncidencia->itemText(0), QString("06/2006"));
        f.cboMesIncidencia->setCurrentIndex(0);
        f.cboMesIncidenciaChange();
        QVERIFY(f.ctrTabDocumentoFiscal->isEnabled());
        f.ctrTabDocumentoFiscal->setCurrentWidget(f.nf.aba);
        f.ComboServicoEnter(f.nf);
        f.nf.cboServico->setCurrentText("17141");
        f.cboServicoDeclaradoChange();
        QCOMPARE(s.sistema.session.selection.ServicoNFAtual, std::string("17141"));

        // Another month that declares the same code keeps it chosen.
        f.cboMesIncidenciaEnter();
        f.cboMesIncidencia->setCurrentText("05/2006");
        f.cboMesIncidenciaChange();
        QCOMPARE(f.nf.cboServico->currentText(), QString("17141"));
        QVERIFY(f.nf.btnExcluir->isEnabled());

        // Regime F hides the invoices' totals and "Calcular Imposto".
        QTest::mouseClick(f.opcoesTP_REG_DS["F"], Qt::LeftButton);
        // Choosing "F" asks a question captioned "Optante pelo simples"; the yes queued earlier or
        // the default answers it, and May is stored as "F".
        QCOMPARE(s.prompter().entries().back().caption, std::string("Optante pelo simples"));
        QCOMPARE(s.world.dtm->DBZIM.scalar("SELECT TP_REG_DS FROM declaracao_servico WHERE DT_MES = '2006-05-01'")
                     .asString(),
                 std::string("F"));
        QVERIFY(!f.nf.btnCalcular->isVisible());

        // The enlarge arrow covers the regime panel; the reduce arrow brings it back.
        f.ampliaSubAbas(true);
        QVERIFY(!f.pnlRegime->isVisible());
        QVERIFY(f.nf.setabaixo->isVisible());
        f.ampliaSubAbas(false);
        QVERIFY(f.pnlRegime->isVisible());
        s.principal->hide();
    }

    // A store failure inside a real slot (entering the fiscal tab creates the
    // month's documents row) reaches the user as a message; the program goes on
    // and the same slot works once the store does.
    void aFailingSlotIsReportedAndTheWindowGoesOn() {
        Shell s;
        QVERIFY(s.principal->FormShow());
        s.principal->show();
        s.world.addDeclarant("11144477735", "0", "4", "ANA PESSOA");
        s.world.addMonth("11144477735", "0", "05/2006");
        abrePrimeiroDeclarante(s);
        // The month is set in the session directly instead of through the month list.
        s.sistema.session.selection.MesIncidenciaAtual = Date::fromMonthText("05/2006");
        // Makes every insert into dado_fiscal fail with "falha forçada".
        s.world.dtm->DBZIM.run(
            "CREATE TRIGGER falha BEFORE INSERT ON dado_fiscal BEGIN SELECT RAISE(ABORT, 'falha forçada'); END");
        s.prompter().clear();
        // Entering the tab runs the slot that inserts the documents row. The failure must give one
        // error whose text starts with the prefix and carries the trigger's message.
        s.principal->ctrTabDeclaracao->setCurrentWidget(s.principal->tabDadosFiscais);
        QCOMPARE(s.prompter().entries().size(), size_t(1));
        QCOMPARE(s.prompter().entries()[0].kind, std::string("error"));
        const std::string mensagem = s.prompter().last();
        QVERIFY2(mensagem.rfind("Erro ao acessar os dados do sistema:\r", 0) == 0, mensagem.c_str());
        QVERIFY2(mensagem.find("falha forçada") != std::string::npos, mensagem.c_str());
        // Nothing was stored, and the program keeps running.
        QCOMPARE(s.world.count("dado_fiscal"), 0LL);

        s.world.dtm->DBZIM.run("DROP TRIGGER falha");
        // Leaving and entering again reruns the slot. Now the row is created with no new message,
        // and the documents grid is enabled.
        s.principal->ctrTabDeclaracao->setCurrentWidget(s.principal->tabCadastro);
        s.principal->ctrTabDeclaracao->setCurrentWidget(s.principal->tabDadosFiscais);
        QCOMPARE(s.world.count("dado_fiscal"), 1LL);
        QCOMPARE(s.prompter().entries().size(), size_t(1));
        QVERIFY(s.principal->dadosFiscais->doc.grades[0]->isEnabled());
        s.principal->hide();
    }

    void qualificationFourWorksOnDocumentsOnly() {
        Shell s;
        QVERIFY(s.principal->FormShow());
        s.principal->show();
        s.world.addDeclarant("11144477735", "0", "4", "ANA PESSOA");
        s.world.addMonth("11144477735", "0", "05/2006");
        abrePrimeiroDeclarante(s);
        DadosFiscais& f = *s.principal->dadosFiscais;
        s.sistema.session.selection.MesIncidenciaAtual = Date::fromMonthText("05/2006");
        s.principal->ctrTabDeclaracao->setCurrentWidget(s.principal->tabDadosFiscais);
        // For qualification "4", sub-tabs 0 and 1 are hidden and the documents sub-tab is current.
        // The regime panel, the enlarge arrow and every regime are unavailable.
        QVERIFY(!f.ctrTabDocumentoFiscal->isTabVisible(0));
        QVERIFY(!f.ctrTabDocumentoFiscal->isTabVisible(1));
        QCOMPARE(f.ctrTabDocumentoFiscal->currentWidget(), f.doc.aba);
        QVERIFY(!f.pnlRegime->isVisible());
        QVERIFY(!f.doc.setabaixo->isVisible());
        for (const char* r : {"N", "F", "M"}) QVERIFY(!f.opcoesTP_REG_DS[r]->isEnabled());
        // The month had no documents row: entering the sub-tab creates it.
        QCOMPARE(s.world.dtm->DBZIM.scalar("SELECT TP_DF || NR_SERV || IN_MOV_DF || IN_REG_ESTIM || IN_DISP_DOC FROM "
                                           "dado_fiscal")
                     .asString(),
                 std::string("D0NNN"));
        f.cboMesIncidenciaEnter();
        QCOMPARE(f.cboMesIncidencia->currentText(), QString("05/2006"));
        s.prompter().answer(true);
        f.btnExcluirMesIncidencia->click();
        QVERIFY(s.prompter().entries().size() >= 2);
        // The confirmation question is second to last, since another message follows it after the
        // deletion.
        const auto& pergunta = s.prompter().entries()[s.prompter().entries().size() - 2];
        QCOMPARE(pergunta.text, std::string("Confirma a exclusão da incidência 05/2006?\rTodas os documentos relativos a "
                                            "Serviços Tomados desta incidência serão excluídas.\rEsta operação não "
                                            "poderá ser desfeita!"));
        s.principal->hide();
    }
};

// QTEST_MAIN builds the application and runs each private slot in order. The .moc include is
// needed because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(DeclarantWindowsTest)
#include "declarant_windows_test.moc"
