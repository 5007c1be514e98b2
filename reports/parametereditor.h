// The designer's parameter list: each declared parameter's name and kind ("text" or "integer") and
// a test value that the preview and the data-set editor's query use. Test values belong to the
// designer session, not to the layout.
#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;
class QTableWidget;

namespace vantiro::reports {

class LayoutEditor;

class TParameterEditor : public QWidget {
public:
    explicit TParameterEditor(LayoutEditor &editor, QWidget *parent = nullptr);

    void atualizar(); // re-reads the list from the layout
    // Test values by parameter name (only those filled in).
    QMap<QString, QString> valoresDeTeste() const;

    std::function<void()> aoAlterar;
    std::function<void(const QString &)> aoErro;

    enum Coluna { kNome = 0, kTipo = 1, kValor = 2 };
    QTableWidget *TabParametros = nullptr;
    QPushButton *BtnNovo = nullptr;
    QPushButton *BtnExcluir = nullptr;

    void BtnNovoClick();
    void BtnExcluirClick();
    // A cell was edited (name, kind or test value); the tests set cells and call it too.
    void CelulaAlterada(int linha, int coluna);

private:
    LayoutEditor &editor_;
    QMap<QString, QString> valores_;
    bool preenchendo_ = false;
};

} // namespace vantiro::reports
