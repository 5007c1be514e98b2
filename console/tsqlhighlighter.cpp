#include "console/tsqlhighlighter.h"

#include "data/sqltokens.h"

#include <QSet>

#include <algorithm>
#include <initializer_list>

namespace vantiro::console {

namespace {

QSet<QString> conjunto(std::initializer_list<const char *> lista)
{
    QSet<QString> s;
    for (const char *p : lista)
        s.insert(QString::fromLatin1(p));
    return s;
}

// T-SQL's reserved words.
const QSet<QString> &reservadas()
{
    static const QSet<QString> palavras = conjunto({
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
            "WITH", "WITHIN", "WRITETEXT"});
    return palavras;
}

// Words that colour like keywords without being reserved: types, options, common clauses.
const QSet<QString> &outrasPalavrasChave()
{
    static const QSet<QString> palavras = conjunto({
            "BIGINT", "BIT", "CHAR", "DATE", "DATETIME", "DATETIME2", "DECIMAL", "FLOAT", "IMAGE", "INT",
            "MONEY", "NCHAR", "NTEXT", "NUMERIC", "NVARCHAR", "REAL", "SMALLDATETIME", "SMALLINT",
            "SMALLMONEY", "TEXT", "TIME", "TINYINT", "UNIQUEIDENTIFIER", "VARBINARY", "VARCHAR", "BINARY",
            "SYSNAME", "MAX", "OFFSET", "ROWS", "ONLY", "NEXT", "FIRST", "OUTPUT", "INSERTED", "DELETED",
            "NOCOUNT", "DATEFORMAT", "OFFLINE", "ONLINE", "SINGLE_USER", "MULTI_USER", "IMMEDIATE",
            "ATTACH", "FILENAME", "NAME", "LOG", "TRY", "CATCH", "THROW", "PARTITION", "APPLY"});
    return palavras;
}

const QSet<QString> &funcoes()
{
    static const QSet<QString> palavras = conjunto({
            "CAST", "COUNT", "COUNT_BIG", "SUM", "AVG", "MIN", "MAX", "GETDATE", "SYSDATETIME", "DATEADD",
            "DATEDIFF", "DATEPART", "DATENAME", "YEAR", "MONTH", "DAY", "LEN", "DATALENGTH", "LTRIM", "RTRIM",
            "TRIM", "SUBSTRING", "LEFT", "RIGHT", "CHARINDEX", "REPLACE", "REPLICATE", "SPACE", "REVERSE",
            "CONCAT", "UPPER", "LOWER", "ASCII", "UNICODE", "ROUND", "ABS", "SIGN", "CEILING", "FLOOR",
            "POWER", "SQRT", "EXP", "LOG10", "PI", "RAND", "ISNULL", "IIF", "ISNUMERIC", "ISDATE", "NEWID",
            "ROW_NUMBER", "RANK", "DENSE_RANK", "NTILE", "OBJECT_ID", "OBJECT_NAME", "OBJECTPROPERTY",
            "DB_NAME", "DB_ID", "SCOPE_IDENTITY", "IDENT_CURRENT", "SERVERPROPERTY", "TRY_CAST", "FORMAT"});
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
    using data::SqlTokenizer;
    using data::SqlTokenKind;
    const int anterior = std::max(0, previousBlockState());
    SqlTokenizer::State inicial;
    if ((anterior & 3) == DentroDeComentario)
        inicial = {SqlTokenizer::State::InComment, std::max(1, anterior >> 2)};
    else if ((anterior & 3) == DentroDeTexto)
        inicial = {SqlTokenizer::State::InString, 0};
    SqlTokenizer leitor(text, inicial);
    data::SqlToken t;
    while (leitor.next(t)) {
        switch (t.kind) {
        case SqlTokenKind::Comment:
            setFormat(int(t.offset), int(t.length), comentario_);
            break;
        case SqlTokenKind::String:
            setFormat(int(t.offset), int(t.length), texto_);
            break;
        case SqlTokenKind::Number:
            setFormat(int(t.offset), int(t.length), numero_);
            break;
        case SqlTokenKind::Word:
        case SqlTokenKind::BatchSeparator: {
            // temporary tables keep the editor's colour, as do variables and quoted names
            const QString palavra = t.text(text).toString().toUpper();
            if (palavra.startsWith(QLatin1Char('#'))) {
            } else if (funcoes().contains(palavra) && t.end() < text.size()
                       && QStringView(text).mid(t.end()).trimmed().startsWith(QLatin1Char('('))) {
                setFormat(int(t.offset), int(t.length), funcao_);
            } else if (reservadas().contains(palavra) || outrasPalavrasChave().contains(palavra)) {
                setFormat(int(t.offset), int(t.length), palavraChave_);
            }
            break;
        }
        default:
            break;
        }
    }
    const SqlTokenizer::State fim = leitor.state();
    if (fim.mode == SqlTokenizer::State::InComment)
        setCurrentBlockState(DentroDeComentario | (fim.depth << 2));
    else
        setCurrentBlockState(fim.mode == SqlTokenizer::State::InString ? DentroDeTexto : Normal);
}

} // namespace vantiro::console
