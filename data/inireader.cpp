#include "data/inireader.h"

#include "data/systemopen.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringConverter>
#include <QStringDecoder>

#include <stdexcept>

namespace vantiro::data {

namespace {

const QString kSection = QStringLiteral("PARAMETROS");

// The file as written when it is missing: the section, then the five keys in this order.
const char kDefaultFile[] = "[PARAMETROS]\n"
                            "SERVIDOR=localhost,1433\n"
                            "USUARIO=sa\n"
                            "SENHA=\n"
                            "FENZORA_API_URL=\n"
                            "QUENOR_API_URL=\n";

QString &testFolder()
{
    static QString folder;
    return folder;
}

// The file's text. UTF-8 as written by this program and by today's editors (with or without a
// byte order mark); UTF-16 when the file starts with its byte order mark (Notepad's "Unicode");
// a file that is not valid UTF-8 was most likely saved in a Windows code page and is read as
// Latin-1, which keeps ASCII intact. A null QString when the bytes are no text at all (NUL or
// other control characters: a binary file, or UTF-16 saved without its mark).
QString decode(QByteArray bytes)
{
    QString text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        if (bytes.size() % 2 != 0)
            return QString();
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = utf16(bytes.mid(2));
        if (utf16.hasError())
            return QString();
    } else {
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        QStringDecoder utf8(QStringConverter::Utf8);
        text = utf8(bytes);
        if (utf8.hasError())
            text = QString::fromLatin1(bytes);
    }
    for (const QChar c : std::as_const(text))
        if (c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QLatin1Char('\t')
            && c != QLatin1Char('\f'))
            return QString();
    if (text.isNull())
        text = QLatin1String(""); // an empty file is text without sections
    return text;
}

// True when the INI text holds a section named `section` (without regard to case).
bool hasSection(const QString &text, const QString &section)
{
    const auto lines = QStringView(text).split(QLatin1Char('\n'));
    for (QStringView line : lines) {
        line = line.trimmed();
        if (!line.startsWith(QLatin1Char('[')))
            continue;
        const qsizetype close = line.indexOf(QLatin1Char(']'));
        if (close > 0 && line.mid(1, close - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The value of `key` in `section` of an INI text: names compared without regard to case, the
// first matching key wins, blanks around names and values are dropped, lines starting with ';'
// or '#' are comments. A null QString when the key is absent.
QString lookUp(const QString &text, const QString &section, const QString &key)
{
    const QString wantedSection = section.trimmed();
    const QString wantedKey = key.trimmed();
    bool inSection = false;
    const auto lines = QStringView(text).split(QLatin1Char('\n'));
    for (QStringView line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            const QStringView name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            inSection = name.compare(wantedSection, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (line.left(eq).trimmed().compare(wantedKey, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed().toString();
    }
    return QString();
}

} // namespace

TIniReaderSingleton &TIniReaderSingleton::GetInstance()
{
    static TIniReaderSingleton reader;
    reader.setUp();
    return reader;
}

void TIniReaderSingleton::setFolderForTesting(const QString &folder)
{
    testFolder() = folder;
}

void TIniReaderSingleton::setUp()
{
    _fileName = QStringLiteral("Fenzora.Config.ini");
    const QString folder = testFolder().isEmpty() ? QCoreApplication::applicationDirPath() : testFolder();
    _filePath = QDir(folder).filePath(_fileName);
    if (!QFile::exists(_filePath)) {
        _createConfigFile(_filePath);
        return;
    }
    // A file that is there but cannot be used stops the connection here, before any database is
    // created or opened on defaults beside the shop's own data.
    QFile file(_filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("O arquivo de configuração \"%1\" não pôde ser aberto para leitura (%2). "
                                                "Corrija as permissões do arquivo.")
                                     .arg(_filePath, file.errorString())
                                     .toStdString());
    const QString text = decode(file.readAll());
    if (text.isNull())
        throw std::runtime_error(QStringLiteral("O arquivo de configuração \"%1\" não pode ser lido como texto. "
                                                "Salve-o como texto (UTF-8) com a seção [PARAMETROS].")
                                     .arg(_filePath)
                                     .toStdString());
    if (!hasSection(text, kSection))
        throw std::runtime_error(QStringLiteral("O arquivo de configuração \"%1\" não tem a seção [PARAMETROS]. "
                                                "Corrija o arquivo, ou apague-o para que seja escrito de novo com os "
                                                "valores padrão.")
                                     .arg(_filePath)
                                     .toStdString());
}

void TIniReaderSingleton::_createConfigFile(const QString &fileName)
{
    // The file will hold a password: it is created readable and writable by its owner only,
    // so it is never visible to others, not even for a moment.
    QFile file(fileName);
    const qint64 size = qint64(sizeof kDefaultFile - 1);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw std::runtime_error(QStringLiteral("Unable to write to %1").arg(fileName).toStdString());
    if (file.write(kDefaultFile, size) != size || !file.flush()) {
        file.remove(); // a half-written file would be taken for the installer's own next time
        throw std::runtime_error(QStringLiteral("Unable to write to %1").arg(fileName).toStdString());
    }
    file.close();
    openWithSystem(fileName, true);
}

QString TIniReaderSingleton::ReadValue(const QString &section, const QString &key) const
{
    QFile file(_filePath);
    if (_filePath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();
    const QString text = decode(file.readAll());
    return text.isNull() ? QString() : lookUp(text, section, key);
}

QString TIniReaderSingleton::provider() const
{
    const QString value = ReadValue(kSection, QStringLiteral("PROVEDOR"));
    return value.isEmpty() ? QStringLiteral("Embutido") : value;
}

QString TIniReaderSingleton::baseFolder() const
{
    QString folder = ReadValue(kSection, QStringLiteral("PASTA_BASE"));
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/Quenor/");
    else if (folder == QLatin1String("~") || folder.startsWith(QLatin1String("~/")))
        folder = QDir::homePath() + folder.mid(1);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString TIniReaderSingleton::formatterUrl() const
{
    return ReadValue(kSection, QStringLiteral("URL_FORMATADOR_SQL"));
}

QString TIniReaderSingleton::attachFolder() const
{
    const QString folder = ReadValue(kSection, QStringLiteral("PASTA_ANEXAR_BASE"));
    return folder.isEmpty() ? baseFolder() : folder;
}

QString TIniReaderSingleton::encryption() const
{
    return ReadValue(kSection, QStringLiteral("CRIPTOGRAFIA"));
}

} // namespace vantiro::data
