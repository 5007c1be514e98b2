// PnlCopiandoRegistros: source and destination (database and table) of a record copy.
#pragma once

#include <QFrame>

class QLineEdit;
class QPushButton;

namespace vantiro::console {

class TPnlCopiandoRegistros : public QFrame {
    Q_OBJECT
public:
    explicit TPnlCopiandoRegistros(QWidget *parent);

    QLineEdit *EdtBancoOrigem;
    QLineEdit *EdtTabelaOrigem;
    QLineEdit *EdtBancoDestino;
    QLineEdit *EdtTabelaDestino;
    QPushButton *Button6;  // "Confirmar"
    QPushButton *Panel31;  // "X"
};

} // namespace vantiro::console
