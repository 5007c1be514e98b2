#include "console/wordedit.h"

#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>

namespace vantiro::console {

namespace {

bool caractereDePalavra(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

} // namespace

TextoComCursor apagarPalavraAnterior(const QString &texto, int cursor)
{
    cursor = std::clamp(cursor, 0, int(texto.size()));
    int i = cursor;
    bool achouPalavra = false;
    while (i > 0) {
        const bool palavra = caractereDePalavra(texto.at(i - 1));
        if (achouPalavra && !palavra)
            break;
        achouPalavra = achouPalavra || palavra;
        --i;
    }
    return {texto.left(i) + texto.mid(cursor), i};
}

void CtrlBackspace2(QPlainTextEdit *AMemo)
{
    QTextCursor c = AMemo->textCursor();
    const int fim = c.position();
    const QString anterior = AMemo->document()->toPlainText().left(fim);
    const int inicio = apagarPalavraAnterior(anterior, fim).cursor;
    if (inicio == fim)
        return;
    c.setPosition(inicio);
    c.setPosition(fim, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    AMemo->setTextCursor(c);
}

} // namespace vantiro::console

namespace vantiro::console {

void substituirTexto(QPlainTextEdit *editor, const QString &texto)
{
    if (!editor)
        return;
    QTextCursor cursor(editor->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.insertText(texto);
    cursor.endEditBlock();
    editor->setTextCursor(cursor);
}

} // namespace vantiro::console
