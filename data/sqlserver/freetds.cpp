#include "data/sqlserver/freetds.h"

#include "data/dberror.h"

namespace vantiro::data::sqlserver {

ServerAddress parseServer(const QString &notation)
{
    ServerAddress address;
    QString rest = notation.trimmed();
    const qsizetype comma = rest.lastIndexOf(QLatin1Char(','));
    if (comma >= 0) {
        const QString portText = rest.mid(comma + 1).trimmed();
        bool ok = false;
        const int port = portText.toInt(&ok);
        if (!ok || port < 1 || port > 65535 || portText.startsWith(QLatin1Char('+')))
            throw DbError(QStringLiteral("Porta inválida no servidor \"%1\".").arg(notation));
        address.port = port;
        rest = rest.left(comma).trimmed();
    }
    const qsizetype slash = rest.indexOf(QLatin1Char('\\'));
    if (slash >= 0) {
        address.instance = rest.mid(slash + 1).trimmed();
        rest = rest.left(slash).trimmed();
    }
    if (rest.isEmpty() && (address.port != 0 || !address.instance.isEmpty()))
        throw DbError(QStringLiteral("Servidor sem nome de máquina: \"%1\".").arg(notation));
    if (rest == QLatin1String(".") || rest.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
        rest = QStringLiteral("localhost");
    address.host = rest;
    return address;
}

QString encryptionValue(const QString &setting)
{
    const QString value = setting.trimmed().toLower();
    if (value.isEmpty())
        return QStringLiteral("require"); // a login never travels in the clear by default
    if (value == QLatin1String("request") || value == QLatin1String("require") || value == QLatin1String("off"))
        return value;
    throw DbError(QStringLiteral("Valor de CRIPTOGRAFIA desconhecido: \"%1\" (use request, require ou off).")
                      .arg(setting.trimmed()));
}

QString connectionValue(const QString &value)
{
    // A plain value runs to the next ';' and is taken as it is, braces included. Braces are
    // needed only around a ';', a leading '{' or blanks at the ends; inside them FreeTDS
    // versions read '}' differently (1.3 as it is, later ones doubled), so a value needing
    // braces must hold none.
    const bool needsBraces = value.contains(QLatin1Char(';')) || value.startsWith(QLatin1Char('{'))
                          || value.trimmed() != value;
    if (!needsBraces)
        return value;
    if (value.contains(QLatin1Char('}')))
        throw DbError(QStringLiteral("O driver ODBC não aceita \"}\" num valor de conexão com \";\", \"{\" no início "
                                     "ou brancos nas pontas."));
    return QLatin1Char('{') + value + QLatin1Char('}');
}

QString connectionString(const ConnectionSettings &settings, const QString &driver)
{
    const ServerAddress address = parseServer(settings.server);
    QStringList parts;
    parts << QStringLiteral("Driver=") + connectionValue(driver);
    if (address.port != 0) {
        parts << QStringLiteral("Server=") + connectionValue(address.host);
        parts << QStringLiteral("Port=%1").arg(address.port);
    } else if (!address.instance.isEmpty()) {
        parts << QStringLiteral("Server=") + connectionValue(address.host + QLatin1Char('\\') + address.instance);
    } else {
        parts << QStringLiteral("Server=") + connectionValue(address.host);
    }
    parts << QStringLiteral("UID=") + connectionValue(settings.userName);
    parts << QStringLiteral("PWD=") + connectionValue(settings.password);
    if (!settings.database.isEmpty())
        parts << QStringLiteral("Database=") + connectionValue(settings.database);
    parts << QStringLiteral("Encryption=") + encryptionValue(settings.encryption);
    // long values (varchar(max), images of report layouts) arrive whole, as with SQL Server's
    // own drivers, instead of cut at FreeTDS's default text size
    parts << QStringLiteral("TextSize=2147483647");
    parts << QStringLiteral("APP=Vantiro");
    return parts.join(QLatin1Char(';'));
}

QString cleanMessage(const QString &text)
{
    QString s = text.trimmed();
    while (s.startsWith(QLatin1Char('['))) {
        const qsizetype close = s.indexOf(QLatin1Char(']'));
        if (close < 0)
            break;
        s = s.mid(close + 1);
    }
    return s.trimmed();
}

} // namespace vantiro::data::sqlserver
