#include "console/editorstore.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTextDocument>

namespace vantiro::console {

namespace {

QString &pastaDeTeste()
{
    static QString pasta;
    return pasta;
}

QString arquivoDoComando(int numero)
{
    return QDir(TEditorStore::folder()).filePath(QStringLiteral("Comando%1.sql").arg(numero));
}

QString registroDoArquivo(int numero)
{
    return QDir(TEditorStore::folder()).filePath(QStringLiteral("Comando%1.arquivo").arg(numero));
}

QString arquivoDaAnotacao(int numero)
{
    return QDir(TEditorStore::folder()).filePath(QStringLiteral("Anotacao%1.html").arg(numero));
}

bool gravar(const QString &arquivo, const QString &texto)
{
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(texto.toUtf8());
    return f.commit();
}

QString ler(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

} // namespace

QString TEditorStore::folder()
{
    if (!pastaDeTeste().isEmpty())
        return pastaDeTeste();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Vantiro/console"));
}

void TEditorStore::setFolderForTesting(const QString &folder)
{
    pastaDeTeste() = folder;
}

QString TEditorStore::textoDoComando(int numero)
{
    return ler(arquivoDoComando(numero));
}

QString TEditorStore::arquivoSqlDoComando(int numero)
{
    return ler(registroDoArquivo(numero)).trimmed();
}

bool TEditorStore::guardarArquivos(const QStringList &arquivos)
{
    if (!QDir().mkpath(folder()))
        return false;
    bool ok = true;
    for (qsizetype i = 0; i < arquivos.size(); ++i) {
        if (arquivos[i].isEmpty())
            QFile::remove(registroDoArquivo(int(i) + 1));
        else
            ok = gravar(registroDoArquivo(int(i) + 1), arquivos[i]) && ok;
    }
    return ok;
}

QList<AnotacaoGuardada> TEditorStore::anotacoes()
{
    QList<AnotacaoGuardada> lista;
    for (int n = 1; QFile::exists(arquivoDaAnotacao(n)); ++n) {
        QTextDocument doc;
        AnotacaoGuardada a;
        a.html = ler(arquivoDaAnotacao(n));
        doc.setHtml(a.html);
        a.caption = doc.metaInformation(QTextDocument::DocumentTitle);
        lista.append(a);
    }
    return lista;
}

bool TEditorStore::guardar(const QStringList &comandos, const QList<AnotacaoGuardada> &anotacoes)
{
    if (!QDir().mkpath(folder()))
        return false;
    bool ok = true;
    for (qsizetype i = 0; i < comandos.size(); ++i)
        ok = gravar(arquivoDoComando(int(i) + 1), comandos[i]) && ok;
    for (qsizetype i = 0; i < anotacoes.size(); ++i) {
        QTextDocument doc;
        doc.setHtml(anotacoes[i].html);
        doc.setMetaInformation(QTextDocument::DocumentTitle, anotacoes[i].caption);
        ok = gravar(arquivoDaAnotacao(int(i) + 1), doc.toHtml()) && ok;
    }
    for (int n = int(anotacoes.size()) + 1; QFile::exists(arquivoDaAnotacao(n)); ++n)
        QFile::remove(arquivoDaAnotacao(n));
    return ok;
}

} // namespace vantiro::console
