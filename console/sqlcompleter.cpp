#include "console/sqlcompleter.h"

#include "console/consolecatalog.h"
#include "console/sqlcompletion.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringListModel>

#include <exception>

namespace vantiro::console {

// ---- TCatalogoDeNomes --------------------------------------------------------------------------------

void TCatalogoDeNomes::conferirChave()
{
    const QString chave = leitura_.chave ? leitura_.chave() : QString();
    if (chave == chave_)
        return;
    chave_ = chave;
    temTabelas_ = false;
    tabelas_.clear();
    colunas_.clear();
}

QStringList TCatalogoDeNomes::tabelas()
{
    conferirChave();
    if (temTabelas_)
        return tabelas_;
    if (leitura_.disponivel && leitura_.disponivel() && leitura_.tabelas) {
        try {
            tabelas_ = leitura_.tabelas();
            temTabelas_ = true;
            return tabelas_;
        } catch (const std::exception &) {
            // offered from the lists the window has
        }
    }
    return leitura_.tabelasSemLeitura ? leitura_.tabelasSemLeitura() : QStringList();
}

QStringList TCatalogoDeNomes::colunas(const QString &tabelaListada)
{
    conferirChave();
    const QString chave = tabelaListada.toLower();
    if (const auto it = colunas_.constFind(chave); it != colunas_.constEnd())
        return *it;
    if (!leitura_.disponivel || !leitura_.disponivel() || !leitura_.colunas)
        return {};
    QStringList nomes;
    try {
        nomes = leitura_.colunas(tabelaListada);
    } catch (const std::exception &) {
        return {};
    }
    colunas_.insert(chave, nomes);
    return nomes;
}

// ---- TCompletadorSql ---------------------------------------------------------------------------------

TCompletadorSql::TCompletadorSql(QPlainTextEdit *editor, TCatalogoDeNomes &catalogo, QObject *parent)
    : QObject(parent), editor_(editor), catalogo_(catalogo)
{
    modelo_ = new QStringListModel(this);
    completer_ = new QCompleter(modelo_, this);
    completer_->setObjectName(editor->objectName() + QStringLiteral("Completar"));
    completer_->setWidget(editor);
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setModelSorting(QCompleter::UnsortedModel);
    completer_->setMaxVisibleItems(12);
    // The popup's keys come here first: Enter and Tab write the name, Esc closes.
    completer_->popup()->installEventFilter(this);
    connect(completer_, qOverload<const QModelIndex &>(&QCompleter::activated), this,
            [this](const QModelIndex &index) { escrever(index.data().toString()); });
    connect(editor, &QPlainTextEdit::textChanged, this, [this] {
        if (completer_->popup()->isVisible())
            refiltrar();
    });
}

QStringList TCompletadorSql::candidatos() const
{
    if (!editor_)
        return {};
    const QString texto = editor_->toPlainText();
    const int cursor = editor_->textCursor().position();
    const PontoDeCompletar p = pontoDeCompletar(texto, cursor);
    const QStringList tabelas = catalogo_.tabelas();
    const QList<ReferenciaTabela> refs = tabelasDoTexto(texto, cursor);
    QStringList nomes;
    auto colunasDe = [&](const QString &tabela) {
        for (const QString &coluna : catalogo_.colunas(tabela))
            nomes << nomeEntreColchetes(coluna);
    };
    if (!p.qualificador.isEmpty()) {
        const QString tabela = tabelaDoQualificador(p.qualificador, refs, tabelas, cursor);
        if (!tabela.isEmpty())
            colunasDe(tabela);
    } else {
        for (const ReferenciaTabela &ref : refs)
            if (const QString tabela = tabelaListadaDe(ref, tabelas); !tabela.isEmpty())
                colunasDe(tabela);
        nomes << tabelas;
    }
    return nomes;
}

bool TCompletadorSql::completar()
{
    if (!editor_)
        return false;
    todos_ = candidatos();
    const PontoDeCompletar p = pontoDeCompletar(editor_->toPlainText(), editor_->textCursor().position());
    const QStringList lista = nomesQueComecamCom(todos_, p.prefixo);
    if (lista.isEmpty()) {
        completer_->popup()->hide();
        emit semNomes();
        return false;
    }
    if (lista.size() == 1 && !p.prefixo.isEmpty()) {
        escrever(lista.first());
        return true;
    }
    modelo_->setStringList(lista);
    completer_->setCompletionPrefix(QString());
    QAbstractItemView *popup = completer_->popup();
    popup->setFont(editor_->font());
    QRect onde = editor_->cursorRect();
    onde.setWidth(popup->sizeHintForColumn(0) + popup->verticalScrollBar()->sizeHint().width() + 16);
    completer_->complete(onde);
    popup->setCurrentIndex(modelo_->index(0, 0));
    return true;
}

void TCompletadorSql::refiltrar()
{
    const QString texto = editor_->toPlainText();
    const PontoDeCompletar p = pontoDeCompletar(texto, editor_->textCursor().position());
    const QStringList lista = nomesQueComecamCom(todos_, p.prefixo);
    if (lista.isEmpty()) {
        completer_->popup()->hide();
        return;
    }
    modelo_->setStringList(lista);
    completer_->popup()->setCurrentIndex(modelo_->index(0, 0));
}

void TCompletadorSql::escrever(const QString &nome)
{
    if (!editor_ || nome.isEmpty())
        return;
    QTextCursor c = editor_->textCursor();
    const int fim = c.position();
    const PontoDeCompletar p = pontoDeCompletar(editor_->toPlainText(), fim);
    c.setPosition(p.inicio);
    c.setPosition(fim, QTextCursor::KeepAnchor);
    c.insertText(nome);
    editor_->setTextCursor(c);
    completer_->popup()->hide();
}

bool TCompletadorSql::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != completer_->popup() || event->type() != QEvent::KeyPress)
        return false;
    auto *e = static_cast<QKeyEvent *>(event);
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab: {
        QModelIndex atual = completer_->popup()->currentIndex();
        if (!atual.isValid())
            atual = modelo_->index(0, 0);
        escrever(atual.data().toString());
        return true;
    }
    case Qt::Key_Escape:
        completer_->popup()->hide();
        return true;
    default:
        return false;
    }
}

} // namespace vantiro::console
