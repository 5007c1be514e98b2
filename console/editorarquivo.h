// "Abrir" and "Salvar" of a command editor: the `.sql` file the editor's text came from or went
// to, and the rule that a text not kept in a file is never replaced without asking. Files are
// chosen through the dialog service; reading and writing follow sqlfile.h.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QPlainTextEdit;

namespace vantiro::console {

class TEditorArquivo : public QObject {
    Q_OBJECT
public:
    // `nomeSugerido` ("Comando1.sql") is offered when the text has no file yet; `pastaInicial`
    // gives the folder the dialogs start in until a file has been opened or saved.
    TEditorArquivo(QPlainTextEdit *editor, const QString &nomeSugerido, std::function<QString()> pastaInicial,
                   QObject *parent = nullptr);

    QString arquivo() const { return arquivo_; } // empty while the text has no file
    // The text is not kept in a file: it has changed since it was opened or saved, or it was
    // never in one (an empty editor has nothing to lose).
    bool naoSalvo() const;

    // "Abrir": when the text is not saved, asks whether to save it first (Yes saves, No goes on,
    // Cancel stops); then asks for the file and puts its text in the editor as one step Ctrl+Z
    // takes back. True when a file was read.
    bool abrir();
    // "Salvar": writes the text to its file, asking for one when it has none. True when written.
    bool salvar();
    // "Salvar como": always asks for the file.
    bool salvarComo();
    // The text restored when the console opens was last kept in `arquivo`: the editor belongs to
    // it again, saved when the file still holds that text. Nothing when the file cannot be read.
    void retomar(const QString &arquivo);

    static inline const QString FiltroSql = QStringLiteral("Comandos SQL (*.sql);;Todos os arquivos (*)");
    static inline const QString TituloAbrir = QStringLiteral("Abrir comando");
    static inline const QString TituloSalvar = QStringLiteral("Salvar comando");

signals:
    void estadoMudou();                   // the file or the saved state changed
    void mensagem(const QString &texto);  // for the tab's status line

private:
    bool gravar(const QString &destino);
    QString pasta() const;

    QPointer<QPlainTextEdit> editor_;
    QString nomeSugerido_;
    std::function<QString()> pastaInicial_;
    QString arquivo_;
    QString pastaUsada_;
    bool crlf_ = false;
};

} // namespace vantiro::console
