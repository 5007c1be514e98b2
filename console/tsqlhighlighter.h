// Colours of T-SQL in the command editors: keywords, functions, strings, comments, numbers.
#pragma once

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace vantiro::console {

// True for a reserved word of T-SQL (case-insensitive): such a name needs brackets.
bool palavraReservada(const QString &palavra);

class TSqlHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit TSqlHighlighter(QTextDocument *documento);

    // Formats used, for tests and for the window's colours.
    const QTextCharFormat &formatoPalavraChave() const { return palavraChave_; }
    const QTextCharFormat &formatoFuncao() const { return funcao_; }
    const QTextCharFormat &formatoTexto() const { return texto_; }
    const QTextCharFormat &formatoComentario() const { return comentario_; }
    const QTextCharFormat &formatoNumero() const { return numero_; }

protected:
    void highlightBlock(const QString &text) override;

private:
    QTextCharFormat palavraChave_;
    QTextCharFormat funcao_;
    QTextCharFormat texto_;
    QTextCharFormat comentario_;
    QTextCharFormat numero_;
};

} // namespace vantiro::console
