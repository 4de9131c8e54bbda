#pragma once
// TfrmPrincipal, the frame of the application: the start panel with the
// versions block and home page, the tab area of the open declarant, the menu
// bar and the status bar.
#include <QMainWindow>
#include <QPrinter>
#include <map>
#include <memory>

#include "store/cursor.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QTabWidget;
class QTextBrowser;
class QWidget;

namespace zim {

struct Sistema;
struct Janelas;
class IniFile;
class Cursor;
class CadastroDeclarante;
class DadosFiscais;
class TabResumo;

class TfrmPrincipal : public QMainWindow {
    Q_OBJECT
public:
    // Creation checks the regional settings and reads the settings file;
    // when either fails, `criado()` is false and the program must end.
    explicit TfrmPrincipal(Sistema& sistema, QWidget* parent = nullptr);
    ~TfrmPrincipal() override;

    bool criado() const { return criado_; }

    // The other windows, created after the data modules.
    void setJanelas(Janelas* janelas);
    Janelas* janelas() const { return janelas_; }

    // First showing: the reference update and the version labels. False when
    // the update failed; the window is then closed without asking.
    bool FormShow();

    // The tab area covers the start panel while a declarant is open.
    void mostraAbas(bool visivel);
    bool abasVisiveis() const;
    // The settings file, read at creation and written at the end; null when
    // the creation failed (the program then ends).
    IniFile* configuracao() { return configuracao_.get(); }
    // The home page, reloaded after a transmission.
    void recarregaPaginaInicial();

    QAction* acao(const QString& objectName) const;
    QMenu* menu(const QString& objectName) const;

    QWidget* pnlPrincipal;
    QLabel* lblVersao;
    QLabel* lblDC_SERV;
    QLabel* lblDC_MUN;
    QTextBrowser* webPrincipal;
    QTabWidget* ctrTabDeclaracao;
    QWidget* tabCadastro;
    QWidget* tabDadosFiscais;
    QWidget* tabResumo;
    QWidget* TabGuimu;
    QGroupBox* grbDeclarante;
    QLineEdit* edtDeclarante;
    QPrinter impressora;
    // The contents of the register and fiscal tabs, built with the other windows.
    CadastroDeclarante* cadastro = nullptr;
    DadosFiscais* dadosFiscais = nullptr;
    TabResumo* resumo = nullptr;

    // The top-level tab routine; the month choice runs it again.
    void ctrTabDeclaracaoChange(int index);
    // Makes a tab active without running the tab routine.
    void ativaAbaSemRotina(QWidget* tab);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void fecha(QCloseEvent* e);

private:
    void FormCreate();
    void FormDestroy();
    void criaPainelInicial(QStackedWidget* area);
    void criaAbas(QStackedWidget* area);
    void criaMenus();
    QAction* item(QMenu* menu, const char* objectName, const char* text, bool needsDeclarants);
    void habilitaItensPorDeclarantes();
    // What every menu item that opens a working window does first.
    void fechaDeclaranteAberto(std::initializer_list<Cursor*> cursores);
    void montaConteudoAbas();
    void moveFaixaDeclarante(QWidget* tab);
    void mnuDeclaranteClick();
    void mnuGeraDecClick();
    void mnuTransmiteDecClick();
    void mnuImprimiProtocoloClick();
    // The four text imports: the open declarant closed, the import window shown.
    void mnuImportaClick(int tipoDeLinha);
    void mostraAba(const std::string& tab, const std::string& subTab);

    Sistema& sistema_;
    Janelas* janelas_ = nullptr;
    std::unique_ptr<IniFile> configuracao_;
    bool criado_ = false;
    bool exibido_ = false;
    bool centrada_ = false;  // placed on the desktop at its first showing
    bool fecharSemPerguntar_ = false;
    QStackedWidget* area_ = nullptr;
    std::map<QString, QAction*> acoes_;
    std::map<QString, QMenu*> menus_;
    std::vector<QAction*> itensComDeclarantes_;
    Subscription declaranteAberto_;
};

}  // namespace zim
