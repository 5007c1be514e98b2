// What is particular to reaching SQL Server through FreeTDS's ODBC driver: the server notations
// of the configuration turned into a connection string, and the driver's prefixes taken off its
// messages. Plain functions; the ODBC layer itself (OdbcSession) knows nothing of them.
#pragma once

#include "data/provider.h"

#include <QString>

namespace vantiro::data::sqlserver {

// Where the SERVIDOR setting points. Notations: "host", "host,port", "host\instance" and
// "host\instance,port" (the port wins, as with SQL Server's own clients); "." and "(local)"
// stand for this machine.
struct ServerAddress {
    QString host;
    int port = 0;     // 0: not given
    QString instance; // empty: the default instance
};

// Throws DbError for a port that is not a number from 1 to 65535 or a notation with no host.
ServerAddress parseServer(const QString &notation);

// The Encryption value FreeTDS takes for the CRIPTOGRAFIA setting: "require" (the default, for an
// empty setting: a server that refuses encryption is refused, so the login is never sent in the
// clear), "request" (encrypted only when the server offers it, for old servers) or "off", any
// letter case.
// Throws DbError for any other value.
QString encryptionValue(const QString &setting);

// A value as it may stand in a connection string: as it is, or in braces when it holds ';',
// starts with '{' or has blanks at its ends. Throws DbError for such a value that also holds
// '}', which FreeTDS versions do not read alike.
QString connectionValue(const QString &value);

// "Driver=FreeTDS;Server=...;Port=...;UID=...;PWD=...;Database=...;Encryption=...;TextSize=...;
// APP=Vantiro".
// It holds the password: build it only to hand it to the driver, never to show or log.
QString connectionString(const ConnectionSettings &settings, const QString &driver = QStringLiteral("FreeTDS"));

// The message as the server worded it: "[FreeTDS][SQL Server]Invalid object name 'x'." gives
// "Invalid object name 'x'.". Leading bracketed component names are removed, nothing else.
QString cleanMessage(const QString &text);

} // namespace vantiro::data::sqlserver
