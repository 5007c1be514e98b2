// What Ctrl+Space completes in a command editor, worked out on the text alone: the word being
// typed at the caret, the name before its dot (`alias.` or `tabela.`), the tables the statement
// names with their aliases, and which names of the catalogue fit.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vantiro::console {

// The word left of the caret and what qualifies it.
struct PontoDeCompletar {
    int inicio = 0;       // where the word begins (an opening '[' included)
    QString prefixo;      // the word typed so far, as typed
    QString qualificador; // the name before the dot, brackets removed; empty without a dot
};
PontoDeCompletar pontoDeCompletar(const QString &texto, int cursor);

// A table named after FROM, JOIN, UPDATE or INTO (or after a comma of a FROM list), with the
// parts of its name as written ("Loja", "", "Clientes" for Loja..Clientes) and its alias.
struct ReferenciaTabela {
    QStringList partes;
    QString alias;
    int posicao = 0; // character position of the name in the text
};
// Read with the data layer's tokenizer; text that ends inside a string, quoted name or comment
// (an unclosed quote while typing) is read in the pieces before and after the caret.
QList<ReferenciaTabela> tabelasDoTexto(const QString &texto, int cursor = -1);

// The table of the catalogue (as listed: "Clientes", "[Minha Tabela]", "vendas.Pedidos") that a
// reference names; empty when none.
QString tabelaListadaDe(const ReferenciaTabela &ref, const QStringList &tabelasListadas);

// The table `qualificador` stands for: the alias or table name of the reference nearest the
// caret, else a table of the catalogue of that name. Empty when it names none.
QString tabelaDoQualificador(const QString &qualificador, const QList<ReferenciaTabela> &refs,
                             const QStringList &tabelasListadas, int cursor);

// The names of `nomes` that begin with `prefixo` (case-insensitive, brackets ignored on both
// sides), in the order given, without repeats.
QStringList nomesQueComecamCom(const QStringList &nomes, const QString &prefixo);

// A name without its brackets ("[Minha Tabela]" -> "Minha Tabela").
QString semColchetes(const QString &nome);

} // namespace vantiro::console
