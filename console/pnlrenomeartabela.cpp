/*
 * Provides a one-line name prompt that can serve several purposes. abrir() stores the caller's
 * mode, fills in the title and the starting name, and shows the panel. The OK button and Enter
 * both lead to confirmar, the Fechar button and Esc both to fechar. Neither path hides the panel
 * or checks the name here, so the receiver has to do both.
 */
#include "console/pnlrenomeartabela.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantiro::console {

TPnlRenomearTabela::TPnlRenomearTabela(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("PnlRenomearTabela"));
    setToolTip(QStringLiteral("Mover"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#PnlRenomearTabela { background: #3c3c3c; }"));
    setFixedSize(332, 94);

    LblNomeTabelaAtual = new QLabel(this);
    LblNomeTabelaAtual->setObjectName(QStringLiteral("LblNomeTabelaAtual"));
    LblNomeTabelaAtual->setFrameShape(QFrame::Box);
    LblNomeTabelaAtual->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    EdtNovoNomeTabela = new QLineEdit(this);
    EdtNovoNomeTabela->setObjectName(QStringLiteral("EdtNovoNomeTabela"));
    // The line edit's keys are filtered so that Enter and Esc work while the user is typing.
    EdtNovoNomeTabela->installEventFilter(this);
    BtnConfirmarTabela = new QPushButton(QStringLiteral("OK"), this);
    BtnConfirmarTabela->setObjectName(QStringLiteral("BtnConfirmarTabela"));
    BtnFecharTabela = new QPushButton(QStringLiteral("Fechar"), this);
    BtnFecharTabela->setObjectName(QStringLiteral("BtnFecharTabela"));

    auto *botoes = new QHBoxLayout;
    botoes->addWidget(EdtNovoNomeTabela, 1);
    botoes->addWidget(BtnConfirmarTabela);
    botoes->addWidget(BtnFecharTabela);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LblNomeTabelaAtual);
    layout->addLayout(botoes);

    // The click is forwarded straight to confirmar, the same one eventFilter() emits, so a
    // receiver connects once for mouse and keyboard.
    connect(BtnConfirmarTabela, &QPushButton::clicked, this, &TPnlRenomearTabela::confirmar);
    connect(BtnFecharTabela, &QPushButton::clicked, this, &TPnlRenomearTabela::fechar);
    hide();
}

void TPnlRenomearTabela::abrir(int modo, const QString &titulo, const QString &nome)
{
    tag_ = modo;
    LblNomeTabelaAtual->setText(titulo);
    EdtNovoNomeTabela->setText(nome);
    // Each opening puts the panel back at this spot in its parent, wherever it was before.
    move(20, 3);
    show();
    // Siblings created later would otherwise cover the panel.
    raise();
    EdtNovoNomeTabela->setFocus();
}

bool TPnlRenomearTabela::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EdtNovoNomeTabela && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the numeric keypad. Returning true
        // consumes the key, so neither the line edit nor a parent widget acts on it again.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit confirmar();
            return true;
        }
        if (key == Qt::Key_Escape) {
            emit fechar();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace vantiro::console
