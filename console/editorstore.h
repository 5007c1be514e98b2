// Keeps what was typed in the console between openings: the text of each command tab and each
// annotation page (caption and rich text) is written to a file of its own in the user's
// configuration folder when the console closes, and read back when it opens.
//
//   <folder>/Comando1.sql ... Comando4.sql    the command editors' text (UTF-8)
//   <folder>/Comando1.arquivo ...             the path of the `.sql` file the editor was last
//                                            opened from or saved to, when it has one
//   <folder>/Anotacao1.html, Anotacao2.html  the annotation pages, in page order; the caption is
//                                            the HTML document's title
#pragma once

#include <QList>
#include <QString>

namespace vantiro::console {

struct AnotacaoGuardada {
    QString caption;
    QString html;
};

class TEditorStore {
public:
    // The folder: "<user configuration folder>/Vantiro/console", or the one given for tests.
    static QString folder();
    static void setFolderForTesting(const QString &folder); // empty: back to the user's folder

    // Command tab `numero` (1 to 4); empty when nothing was kept.
    static QString textoDoComando(int numero);
    // The `.sql` file of command tab `numero`; empty when it had none.
    static QString arquivoSqlDoComando(int numero);
    // Annotation pages, in the order they were kept.
    static QList<AnotacaoGuardada> anotacoes();

    // Writes the four editors' texts and the annotation pages; the annotation files of an
    // earlier closing that are no longer pages go. Throws nothing; false when a file could not
    // be written.
    static bool guardar(const QStringList &comandos, const QList<AnotacaoGuardada> &anotacoes);
    // Writes the `.sql` file of each command tab (an empty path removes the record).
    static bool guardarArquivos(const QStringList &arquivos);
};

} // namespace vantiro::console
