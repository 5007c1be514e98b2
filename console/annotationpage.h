// Annotation pages of the command page control: a free-text editor on a page of its own. Nothing
// runs from them and nothing of them is saved.
#pragma once

#include <QString>

class QTabWidget;
class QTextEdit;
class QWidget;

namespace vantiro::console {

// Adds to `Dono` a page captioned `nomeAba` holding a rich-text editor that fills it, makes it the
// active page and returns it.
QWidget *CriaNovaAba(QTabWidget *Dono, const QString &nomeAba);

// The editor of an annotation page; nullptr for any other page.
QTextEdit *editorDaAnotacao(QWidget *pagina);

} // namespace vantiro::console
