#include "ui/panelbutton.h"

#include <QMouseEvent>

namespace vantiro::ui {

PanelButton::PanelButton(const QString &caption, QWidget *parent) : QLabel(caption, parent)
{
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
    setBevel(Bevel::Raised);
}

void PanelButton::setColor(const QColor &color)
{
    color_ = color;
    setAutoFillBackground(color.isValid());
    if (color.isValid()) {
        QPalette p = palette();
        p.setColor(QPalette::Window, color);
        setPalette(p);
    }
    update();
}

void PanelButton::setBevel(Bevel bevel)
{
    bevel_ = bevel;
    if (bevel == Bevel::Raised) {
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        setLineWidth(1);
    } else {
        setFrameStyle(QFrame::NoFrame);
    }
}

void PanelButton::setCaptionFont(const QString &family, int pixelSize, bool bold, const QColor &textColor)
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, textColor);
    setPalette(p);
}

void PanelButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void PanelButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        event->accept();
        if (rect().contains(event->position().toPoint()))
            emit clicked();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

} // namespace vantiro::ui
