// Deleting the word left of the caret (Ctrl+Backspace in the console's editors). Word characters
// are the ASCII letters and digits; everything else, accented letters and '_' included, separates
// words.
#pragma once

#include <QString>

class QPlainTextEdit;

namespace vantiro::console {

struct TextoComCursor {
    QString texto;
    int cursor = 0;
};

// Scans left from `cursor`: passes over anything until a word character, then over word
// characters, and deletes from there up to the cursor. Reaching the start deletes everything left
// of the cursor; nothing right of it changes.
TextoComCursor apagarPalavraAnterior(const QString &texto, int cursor);

// The same on an editor: its text and caret (one undo step).
void CtrlBackspace2(QPlainTextEdit *AMemo);

// Replaces the whole text of `editor` by `texto` as one step that Ctrl+Z undoes (setPlainText and
// clear() forget the undo history).
void substituirTexto(QPlainTextEdit *editor, const QString &texto);

} // namespace vantiro::console
