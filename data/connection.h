// A database connection as the application configures it: provider, server, login and database.
// Queries and transactions run on the session it opens. The password is kept for opening only:
// it never goes into connectionString(), error messages or logs.
#pragma once

#include "data/provider.h"

#include <QObject>
#include <QString>

#include <memory>

namespace vantiro::data {

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    QString providerName() const { return providerName_; } // "Embutido" unless set
    void setProviderName(const QString &name);
    QString server() const { return settings_.server; }
    void setServer(const QString &server) { settings_.server = server; }
    QString userName() const { return settings_.userName; }
    void setUserName(const QString &userName) { settings_.userName = userName; }
    QString password() const { return settings_.password; }
    void setPassword(const QString &password) { settings_.password = password; }
    QString database() const { return settings_.database; }
    void setDatabase(const QString &database) { settings_.database = database; }
    // Encryption on the wire for SQL Server: "require" (also when empty), "request" or "off".
    QString encryption() const { return settings_.encryption; }
    void setEncryption(const QString &encryption) { settings_.encryption = encryption; }

    bool isConnected() const { return session_ != nullptr; }
    // Opens (true) or closes (false) the session. Opening throws DbError with the server's
    // message when the provider cannot connect; the connection then stays closed.
    void setConnected(bool connected);
    void open() { setConnected(true); }
    void close() { setConnected(false); }

    // "Provider=...;Server=...;User ID=...;Database=..." - never the password.
    QString connectionString() const;

    // Takes provider, server, user name, password and database from `other`; does not connect.
    void copySettingsFrom(const Connection &other);

    // Makes this connection use the session `other` has open: both then run on one server
    // session, sharing its #temp tables, SET options and transaction. The settings are copied
    // from `other`. Throws DbError when `other` is not connected.
    void assignConnect(Connection &other);

    // Switches the session to another database (USE) and remembers it as the database setting.
    // When not connected only the setting changes.
    void selectDatabase(const QString &name);

    // The database the session is in now (it follows USE statements run in batches);
    // the database setting when not connected.
    QString currentDatabase() const;

    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;

    // The open session; throws DbError when not connected.
    std::shared_ptr<ProviderSession> session() const;

signals:
    void connected();
    void disconnected();

private:
    void attach(std::shared_ptr<ProviderSession> session);

    QString providerName_;
    ConnectionSettings settings_;
    std::shared_ptr<ProviderSession> session_;
};

} // namespace vantiro::data
