/*
 * Collects the definition of a new column and returns the form to a blank state on request. The
 * constructor builds the controls, calls limpar() and hides the panel; the owner fills in the
 * table label, shows the panel and handles the buttons, since nothing is connected here. Clicks on
 * the "Permitir Nulos" label are caught by eventFilter() and passed on as a signal.
 */
#include "console/pnlnovacoluna.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace vantiro::console {

TPnlNovaColuna::TPnlNovaColuna(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("PnlNovaColuna"));
    setToolTip(QStringLiteral("Mover"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#PnlNovaColuna { background: #c0c0c0; }"));
    setFixedSize(492, 196);

    LblNovaColunaTabela = new QLabel(this);
    LblNovaColunaTabela->setObjectName(QStringLiteral("LblNovaColunaTabela"));
    EdtNomeColuna = new QLineEdit(this);
    EdtNomeColuna->setObjectName(QStringLiteral("EdtNomeColuna"));
    CBoxTipoDados = new QComboBox(this);
    CBoxTipoDados->setObjectName(QStringLiteral("CBoxTipoDados"));
    // Editable, so the list is only a set of suggestions: a type such as decimal(10,2) can be
    // typed. The text is not checked here.
    CBoxTipoDados->setEditable(true);
    CBoxTipoDados->addItems({QStringLiteral("bigint"), QStringLiteral("bit"), QStringLiteral("date"),
                             QStringLiteral("datetime"), QStringLiteral("float"), QStringLiteral("int"),
                             QStringLiteral("money"), QStringLiteral("varchar(50)"), QStringLiteral("varchar(MAX)")});
    CBoxValorPadrao = new QComboBox(this);
    CBoxValorPadrao->setObjectName(QStringLiteral("CBoxValorPadrao"));
    CBoxValorPadrao->setEditable(true);
    CBoxValorPadrao->addItem(QStringLiteral("GETDATE()"));
    Label38 = new QLabel(QStringLiteral("Permitir Nulos"), this);
    Label38->setObjectName(QStringLiteral("Label38"));
    Label38->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so its mouse events are watched in eventFilter().
    Label38->installEventFilter(this);
    CkBoxPermitirNulos = new QCheckBox(this);
    CkBoxPermitirNulos->setObjectName(QStringLiteral("CkBoxPermitirNulos"));
    Button1 = new QPushButton(QStringLiteral("CONFIRMAR"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Fechar"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto *g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("TABELA:"), this), 0, 0);
    g->addWidget(LblNovaColunaTabela, 0, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Nome da Coluna"), this), 1, 0);
    g->addWidget(EdtNomeColuna, 2, 0);
    g->addWidget(new QLabel(QStringLiteral("Tipo de Dados"), this), 1, 1);
    g->addWidget(CBoxTipoDados, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Valor Padrão"), this), 1, 2);
    g->addWidget(CBoxValorPadrao, 2, 2);
    g->addWidget(Label38, 1, 3);
    g->addWidget(CkBoxPermitirNulos, 2, 3);
    g->addWidget(Button1, 3, 0, 1, 2);
    g->addWidget(Button2, 3, 2, 1, 2);
    // A combo box selects its first item when items are added to it while empty, so without this
    // call the form would open with bigint and GETDATE() already chosen.
    limpar();
    hide();
}

// The table label is left as it is, so the form can be cleared for another column of the same
// table.
void TPnlNovaColuna::limpar()
{
    EdtNomeColuna->clear();
    CBoxTipoDados->setCurrentIndex(-1);
    // Index -1 removes the list choice; the text is emptied as well because an editable box can
    // hold text that belongs to no item.
    CBoxTipoDados->setEditText(QString());
    CBoxValorPadrao->setCurrentIndex(-1);
    CBoxValorPadrao->setEditText(QString());
    CkBoxPermitirNulos->setChecked(true);
}

bool TPnlNovaColuna::eventFilter(QObject *watched, QEvent *event)
{
    // The cast is valid only because the event type is tested first, so the order of these
    // conditions must stay.
    if (watched == Label38 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // The check box is not changed here; toggling it is left to whoever receives the signal.
        emit Label38Click();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace vantiro::console
