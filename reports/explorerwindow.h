// The report explorer: the folders of rb_folder as a tree with a recycle bin ("Lixeira") beside
// them, the layouts of the chosen folder from rb_item, and the actions a technician files layouts
// with: new folder, rename, delete an empty folder, new report and design (the designer), open to
// preview, remove to the recycle bin, restore and empty the bin. Every name the user types travels
// as a bound parameter.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QTreeWidget;
class QToolBar;
class QAction;

namespace vantiro::data {
class Connection;
}

namespace vantiro::reports {

class TExplorerWindow : public QWidget {
public:
    static constexpr int kLixeira = -2; // folder_id of a layout lying in the recycle bin

    explicit TExplorerWindow(data::Connection &conexao, QWidget *parent = nullptr);

    // Shows the one explorer (creating it on `conexao` when none is open), 600 by 400 and centred on
    // the screen, with its lists read anew. Deleted when closed.
    static TExplorerWindow *abrir(data::Connection &conexao);
    static TExplorerWindow *aberta(); // the open explorer, or nullptr

    // Reads the folder tree (keeping the chosen folder when it still exists) and the chosen
    // folder's layouts.
    void CarregarPastas();
    void CarregarItens();

    bool selecionarPasta(int folderId); // kLixeira chooses the recycle bin
    int pastaSelecionada() const;       // 0 when none
    bool selecionarItem(const QString &nome);
    bool selecionarItem(int itemId);
    int itemSelecionado() const;        // 0 when none
    QString nomeItemSelecionado() const;

    // The actions behind the buttons and the right-button menus.
    void NovaPastaClick();
    void RenomearPastaClick();
    void ExcluirPastaClick();
    void NovoRelatorioClick();  // the designer on a new layout for the chosen folder
    void DesenharItemClick();   // the designer on the chosen layout
    void RenomearItemClick();
    void AbrirItemClick();
    void ExcluirItemClick();
    void RestaurarItemClick();
    void EsvaziarLixeiraClick();

    QTreeWidget *TreePastas = nullptr;
    QTreeWidget *ListItens = nullptr;
    QToolBar *BarraFerramentas = nullptr; // folders
    QToolBar *BarraRelatorios = nullptr;  // layouts
    QAction *ActNovaPasta = nullptr;
    QAction *ActRenomearPasta = nullptr;
    QAction *ActExcluirPasta = nullptr;
    QAction *ActNovoRelatorio = nullptr;
    QAction *ActDesenharItem = nullptr;
    QAction *ActRenomearItem = nullptr;
    QAction *ActAbrirItem = nullptr;
    QAction *ActExcluirItem = nullptr;
    QAction *ActRestaurarItem = nullptr;
    QAction *ActEsvaziarLixeira = nullptr;

private:
    void atualizarAcoes();
    void mostrarSalvo(int itemId, int folderId); // after the designer saved

    data::Connection &conexao_;
    static QPointer<TExplorerWindow> aberta_;
};

} // namespace vantiro::reports
