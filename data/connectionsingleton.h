// The one connection of the application: provider, server and login from the configuration file.
#pragma once

#include "data/connection.h"

namespace vantiro::data {

class TConnectionSingleton : public Connection {
    Q_OBJECT
public:
    // Reads PROVEDOR, SERVIDOR, USUARIO and SENHA (TIniReaderSingleton::GetInstance first, whose
    // errors are not caught here) and (re)connects the shared object, which is returned; its
    // identity never changes. A failure to connect shows one plain message
    // "Erro ao conectar-se no banco de dados: " + the driver's text and leaves it disconnected.
    // For the embedded provider the server is the instance folder PASTA_BASE; for SQL Server the
    // optional key CRIPTOGRAFIA sets the encryption on the wire.
    static TConnectionSingleton *GetInstance();

private:
    TConnectionSingleton() = default;
    void Create(const QString &provider, const QString &server, const QString &userName, const QString &password,
                const QString &encryption);
};

// Empty until the first connect sequence has run; then always the shared connection.
extern TConnectionSingleton *Conexao;

} // namespace vantiro::data
