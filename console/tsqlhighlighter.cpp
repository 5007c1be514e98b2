#include "console/tsqlhighlighter.h"

#include <QSet>

#include <algorithm>

namespace vantiro::console {

namespace {

// T-SQL's reserved words.
const QSet<QString> &reservadas()
{
    static const QSet<QString> palavras = [] {
        const char *lista[] = {
            "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUTHORIZATION", "BACKUP", "BEGIN", "BETWEEN",
            "BREAK", "BROWSE", "BULK", "BY", "CASCADE", "CASE", "CHECK", "CHECKPOINT", "CLOSE", "CLUSTERED",
            "COALESCE", "COLLATE", "COLUMN", "COMMIT", "COMPUTE", "CONSTRAINT", "CONTAINS", "CONTAINSTABLE",
            "CONTINUE", "CONVERT", "CREATE", "CROSS", "CURRENT", "CURRENT_DATE", "CURRENT_TIME",
            "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATABASE", "DBCC", "DEALLOCATE", "DECLARE",
            "DEFAULT", "DELETE", "DENY", "DESC", "DISK", "DISTINCT", "DISTRIBUTED", "DOUBLE", "DROP", "DUMP",
            "ELSE", "END", "ERRLVL", "ESCAPE", "EXCEPT", "EXEC", "EXECUTE", "EXISTS", "EXIT", "EXTERNAL",
            "FETCH", "FILE", "FILLFACTOR", "FOR", "FOREIGN", "FREETEXT", "FREETEXTTABLE", "FROM", "FULL",
            "FUNCTION", "GOTO", "GRANT", "GROUP", "HAVING", "HOLDLOCK", "IDENTITY", "IDENTITY_INSERT",
            "IDENTITYCOL", "IF", "IN", "INDEX", "INNER", "INSERT", "INTERSECT", "INTO", "IS", "JOIN", "KEY",
            "KILL", "LEFT", "LIKE", "LINENO", "LOAD", "MERGE", "NATIONAL", "NOCHECK", "NONCLUSTERED", "NOT",
            "NULL", "NULLIF", "OF", "OFF", "OFFSETS", "ON", "OPEN", "OPENDATASOURCE", "OPENQUERY",
            "OPENROWSET", "OPENXML", "OPTION", "OR", "ORDER", "OUTER", "OVER", "PERCENT", "PIVOT", "PLAN",
            "PRECISION", "PRIMARY", "PRINT", "PROC", "PROCEDURE", "PUBLIC", "RAISERROR", "READ", "READTEXT",
            "RECONFIGURE", "REFERENCES", "REPLICATION", "RESTORE", "RESTRICT", "RETURN", "REVERT", "REVOKE",
            "RIGHT", "ROLLBACK", "ROWCOUNT", "ROWGUIDCOL", "RULE", "SAVE", "SCHEMA", "SECURITYAUDIT",
            "SELECT", "SEMANTICKEYPHRASETABLE", "SEMANTICSIMILARITYDETAILSTABLE",
            "SEMANTICSIMILARITYTABLE", "SESSION_USER", "SET", "SETUSER", "SHUTDOWN", "SOME", "STATISTICS",
            "SYSTEM_USER", "TABLE", "TABLESAMPLE", "TEXTSIZE", "THEN", "TO", "TOP", "TRAN", "TRANSACTION",
            "TRIGGER", "TRUNCATE", "TRY_CONVERT", "TSEQUAL", "UNION", "UNIQUE", "UNPIVOT", "UPDATE",
            "UPDATETEXT", "USE", "USER", "VALUES", "VARYING", "VIEW", "WAITFOR", "WHEN", "WHERE", "WHILE",
            "WITH", "WITHIN", "WRITETEXT"};
        QSet<QString> s;
        for (const char *p : lista)
            s.insert(QString::fromLatin1(p));
        return s;
    }();
    return palavras;
}

// Words that colour like keywords without being reserved: types, options, common clauses.
const QSet<QString> &outrasPalavrasChave()
{
    static const QSet<QString> palavras = [] {
        const char *lista[] = {
            "BIGINT", "BIT", "CHAR", "DATE", "DATETIME", "DATETIME2", "DECIMAL", "FLOAT", "IMAGE", "INT",
            "MONEY", "NCHAR", "NTEXT", "NUMERIC", "NVARCHAR", "REAL", "SMALLDATETIME", "SMALLINT",
            "SMALLMONEY", "TEXT", "TIME", "TINYINT", "UNIQUEIDENTIFIER", "VARBINARY", "VARCHAR", "BINARY",
            "SYSNAME", "MAX", "OFFSET", "ROWS", "ONLY", "NEXT", "FIRST", "OUTPUT", "INSERTED", "DELETED",
            "NOCOUNT", "DATEFORMAT", "OFFLINE", "ONLINE", "SINGLE_USER", "MULTI_USER", "IMMEDIATE",
            "ATTACH", "FILENAME", "NAME", "LOG", "TRY", "CATCH", "THROW", "PARTITION", "APPLY"};
        QSet<QString> s;
        for (const char *p : lista)
            s.insert(QString::fromLatin1(p));
        return s;
    }();
    return palavras;
}

const QSet<QString> &funcoes()
{
    static const QSet<QString> palavras = [] {
        const char *lista[] = {
            "CAST", "COUNT", "COUNT_BIG", "SUM", "AVG", "MIN", "MAX", "GETDATE", "SYSDATETIME", "DATEADD",
            "DATEDIFF", "DATEPART", "DATENAME", "YEAR", "MONTH", "DAY", "LEN", "DATALENGTH", "LTRIM", "RTRIM",
            "TRIM", "SUBSTRING", "LEFT", "RIGHT", "CHARINDEX", "REPLACE", "REPLICATE", "SPACE", "REVERSE",
            "CONCAT", "UPPER", "LOWER", "ASCII", "UNICODE", "ROUND", "ABS", "SIGN", "CEILING", "FLOOR",
            "POWER", "SQRT", "EXP", "LOG10", "PI", "RAND", "ISNULL", "IIF", "ISNUMERIC", "ISDATE", "NEWID",
            "ROW_NUMBER", "RANK", "DENSE_RANK", "NTILE", "OBJECT_ID", "OBJECT_NAME", "OBJECTPROPERTY",
            "DB_NAME", "DB_ID", "SCOPE_IDENTITY", "IDENT_CURRENT", "SERVERPROPERTY", "TRY_CAST", "FORMAT"};
        QSet<QString> s;
        for (const char *p : lista)
            s.insert(QString::fromLatin1(p));
        return s;
    }();
    return palavras;
}

enum Estado { Normal = 0, DentroDeComentario = 1, DentroDeTexto = 2 };

} // namespace

bool palavraReservada(const QString &palavra)
{
    return reservadas().contains(palavra.toUpper());
}

TSqlHighlighter::TSqlHighlighter(QTextDocument *documento) : QSyntaxHighlighter(documento)
{
    palavraChave_.setForeground(QColor(0, 0, 200));
    palavraChave_.setFontWeight(QFont::Bold);
    funcao_.setForeground(QColor(200, 0, 200));
    texto_.setForeground(QColor(200, 0, 0));
    comentario_.setForeground(QColor(0, 128, 0));
    comentario_.setFontItalic(true);
    numero_.setForeground(QColor(0, 128, 128));
}

void TSqlHighlighter::highlightBlock(const QString &text)
{
    // A block comment or a string may go on over several lines: the block state carries it.
    const int anterior = std::max(0, previousBlockState());
    int estado = anterior & 3;
    int profundidade = estado == DentroDeComentario ? std::max(1, anterior >> 2) : 0;
    const int n = int(text.size());
    int i = 0;
    int inicio = 0;
    auto palavraEm = [&](int de) {
        int fim = de;
        while (fim < n && (text.at(fim).isLetterOrNumber() || text.at(fim) == QLatin1Char('_') ||
                           text.at(fim) == QLatin1Char('@') || text.at(fim) == QLatin1Char('#') ||
                           text.at(fim) == QLatin1Char('$')))
            ++fim;
        return fim;
    };
    while (i < n) {
        if (estado == DentroDeComentario) {
            if (text.mid(i, 2) == QLatin1String("/*")) {
                ++profundidade;
                i += 2;
            } else if (text.mid(i, 2) == QLatin1String("*/")) {
                i += 2;
                if (--profundidade == 0) {
                    setFormat(inicio, i - inicio, comentario_);
                    estado = Normal;
                }
            } else {
                ++i;
            }
            continue;
        }
        if (estado == DentroDeTexto) {
            if (text.at(i) == QLatin1Char('\'')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('\'')) {
                    i += 2;
                    continue;
                }
                ++i;
                setFormat(inicio, i - inicio, texto_);
                estado = Normal;
            } else {
                ++i;
            }
            continue;
        }
        const QChar c = text.at(i);
        if (text.mid(i, 2) == QLatin1String("--")) {
            setFormat(i, n - i, comentario_);
            i = n;
        } else if (text.mid(i, 2) == QLatin1String("/*")) {
            estado = DentroDeComentario;
            profundidade = 1;
            inicio = i;
            i += 2;
        } else if (c == QLatin1Char('\'') ||
                   ((c == QLatin1Char('N') || c == QLatin1Char('n')) && i + 1 < n && text.at(i + 1) == QLatin1Char('\'') &&
                    (i == 0 || !text.at(i - 1).isLetterOrNumber()))) {
            estado = DentroDeTexto;
            inicio = i;
            i += c == QLatin1Char('\'') ? 1 : 2;
        } else if (c == QLatin1Char('[')) {
            const int fim = int(text.indexOf(QLatin1Char(']'), i));
            i = fim < 0 ? n : fim + 1; // a quoted name is never a keyword
        } else if (c.isDigit() && (i == 0 || !(text.at(i - 1).isLetterOrNumber() || text.at(i - 1) == QLatin1Char('_')))) {
            int fim = i;
            while (fim < n && (text.at(fim).isLetterOrNumber() || text.at(fim) == QLatin1Char('.')))
                ++fim;
            setFormat(i, fim - i, numero_);
            i = fim;
        } else if (c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#')) {
            const int fim = palavraEm(i);
            const QString palavra = text.mid(i, fim - i).toUpper();
            if (palavra.startsWith(QLatin1Char('@')) || palavra.startsWith(QLatin1Char('#'))) {
                // variables and temporary tables keep the editor's colour
            } else if (funcoes().contains(palavra) && fim < n && text.mid(fim).trimmed().startsWith(QLatin1Char('('))) {
                setFormat(i, fim - i, funcao_);
            } else if (reservadas().contains(palavra) || outrasPalavrasChave().contains(palavra)) {
                setFormat(i, fim - i, palavraChave_);
            }
            i = fim;
        } else {
            ++i;
        }
    }
    if (estado == DentroDeComentario)
        setFormat(inicio, n - inicio, comentario_);
    else if (estado == DentroDeTexto)
        setFormat(inicio, n - inicio, texto_);
    setCurrentBlockState(estado == DentroDeComentario ? (DentroDeComentario | (profundidade << 2)) : estado);
}

} // namespace vantiro::console
