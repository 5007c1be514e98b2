#include "console/editorarquivo.h"

#include "console/sqlfile.h"
#include "console/wordedit.h"
#include "data/notifier.h"
#include "ui/dialogservice.h"

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>

namespace vantiro::console {

TEditorArquivo::TEditorArquivo(QPlainTextEdit *editor, const QString &nomeSugerido,
                               std::function<QString()> pastaInicial, QObject *parent)
    : QObject(parent), editor_(editor), nomeSugerido_(nomeSugerido), pastaInicial_(std::move(pastaInicial))
{
    connect(editor->document(), &QTextDocument::modificationChanged, this, &TEditorArquivo::estadoMudou);
}

bool TEditorArquivo::naoSalvo() const
{
    if (!editor_ || editor_->document()->isEmpty())
        return false;
    return arquivo_.isEmpty() || editor_->document()->isModified();
}

QString TEditorArquivo::pasta() const
{
    if (!pastaUsada_.isEmpty())
        return pastaUsada_;
    return pastaInicial_ ? pastaInicial_() : QString();
}

bool TEditorArquivo::abrir()
{
    if (!editor_)
        return false;
    auto &dialogos = ui::DialogService::instance();
    if (naoSalvo()) {
        const std::optional<bool> salvarAntes = dialogos.questionWithCancel(
            QStringLiteral("O texto do editor não está salvo em arquivo. Salvar antes de abrir outro?"),
            QStringLiteral("Atenção!"));
        if (!salvarAntes)
            return false;
        if (*salvarAntes && !salvar())
            return false;
    }
    const QString escolhido = dialogos.openFile(TituloAbrir, pasta(), FiltroSql);
    if (escolhido.isEmpty())
        return false;
    TextoSql lido;
    QString erro;
    if (!lerArquivoSql(escolhido, lido, &erro)) {
        data::notifier().error(QStringLiteral("Não foi possível abrir o arquivo ") + QDir::toNativeSeparators(escolhido) +
                               QStringLiteral(": ") + erro);
        return false;
    }
    // The text it replaces comes back with Ctrl+Z.
    substituirTexto(editor_, lido.texto);
    QTextCursor inicio = editor_->textCursor();
    inicio.movePosition(QTextCursor::Start);
    editor_->setTextCursor(inicio);
    arquivo_ = QFileInfo(escolhido).absoluteFilePath();
    pastaUsada_ = QFileInfo(arquivo_).absolutePath();
    crlf_ = lido.crlf;
    editor_->document()->setModified(false);
    emit estadoMudou();
    emit mensagem(QStringLiteral("Arquivo aberto: ") + QDir::toNativeSeparators(arquivo_));
    return true;
}

void TEditorArquivo::retomar(const QString &arquivo)
{
    TextoSql lido;
    if (!editor_ || arquivo.isEmpty() || !lerArquivoSql(arquivo, lido, nullptr))
        return;
    arquivo_ = QFileInfo(arquivo).absoluteFilePath();
    pastaUsada_ = QFileInfo(arquivo_).absolutePath();
    crlf_ = lido.crlf;
    editor_->document()->setModified(lido.texto != editor_->toPlainText());
    emit estadoMudou();
}

bool TEditorArquivo::salvar()
{
    if (arquivo_.isEmpty())
        return salvarComo();
    return gravar(arquivo_);
}

bool TEditorArquivo::salvarComo()
{
    if (!editor_)
        return false;
    const QString sugestao = arquivo_.isEmpty() ? QDir(pasta()).filePath(nomeSugerido_) : arquivo_;
    QString destino = ui::DialogService::instance().saveFile(TituloSalvar, sugestao, FiltroSql);
    if (destino.isEmpty())
        return false;
    if (QFileInfo(destino).suffix().isEmpty())
        destino += QStringLiteral(".sql");
    return gravar(destino);
}

bool TEditorArquivo::gravar(const QString &destino)
{
    QString erro;
    if (!gravarArquivoSql(destino, editor_->toPlainText(), crlf_, &erro)) {
        data::notifier().error(QStringLiteral("Não foi possível salvar o arquivo ") + QDir::toNativeSeparators(destino) +
                               QStringLiteral(": ") + erro);
        return false;
    }
    arquivo_ = QFileInfo(destino).absoluteFilePath();
    pastaUsada_ = QFileInfo(arquivo_).absolutePath();
    editor_->document()->setModified(false);
    emit estadoMudou();
    emit mensagem(QStringLiteral("Arquivo salvo em => ") + QDir::toNativeSeparators(arquivo_));
    return true;
}

} // namespace vantiro::console
