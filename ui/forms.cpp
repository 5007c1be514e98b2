#include "ui/forms.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace vantiro::ui {

QLabel *rotulo(QWidget *parent, const QString &name, const QString &caption, const QFont &font, const QColor &color)
{
    auto *l = criar<QLabel>(parent, name);
    l->setText(caption);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

void maiusculas(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(std::min(cursor, int(edit->text().size())));
    });
}

QString mensagemDe(const std::exception &e)
{
    // data::DbError::message() is this same text.
    return QString::fromUtf8(e.what());
}

} // namespace vantiro::ui
