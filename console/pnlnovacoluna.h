// PnlNovaColuna: name, type, default value and nullability of a column to add to a table.
#pragma once

#include <QFrame>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantiro::console {

class TPnlNovaColuna : public QFrame {
    Q_OBJECT
public:
    explicit TPnlNovaColuna(QWidget *parent);

    // Empties the name, type and default texts (the choices stay) and allows nulls again.
    void limpar();

    QLabel *LblNovaColunaTabela;
    QLineEdit *EdtNomeColuna;
    QComboBox *CBoxTipoDados;
    QComboBox *CBoxValorPadrao;
    QLabel *Label38; // "Permitir Nulos": a click toggles the check box
    QCheckBox *CkBoxPermitirNulos;
    QPushButton *Button1; // "CONFIRMAR"
    QPushButton *Button2; // "Fechar"

signals:
    void Label38Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace vantiro::console
