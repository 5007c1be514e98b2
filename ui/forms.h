// Small helpers the windows use to build their controls: every control carries its name as its
// object name, so code and tests find it by the name the screens give it. Also the guard their
// event handlers run in, which shows an error that leaves a handler as an error box.
#pragma once

#include "data/notifier.h"
#include "ui/panelbutton.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QPalette>
#include <QString>

#include <exception>

class QLabel;
class QLineEdit;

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

// A label with its caption in the given font and text colour.
QLabel *rotulo(QWidget *parent, const QString &name, const QString &caption, const QFont &font, const QColor &color);

// Letters typed into `edit` go in upper case; the cursor stays where it was.
void maiusculas(QLineEdit *edit);

// The text a message box shows for an error: its message as the thrower wrote it (for a
// data::DbError, the server's message).
QString mensagemDe(const std::exception &e);

// Runs an event handler; an error that leaves it is shown as an error box with its message, through
// `aviso` (the data layer's notifier unless another is given).
template <typename F>
void protegido(F &&acao, data::Notifier &aviso = data::notifier())
{
    try {
        acao();
    } catch (const std::exception &e) {
        aviso.error(mensagemDe(e));
    }
}

} // namespace vantiro::ui
