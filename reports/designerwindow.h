// The report designer "Quenor - Gerador de Relatórios": the page canvas in the middle, the palette
// of elements on the left, and on the right the property panel, the data-set editor and the
// parameter list. It opens a layout stored in rb_item (or a new one for a folder), previews it
// with the report engine on the report's data connection, saves it back into rb_item (replacing
// the item, or as a new item in a folder), and imports and exports layout files. One designer is
// open at a time; it opens maximised and is deleted when closed.
#pragma once

#include "reports/layouteditor.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;
class QActionGroup;
class QDoubleSpinBox;
class QLabel;
class QScrollArea;
class QTabWidget;
class QToolBar;

namespace vantiro::data {
class Connection;
}

namespace vantiro::reports {

class TDataSetEditor;
class TDesignerCanvas;
class TDesignerPropertyPanel;
class TParameterEditor;

class TDesignerWindow : public QMainWindow {
public:
    // The kinds of element on the palette.
    enum class Peca { Texto, Campo, Linha, Retangulo, Imagem, CodigoBarras, Pagina, Data };

    explicit TDesignerWindow(data::Connection &conexao, QWidget *parent = nullptr);
    ~TDesignerWindow() override;

    // The designer on a new layout to be saved into `folderId` (0: asked when saving).
    static TDesignerWindow *abrirNovo(data::Connection &conexao, int folderId);
    // The designer on the stored layout `itemId`; nullptr (after an error box) when it cannot be
    // read. With unsaved changes in the open designer the user is asked first; nullptr when the
    // user keeps them.
    static TDesignerWindow *abrirItem(data::Connection &conexao, int itemId);
    static TDesignerWindow *aberta(); // the open designer, or nullptr

    // Called after every save with the item and its folder (the explorer refreshes its list).
    void setAoSalvar(std::function<void(int itemId, int folderId)> f) { aoSalvar_ = std::move(f); }

    LayoutEditor &editor() { return editor_; }
    int itemId() const { return itemId_; }
    int folderId() const { return folderId_; }
    QString nomeItem() const { return nomeItem_; }

    // ---- actions (toolbar and menus) ---------------------------------------------------------
    void ActNovoClick();
    void ActImportarClick();
    void ActExportarClick();
    bool ActSalvarClick();
    bool ActSalvarComoClick();
    void ActVisualizarClick();
    void ActRemoverFaixaClick();
    void adicionarFaixa(Band::Type tipo);
    // Edit menu: undo and redo of any change, and the element clipboard (shared with other layouts).
    void ActDesfazerClick();
    void ActRefazerClick();
    void ActRecortarClick();
    void ActCopiarClick();
    void ActColarClick();
    // Lines up the chosen elements.
    void alinhar(Alignment como);
    static const QString kTipoAreaTransferencia; // the clipboard's MIME type for elements
    // Arms the palette: the next click into a band places this kind of element.
    void armar(Peca peca);
    // Places an element of kind `peca` in `band` at `mm` and selects it (the palette's click).
    void inserir(Peca peca, int band, QPointF mm);

    TDesignerCanvas *Canvas = nullptr;
    TDesignerPropertyPanel *Propriedades = nullptr;
    TDataSetEditor *Conjuntos = nullptr;
    TParameterEditor *Parametros = nullptr;
    QTabWidget *PainelDireito = nullptr;
    QScrollArea *AreaPagina = nullptr;
    QToolBar *BarraArquivo = nullptr;
    QToolBar *Paleta = nullptr;
    QLabel *LblSituacao = nullptr;
    QAction *ActNovo = nullptr;
    QAction *ActImportar = nullptr;
    QAction *ActExportar = nullptr;
    QAction *ActSalvar = nullptr;
    QAction *ActSalvarComo = nullptr;
    QAction *ActVisualizar = nullptr;
    QAction *ActRemoverFaixa = nullptr;
    QAction *ActZoomMais = nullptr;
    QAction *ActZoomMenos = nullptr;
    QAction *ActDesfazer = nullptr;
    QAction *ActRefazer = nullptr;
    QAction *ActRecortar = nullptr;
    QAction *ActCopiar = nullptr;
    QAction *ActColar = nullptr;
    QAction *ActGrade = nullptr;          // shows the grid
    QDoubleSpinBox *EdtGrade = nullptr;   // grid size in mm
    QMap<Alignment, QAction *> AcoesAlinhar;
    QAction *acaoDaPeca(Peca peca) const;

    // The data connection the designer's queries and previews run on: the report engine's
    // default connection, made to share the session of the designer's connection when it has none.
    data::Connection &conexaoDados();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void montarJanela();
    void montarPaleta();
    void carregar(const QByteArray &layout, int itemId, int folderId, const QString &nome);
    void alterado();        // after any change: canvas, panel, lists, caption
    void desfeito();        // after undo/redo: every view re-reads the layout
    bool atalho(QKeyEvent *ev);
    void selecaoMudou();
    void atualizarSituacao();
    void erro(const QString &texto);
    // Asks whether to save unsaved changes; false when the user wants to stay.
    bool podeDescartar();
    bool gravar(int folderId, const QString &nome);
    std::optional<Element> novaPeca(Peca peca, int band);

    data::Connection &conexao_;
    LayoutEditor editor_;
    int itemId_ = 0;
    int folderId_ = 0;
    QString nomeItem_;
    std::function<void(int, int)> aoSalvar_;
    std::optional<Peca> armada_;
    QActionGroup *grupoPaleta_ = nullptr;
    QMap<Peca, QAction *> acoesPaleta_;

    static QPointer<TDesignerWindow> aberta_;
};

} // namespace vantiro::reports
