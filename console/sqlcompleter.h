// Ctrl+Space in a command editor: completes table and column names of the chosen database.
// After `alias.` or `tabela.` it offers that table's columns; elsewhere the tables of the
// database and the columns of the tables the statement names. One name that fits is written at
// once; several are offered in a list (Enter or Tab writes the one highlighted, Esc closes it).
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QCompleter;
class QPlainTextEdit;
class QStringListModel;

namespace vantiro::console {

// The names of the catalogue, read when first asked for and kept until the key changes (the
// database, or a run that may have created or altered tables).
class TCatalogoDeNomes {
public:
    struct Leitura {
        std::function<QString()> chave;                       // changes when the names may have changed
        std::function<bool()> disponivel;                     // the catalogue can be read now
        std::function<QStringList()> tabelas;                 // listed table names
        std::function<QStringList(const QString &)> colunas;  // columns of a listed table
        std::function<QStringList()> tabelasSemLeitura;       // what to offer when it cannot be read
    };
    explicit TCatalogoDeNomes(Leitura leitura) : leitura_(std::move(leitura)) {}

    QStringList tabelas();
    QStringList colunas(const QString &tabelaListada);

private:
    void conferirChave();

    Leitura leitura_;
    QString chave_;
    bool temTabelas_ = false;
    QStringList tabelas_;
    QHash<QString, QStringList> colunas_; // by table, lower case
};

class TCompletadorSql : public QObject {
    Q_OBJECT
public:
    TCompletadorSql(QPlainTextEdit *editor, TCatalogoDeNomes &catalogo, QObject *parent = nullptr);

    // Ctrl+Space. True when a name was written or the list opened.
    bool completar();
    QCompleter *completer() const { return completer_; }

    // The names offered at the caret, as they would be written.
    QStringList candidatos() const;

signals:
    void semNomes(); // nothing fits at the caret

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void escrever(const QString &nome);
    void refiltrar();

    QPointer<QPlainTextEdit> editor_;
    TCatalogoDeNomes &catalogo_;
    QCompleter *completer_ = nullptr;
    QStringListModel *modelo_ = nullptr;
    QStringList todos_; // the names for the word being typed, before filtering by its prefix
};

} // namespace vantiro::console
