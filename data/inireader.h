// The configuration file "Fenzora.Config.ini" beside the executable, section "PARAMETROS".
#pragma once

#include <QString>

namespace vantiro::data {

class TIniReaderSingleton {
public:
    // The shared reader. Every call repeats the set-up: when the file is missing it is written
    // with the six default lines (readable by its owner only) and opened in the text editor
    // through openWithSystem, without waiting. A file that cannot be written throws
    // std::runtime_error("Unable to write to <path>").
    static TIniReaderSingleton &GetInstance();

    // The value of `key` in `section`, names matched without regard to case; "" when absent.
    QString ReadValue(const QString &section, const QString &key) const;

    QString filePath() const { return _filePath; }

    // Optional keys (never written by the program), with their defaults:
    QString provider() const;        // PROVEDOR: "Embutido" (default) or "SQL Server"
    QString baseFolder() const;      // PASTA_BASE: ~/Quenor/ ; always ends with '/'
    QString formatterUrl() const;    // URL_FORMATADOR_SQL: "" when absent
    QString attachFolder() const;    // PASTA_ANEXAR_BASE: baseFolder() when absent
    QString encryption() const;      // CRIPTOGRAFIA (SQL Server): "" when absent, which means "require"

    // The folder the file lives in: the executable's folder unless a test sets another one
    // (an empty text restores the executable's folder).
    static void setFolderForTesting(const QString &folder);

private:
    TIniReaderSingleton() = default;
    void setUp();
    void _createConfigFile(const QString &fileName);

    QString _fileName;
    QString _filePath;
};

} // namespace vantiro::data
