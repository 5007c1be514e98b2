// PnlRenomearTabela: the small floating panel inside the table list that takes a table name, to
// rename the selected table (tag 1) or to create a new one (tag 2).
#pragma once

#include <QFrame>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vantiro::console {

class TPnlRenomearTabela : public QFrame {
    Q_OBJECT
public:
    enum Modo { Renomear = 1, Criar = 2 };

    explicit TPnlRenomearTabela(QWidget *parent);

    int tag() const { return tag_; }
    // Shows the panel at 20,3 of its parent in `modo`, with `titulo` framed and `nome` in the edit.
    void abrir(int modo, const QString &titulo, const QString &nome);

    QLabel *LblNomeTabelaAtual;
    QLineEdit *EdtNovoNomeTabela;
    QPushButton *BtnConfirmarTabela;
    QPushButton *BtnFecharTabela;

signals:
    void confirmar(); // "OK" or Enter in the edit
    void fechar();    // "Fechar" or Escape in the edit

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int tag_ = 0;
};

} // namespace vantiro::console
