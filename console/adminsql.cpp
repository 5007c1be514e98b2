#include "console/adminsql.h"

#include "console/consolecatalog.h"
#include "engine/lexer.h"
#include "engine/sqlerror.h"

#include "data/sqltext.h"

#include <algorithm>

namespace vantiro::console {

ArquivoBase partesDoArquivo(const QString &arquivo)
{
    // Both separators: a path typed or chosen on either kind of system.
    const int barra = int(std::max(arquivo.lastIndexOf(QLatin1Char('/')), arquivo.lastIndexOf(QLatin1Char('\\'))));
    ArquivoBase b;
    b.caminho = arquivo.left(barra + 1);
    const QString nomeArquivo = arquivo.mid(barra + 1);
    const int ponto = int(nomeArquivo.indexOf(QLatin1Char('.')));
    b.nome = ponto < 0 ? nomeArquivo : nomeArquivo.left(ponto);
    return b;
}

QString sqlAnexarBase(const ArquivoBase &base)
{
    // The file names are text values: written as literals, inner quotes doubled.
    return QStringLiteral("  USE master ;   CREATE DATABASE ") + nomeEntreColchetes(base.nome) + QStringLiteral("  ON (FILENAME = ") +
           data::quotedLiteral(base.caminho + base.nome + QStringLiteral(".mdf")) + QStringLiteral("), ") +
           QStringLiteral("  (FILENAME = ") + data::quotedLiteral(base.caminho + base.nome + QStringLiteral("_Log.ldf")) +
           QStringLiteral(") ") + QStringLiteral("  FOR ATTACH; ");
}

QString sqlDesanexarBase(const QString &base)
{
    return QStringLiteral(" USE master ;  ALTER DATABASE ") + nomeEntreColchetes(base) +
           QStringLiteral(" SET SINGLE_USER WITH ROLLBACK IMMEDIATE ") +
           QStringLiteral(" EXEC sp_detach_db @dbname = N") + data::quotedLiteral(base);
}

QString sqlApagarBase(const QString &base)
{
    return QStringLiteral("  USE master ;   DROP DATABASE ") + nomeEntreColchetes(base);
}

QString sqlColocarOffLine(const QString &base)
{
    return QStringLiteral("ALTER DATABASE ") + nomeEntreColchetes(base) + QStringLiteral(" SET OFFLINE;");
}

bool restauraBase(const QString &sql)
{
    std::vector<engine::Token> tokens;
    try {
        tokens = engine::tokenize(sql.toStdString());
    } catch (const engine::SqlError &) {
        return false; // the batch failed to run anyway
    }
    const auto palavra = [&](size_t i, const char *w) {
        return i < tokens.size() && tokens[i].kind == engine::TokenKind::Identifier &&
               QString::fromStdString(tokens[i].text).compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    };
    for (size_t i = 0; i + 1 < tokens.size(); ++i)
        if (palavra(i, "RESTORE") && palavra(i + 1, "DATABASE"))
            return true;
    return false;
}

} // namespace vantiro::console
