// The statement texts of table maintenance, built from the names the technician chose or typed.
// Every name goes in as a quoted identifier ([...], inner ']' doubled) and every text value as a
// literal (inner quotes doubled), so a name with quotes or spaces works and no typed text can add
// a statement of its own.
#pragma once

#include <QString>

namespace vantiro::console {

// "<database>..<table>", both quoted as needed ("[D'AVILA]..[Minha Tabela]").
QString referenciaTabela(const QString &base, const QString &tabela);

// "EXEC sp_rename '<old>','<new>';", both as text literals.
QString renomearTabelaSql(const QString &antigo, const QString &novo);

// The batch that copies every row of the source into the destination, the key Ordem renumbered
// by the destination's identity.
QString copiarRegistrosSql(const QString &bancoOrigem, const QString &tabelaOrigem, const QString &bancoDestino,
                           const QString &tabelaDestino);

// "Delete From <database>..<table>": written into the editor, never run here.
QString comandoDeleteTexto(const QString &base, const QString &tabela);

// "Drop Table <database>..<table>"
QString apagarTabelaSql(const QString &base, const QString &tabela);

// The refusal to drop a table that holds rows.
QString registrosExistentesMensagem(qint64 total);

// True for a column type such as "int", "varchar(40)", "decimal(10, 2)", "nvarchar(max)".
bool tipoDeColunaValido(const QString &tipo);

// The default of a new column: a literal for varchar types; for others a number or a function
// without arguments as typed, anything else as a literal.
QString valorPadraoSql(const QString &tipo, const QString &valorPadrao);

// "ALTER TABLE <t> ADD <c> <type> NULL|NOT NULL <default clause>". A type that is not a column
// type throws std::invalid_argument.
QString novaColunaSql(const QString &tabela, const QString &coluna, const QString &tipo, bool permitirNulos,
                      const QString &valorPadrao);

// "ALTER TABLE <t> DROP CONSTRAINT <name>" and "ALTER TABLE <t> DROP COLUMN <c> "
QString apagarConstraintSql(const QString &tabela, const QString &constraint);
QString apagarColunaSql(const QString &tabela, const QString &coluna);

// Base tables, and tables with views, of the current database, as schema and name.
QString tabelasBaseSql();
QString tabelasEViewsSql();

} // namespace vantiro::console
