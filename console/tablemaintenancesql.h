// The statement texts of table maintenance, built from the names the technician chose or typed.
// The console sends them to the server as they are: running the technician's SQL is its job.
#pragma once

#include <QString>

namespace vantiro::console {

// "<database>..<table>"
QString referenciaTabela(const QString &base, const QString &tabela);

// "EXEC sp_rename '<old>','<new>';"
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

// "ALTER TABLE <t> ADD <c> <type> NULL|NOT NULL <default clause>"; a default of a varchar type goes
// in quotes, any other as typed.
QString novaColunaSql(const QString &tabela, const QString &coluna, const QString &tipo, bool permitirNulos,
                      const QString &valorPadrao);

// "ALTER TABLE <t> DROP CONSTRAINT <name>" and "ALTER TABLE <t> DROP COLUMN <c> "
QString apagarConstraintSql(const QString &tabela, const QString &constraint);
QString apagarColunaSql(const QString &tabela, const QString &coluna);

// Base tables, and tables with views, of the current database, as schema and name.
QString tabelasBaseSql();
QString tabelasEViewsSql();

} // namespace vantiro::console
