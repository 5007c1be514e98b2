// Floating panels of the console: hidden until opened, placed at fixed coordinates, above the
// other controls, and (most of them) dragged by a press on their own background.
#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

namespace vantiro::console {

// Lets the technician drag `painel` inside its parent while the left button, pressed on the
// panel's background (not on one of its controls), is held. The helper belongs to the panel.
class ArrastarPeloFundo : public QObject {
    Q_OBJECT
public:
    static ArrastarPeloFundo *instalar(QWidget *painel);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ArrastarPeloFundo(QWidget *painel);
    QWidget *painel_;
    bool arrastando_ = false;
    QPoint pegaNoPainel_; // where the panel was grabbed, in its own coordinates
};

// Shows a floating panel at (left, top) of its parent, above its siblings.
void abrirPainelFlutuante(QWidget *painel, int left, int top);

} // namespace vantiro::console
