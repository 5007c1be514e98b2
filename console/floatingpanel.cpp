#include "console/floatingpanel.h"

#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace vantiro::console {

ArrastarPeloFundo::ArrastarPeloFundo(QWidget *painel) : QObject(painel), painel_(painel)
{
    painel_->installEventFilter(this);
}

ArrastarPeloFundo *ArrastarPeloFundo::instalar(QWidget *painel)
{
    return new ArrastarPeloFundo(painel);
}

bool ArrastarPeloFundo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != painel_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            return false;
        arrastando_ = true;
        pegaNoPainel_ = e->position().toPoint();
        painel_->raise();
        return true;
    }
    case QEvent::MouseMove: {
        if (!arrastando_)
            return false;
        auto *e = static_cast<QMouseEvent *>(event);
        QPoint destino = painel_->mapToParent(e->position().toPoint()) - pegaNoPainel_;
        if (const QWidget *pai = painel_->parentWidget()) {
            // The panel stays inside the window.
            destino.setX(std::clamp(destino.x(), 0, std::max(0, pai->width() - painel_->width())));
            destino.setY(std::clamp(destino.y(), 0, std::max(0, pai->height() - painel_->height())));
        }
        painel_->move(destino);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton || !arrastando_)
            return false;
        arrastando_ = false;
        return true;
    }
    default:
        return false;
    }
}

void abrirPainelFlutuante(QWidget *painel, int left, int top)
{
    painel->move(left, top);
    painel->show();
    painel->raise();
}

} // namespace vantiro::console
