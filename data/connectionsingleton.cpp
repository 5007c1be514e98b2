#include "data/connectionsingleton.h"

#include "data/inireader.h"
#include "data/notifier.h"
#include "data/providerregistry.h"

#include <exception>

namespace vantiro::data {

TConnectionSingleton *Conexao = nullptr;

namespace {

const QString kSection = QStringLiteral("PARAMETROS");

bool isEmbedded(const QString &provider)
{
    return provider.trimmed().compare(ProviderRegistry::defaultProviderName(), Qt::CaseInsensitive) == 0;
}

} // namespace

TConnectionSingleton *TConnectionSingleton::GetInstance()
{
    // One object for the whole run: windows and queries keep pointers to it across reconnections.
    static TConnectionSingleton shared;

    // Configuration errors (a file that cannot be written) are the caller's to report.
    const TIniReaderSingleton &ini = TIniReaderSingleton::GetInstance();
    const QString provider = ini.provider();
    QString server = ini.ReadValue(kSection, QStringLiteral("SERVIDOR"));
    const QString userName = ini.ReadValue(kSection, QStringLiteral("USUARIO"));
    const QString password = ini.ReadValue(kSection, QStringLiteral("SENHA"));
    if (isEmbedded(provider))
        server = ini.baseFolder(); // the embedded instance lives in the base folder
    shared.Create(provider, server, userName, password, ini.encryption());
    return &shared;
}

void TConnectionSingleton::Create(const QString &provider, const QString &server, const QString &userName,
                                  const QString &password, const QString &encryption)
{
    // A fresh start: whatever an earlier call left open is closed, and the database falls back to
    // the login's default until the caller selects one.
    if (isConnected())
        setConnected(false);
    setDatabase(QString());
    try {
        setProviderName(provider);
        setConnected(false);
        setServer(server);
        setUserName(userName);
        setPassword(password);
        setEncryption(encryption);
        setConnected(true);
    } catch (const std::exception &e) {
        notifier().plain(QStringLiteral("Erro ao conectar-se no banco de dados: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace vantiro::data
