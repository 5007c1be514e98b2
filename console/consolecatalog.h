// The names the console lists: databases of the server, tables and views of the current
// database, columns of a table. Read from the catalogue views on the connection given.
#pragma once

#include <QString>
#include <QStringList>

namespace vantiro::data {
class Connection;
}

namespace vantiro::console {

// Databases in the order the server lists them. A closed connection is opened for the listing and
// closed again. Errors throw DbError.
QStringList nomesDasBases(data::Connection &conexao);

// User tables and views of the current database, by name, each as listTableName() writes it.
QStringList nomesDasTabelas(data::Connection &conexao);

// Columns of a table given as listed, in the table's column order.
QStringList nomesDasColunas(data::Connection &conexao, const QString &tabelaListada);

// The identity column of a table given as listed; empty when it has none or is not found.
QString colunaIdentidade(data::Connection &conexao, const QString &tabelaListada);

// True when `nome` is not a regular identifier (or is a reserved word) and must go in brackets.
bool precisaColchetes(const QString &nome);
// "[nome]" with inner ']' doubled when the name needs it; the name itself otherwise.
QString nomeEntreColchetes(const QString &nome);
// The name as the table list shows it: the schema and "." in front unless the schema is dbo.
QString nomeListado(const QString &esquema, const QString &nome);

// Splits a listed name back into schema ("dbo" when none) and name, brackets removed.
struct NomeDeTabela {
    QString esquema;
    QString nome;
};
NomeDeTabela separarNomeListado(const QString &listado);

// A table as the list shows it ("Tabela", "[Minha Tabela]", "esquema.[Tabela]") or as typed
// ("Minha Tabela"), as a reference: each part in brackets when it needs them, dbo left out.
QString nomeDeTabelaSql(const QString &tabela);

} // namespace vantiro::console
