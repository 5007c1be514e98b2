// Reading and writing the `.sql` files of the command editors. Files are written in UTF-8 without
// a byte-order mark; reading takes what technicians' editors write: UTF-8 (with or without the
// mark), UTF-16 with its mark, and anything else as Latin-1. The line ends of a file read are
// remembered, so saving it again keeps them.
#pragma once

#include <QByteArray>
#include <QString>

namespace vantiro::console {

struct TextoSql {
    QString texto;       // the lines joined by '\n'
    bool crlf = false;   // the file ended its lines with CR LF
    QString codificacao; // "UTF-8", "UTF-16LE", "UTF-16BE" or "ISO-8859-1"
};

// The text of a file's bytes by the rules above.
TextoSql decodificarSql(const QByteArray &bytes);

// The bytes written for `texto`: UTF-8, lines ended by CR LF when `crlf`.
QByteArray codificarSql(const QString &texto, bool crlf);

// Reads `arquivo`; false with the system's text in `erro` when it cannot be read.
bool lerArquivoSql(const QString &arquivo, TextoSql &lido, QString *erro);

// Writes `arquivo` whole or not at all (a failed write leaves the old file as it was); false
// with the system's text in `erro`.
bool gravarArquivoSql(const QString &arquivo, const QString &texto, bool crlf, QString *erro);

} // namespace vantiro::console
