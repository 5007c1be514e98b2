#include "console/sqlformatter.h"

#include "console/wordedit.h"
#include "data/inireader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QPlainTextEdit>

#include <exception>

namespace vantiro::console {

QString TSqlFormatter::FormatQuery(const QString &aQuery)
{
    try {
        auto *rest = dynamic_cast<TcRest *>(FApi.get());
        if (!rest)
            return FormatterErrorText;
        rest->addParametro(QStringLiteral("sql"), aQuery);
        rest->addParametro(QStringLiteral("reindent"), QStringLiteral("1"));
        const QString answer = FApi->Executar(QStringLiteral("POST"));

        QJsonParseError parseError;
        const QJsonDocument json = QJsonDocument::fromJson(answer.toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !json.isObject())
            return FormatterErrorText;
        const QJsonValue result = json.object().value(QStringLiteral("result"));
        if (!result.isString())
            return FormatterErrorText;
        return result.toString();
    } catch (const std::exception &) {
        return FormatterErrorText;
    }
}

QString formatterEndpoint()
{
    QString url;
    try {
        url = data::TIniReaderSingleton::GetInstance().formatterUrl().trimmed();
    } catch (const std::exception &) {
        // an unreadable configuration file leaves the default
    }
    return url.isEmpty() ? DefaultFormatterUrl : url;
}

void FormatarEditor(QPlainTextEdit *editor, IcRestRef &api, const QString &endpoint)
{
    if (!editor)
        return;
    const QString sent = editor->toPlainText();
    if (sent.isEmpty())
        return;
    api = TcRest::New(endpoint);
    QString answer;
    {
        TSqlFormatter SqlFormatter(api);
        answer = SqlFormatter.FormatQuery(sent);
    }
    if (answer.left(5) == QLatin1String("Erro!")) {
        if (editor->toPlainText() != sent)
            substituirTexto(editor, sent);
        return;
    }
    // Line breaks of any convention become the editor's lines.
    answer.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    answer.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    substituirTexto(editor, answer);
}

} // namespace vantiro::console
