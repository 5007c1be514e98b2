// The client of the SQL formatting web service: TSqlFormatter sends a text through an IcRest and
// returns the formatted SQL; FormatarEditor is what each "Formatar SQL" button of the console does.
#pragma once

#include "console/rest.h"

#include <QString>

class QPlainTextEdit;

namespace vantiro::console {

// Endpoint used when the configuration file has no URL_FORMATADOR_SQL.
inline const QString DefaultFormatterUrl = QStringLiteral("https://sqlformat.org/api/v1/format");

// What FormatQuery answers whenever the service gives no usable answer.
inline const QString FormatterErrorText = QStringLiteral("Erro!, HOUVE ALGUM PROBLEMA COM SUA CONEXÃO!");

class TSqlFormatter {
public:
    explicit TSqlFormatter(IcRestRef aApi) : FApi(std::move(aApi)) {}

    // The formatted SQL (the string under "result" of the JSON answer), or FormatterErrorText
    // when the service cannot be reached or its answer is not such an object. Never throws.
    QString FormatQuery(const QString &aQuery);

private:
    IcRestRef FApi;
};

// The endpoint: URL_FORMATADOR_SQL of the configuration file, else DefaultFormatterUrl.
QString formatterEndpoint();

// Sends the whole text of `editor` to `endpoint` and replaces the text by the formatted SQL. An
// empty editor sends nothing; on any failure the editor keeps its text and nothing is shown.
// `api` receives the request object of this call (the previous one is released).
void FormatarEditor(QPlainTextEdit *editor, IcRestRef &api, const QString &endpoint);

} // namespace vantiro::console
