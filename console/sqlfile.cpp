#include "console/sqlfile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace vantiro::console {

namespace {

QString decodificar(QStringDecoder::Encoding codificacao, QByteArrayView bytes, bool *falhou = nullptr)
{
    QStringDecoder decoder(codificacao, QStringDecoder::Flag::Stateless);
    QString texto = decoder.decode(bytes);
    if (falhou)
        *falhou = decoder.hasError();
    return texto;
}

} // namespace

TextoSql decodificarSql(const QByteArray &bytes)
{
    TextoSql lido;
    const QByteArrayView v(bytes);
    if (v.startsWith("\xEF\xBB\xBF")) {
        lido.texto = decodificar(QStringDecoder::Utf8, v.sliced(3));
        lido.codificacao = QStringLiteral("UTF-8");
    } else if (v.startsWith("\xFF\xFE")) {
        lido.texto = decodificar(QStringDecoder::Utf16LE, v.sliced(2));
        lido.codificacao = QStringLiteral("UTF-16LE");
    } else if (v.startsWith("\xFE\xFF")) {
        lido.texto = decodificar(QStringDecoder::Utf16BE, v.sliced(2));
        lido.codificacao = QStringLiteral("UTF-16BE");
    } else {
        bool falhou = false;
        lido.texto = decodificar(QStringDecoder::Utf8, v, &falhou);
        lido.codificacao = QStringLiteral("UTF-8");
        if (falhou) {
            // Not UTF-8: the single-byte text of older Windows editors.
            lido.texto = QString::fromLatin1(bytes);
            lido.codificacao = QStringLiteral("ISO-8859-1");
        }
    }
    lido.crlf = lido.texto.contains(QLatin1String("\r\n"));
    lido.texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lido.texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lido;
}

QByteArray codificarSql(const QString &texto, bool crlf)
{
    if (!crlf)
        return texto.toUtf8();
    QString comCr = texto;
    comCr.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return comCr.toUtf8();
}

bool lerArquivoSql(const QString &arquivo, TextoSql &lido, QString *erro)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        if (erro)
            *erro = f.errorString();
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (erro)
            *erro = f.errorString();
        return false;
    }
    lido = decodificarSql(bytes);
    return true;
}

bool gravarArquivoSql(const QString &arquivo, const QString &texto, bool crlf, QString *erro)
{
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(codificarSql(texto, crlf)) < 0 || !f.commit()) {
        if (erro)
            *erro = f.errorString();
        return false;
    }
    return true;
}

} // namespace vantiro::console
