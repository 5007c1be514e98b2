/*
 * Builds a small fixed-size form with two database and table pairs, a confirm button and a close
 * button. The constructor creates the controls, arranges them in a four-column grid and leaves the
 * panel hidden. It connects no signals and checks no text, so the code that owns the panel must
 * show it, react to the buttons and read the four fields.
 */
#include "console/pnlcopiandoregistros.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vantiro::console {

namespace {

QLabel *titulo(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 16pt;"));
    return l;
}

QLabel *rotulo(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: white;"));
    return l;
}

QLineEdit *campo(const char *name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

} // namespace

TPnlCopiandoRegistros::TPnlCopiandoRegistros(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("PnlCopiandoRegistros"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    // The selector restricts the dark background to the panel, so the line edits keep their own.
    // It matches the object name set above, and the two must change together.
    setStyleSheet(QStringLiteral("#PnlCopiandoRegistros { background: #3c3c3c; }"));
    setFixedSize(414, 247);

    // Creation order is also the Tab order: source fields, destination fields, Confirmar, and last
    // the X, although it sits in the top row.
    EdtBancoOrigem = campo("EdtBancoOrigem", this);
    EdtTabelaOrigem = campo("EdtTabelaOrigem", this);
    EdtBancoDestino = campo("EdtBancoDestino", this);
    EdtTabelaDestino = campo("EdtTabelaDestino", this);
    Button6 = new QPushButton(QStringLiteral("Confirmar"), this);
    Button6->setObjectName(QStringLiteral("Button6"));
    Panel31 = new QPushButton(QStringLiteral("X"), this);
    Panel31->setObjectName(QStringLiteral("Panel31"));
    Panel31->setToolTip(QStringLiteral("Fechar"));
    Panel31->setFlat(true);
    Panel31->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));

    // Columns 0 and 1 hold the source, 2 and 3 the destination; each title spans its pair and
    // Confirmar spans all four.
    auto *g = new QGridLayout(this);
    g->addWidget(Panel31, 0, 3, Qt::AlignRight);
    g->addWidget(titulo(QStringLiteral("Origem"), this), 1, 0, 1, 2);
    g->addWidget(titulo(QStringLiteral("Destino"), this), 1, 2, 1, 2);
    g->addWidget(rotulo(QStringLiteral("Banco"), this), 2, 0);
    g->addWidget(EdtBancoOrigem, 2, 1);
    g->addWidget(rotulo(QStringLiteral("Banco"), this), 2, 2);
    g->addWidget(EdtBancoDestino, 2, 3);
    g->addWidget(rotulo(QStringLiteral("Tabela"), this), 3, 0);
    g->addWidget(EdtTabelaOrigem, 3, 1);
    g->addWidget(rotulo(QStringLiteral("Tabela"), this), 3, 2);
    g->addWidget(EdtTabelaDestino, 3, 3);
    g->addWidget(Button6, 4, 0, 1, 4);
    hide();
}

} // namespace vantiro::console
