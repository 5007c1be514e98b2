// Statement texts of the console's database administration (attach, detach, drop, off line), as
// plain functions of the names they are built from.
#pragma once

#include <QString>

namespace vantiro::console {

// A chosen data file split the way the attach uses it: the folder with its trailing separator and
// the file name up to its first '.'.
struct ArquivoBase {
    QString caminho; // "/dados/" for "/dados/Loja.2019.MDF"
    QString nome;    // "Loja"
};
ArquivoBase partesDoArquivo(const QString &arquivo);

// CREATE DATABASE <nome> ... FOR ATTACH over <caminho><nome>.mdf and <caminho><nome>_Log.ldf.
QString sqlAnexarBase(const ArquivoBase &base);
// Single user, then sp_detach_db.
QString sqlDesanexarBase(const QString &base);
QString sqlApagarBase(const QString &base);
// The line appended to the active command editor by "Colocar Off-Line".
QString sqlColocarOffLine(const QString &base);

// True when the batch holds a RESTORE DATABASE, after which the database list is read again.
bool restauraBase(const QString &sql);

} // namespace vantiro::console
