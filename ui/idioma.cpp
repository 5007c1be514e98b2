#include "ui/idioma.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vantiro::ui {

QStringList pastasDeTraducao()
{
    return {QLibraryInfo::path(QLibraryInfo::TranslationsPath), QStringLiteral("/usr/share/qt6/translations")};
}

QStringList pastasDaFonteTahoma()
{
    return {QStringLiteral("/usr/share/wine/fonts"), QStringLiteral("/usr/share/fonts/truetype/wine")};
}

Idioma usarPortugues(QCoreApplication &app)
{
    Idioma idioma;
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(brasil);

    for (const QString &pasta : pastasDeTraducao()) {
        auto *traducao = new QTranslator(&app);
        if (traducao->load(brasil, QStringLiteral("qtbase"), QStringLiteral("_"), pasta)) {
            QCoreApplication::installTranslator(traducao);
            idioma.traducaoCarregada = true;
            break;
        }
        delete traducao;
    }

    idioma.tahomaRegistrada = registrarFonteTahoma();
    return idioma;
}

bool registrarFonteTahoma()
{
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive))
        return true;
    bool registrada = false;
    for (const QString &pasta : pastasDaFonteTahoma()) {
        const QDir dir(pasta);
        for (const QString &arquivo : {QStringLiteral("tahoma.ttf"), QStringLiteral("tahomabd.ttf")})
            if (dir.exists(arquivo)) {
                const int id = QFontDatabase::addApplicationFont(dir.filePath(arquivo));
                registrada = registrada || QFontDatabase::applicationFontFamilies(id).contains(QStringLiteral("Tahoma"));
            }
        if (registrada)
            break;
    }
    return registrada;
}

} // namespace vantiro::ui
