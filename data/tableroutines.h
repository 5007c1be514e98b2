// Table routines shared by the main window and the database console: create a table with the
// standard key column, and count the rows of a table.
#pragma once

#include <QString>

namespace vantiro::data {

class Connection;

// The part of a reference after its first ".." (the whole reference when it has none).
QString nomeSimplesDaTabela(const QString &Tabela);

// " SELECT * FROM SYSOBJECTS  WHERE XTYPE = 'U'  AND NAME = " and the bare name as a literal.
QString existeTabelaSql(const QString &nomeSimples);
// "Create Table <reference>(Ordem int identity(1,1) Not Null  CONSTRAINT PK_<bare> PRIMARY KEY (Ordem) ); "
QString criaTabelaSql(const QString &Tabela);
// "Select Count(*) Total From <reference> Where 1=1 " followed by the extra condition as given.
QString totalRegistrosSql(const QString &Tabela, const QString &Condicao = QString());

// Creates the table `Tabela` (a reference such as "Base1..Teste") on `Con` unless a user table of
// that bare name exists in the connection's current database. A failing look-up counts as "not
// there"; a failing creation throws DbError.
void Cria_Tabela(Connection &Con, const QString &Tabela);

// Row count of `Tabela` on the shared connection Conexao; errors throw DbError.
qint64 Total_Registros(const QString &Tabela, const QString &Condicao = QString());

} // namespace vantiro::data
