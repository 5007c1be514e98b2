// Small helpers the windows use to build their controls: every control carries its name as its
// object name, so code and tests find it by the name the screens give it.
#pragma once

#include "ui/panelbutton.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QPalette>
#include <QString>

namespace vantiro::ui {

inline const QString kTahoma = QStringLiteral("Tahoma");

inline QFont tahoma(int pixelSize, bool bold = false)
{
    QFont f(kTahoma);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

template <typename W>
W *criar(QWidget *parent, const QString &name)
{
    auto *w = new W(parent);
    w->setObjectName(name);
    return w;
}

// A panel filled with one colour.
inline QFrame *painel(QWidget *parent, const QString &name, const QColor &color)
{
    auto *p = criar<QFrame>(parent, name);
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, color);
    p->setPalette(pal);
    return p;
}

// A panel used as a button.
inline PanelButton *botao(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new PanelButton(caption, parent);
    b->setObjectName(name);
    return b;
}

} // namespace vantiro::ui
