#include "console/rest.h"

#include <QByteArray>
#include <QEventLoop>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

namespace vantiro::console {

IcRest::~IcRest() = default;

// The HTTP client bound to the base URL.
class TcRest::RestClient {
public:
    explicit RestClient(const QString &url) : baseUrl(url) {}
    QString baseUrl;
    QNetworkAccessManager manager;
};

// Method, resource with its {placeholders}, URL-segment values and ordinary parameters.
class TcRest::RestRequest {
public:
    QByteArray method = "GET";
    QString resource;
    QList<QPair<QString, QString>> segments;   // placeholder name -> value
    QList<QPair<QString, QString>> parameters; // ordinary parameters, in order
    int timeoutMs = TcRest::DefaultTimeoutMs;
};

class TcRest::RestResponse {
public:
    int statusCode = 0;
    QByteArray content;
};

namespace {

QByteArray formEncoded(const QList<QPair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

bool sendsBody(const QByteArray &method)
{
    return method == "POST" || method == "PUT" || method == "PATCH";
}

} // namespace

IcRestRef TcRest::New(const QString &BaseUrl)
{
    return std::make_shared<TcRest>(BaseUrl);
}

TcRest::TcRest(const QString &BaseUrl)
    : RESTClient(std::make_unique<RestClient>(BaseUrl)),
      RESTRequest(std::make_unique<RestRequest>()),
      RESTResponse(std::make_unique<RestResponse>())
{
}

TcRest::~TcRest() = default;

void TcRest::addRecVal(const QString &recurso, const QString &valor)
{
    RESTRequest->resource = recurso + QStringLiteral("/{valor}");
    for (auto &segment : RESTRequest->segments) {
        if (segment.first == QLatin1String("valor")) {
            segment.second = valor;
            return;
        }
    }
    RESTRequest->segments.append({QStringLiteral("valor"), valor});
}

void TcRest::addParametro(const QString &nome, const QString &valor)
{
    RESTRequest->parameters.append({nome, valor});
}

QString TcRest::metodo() const
{
    return QString::fromLatin1(RESTRequest->method);
}

int TcRest::statusCode() const
{
    return FStatusCode;
}

void TcRest::setTimeout(int milliseconds)
{
    RESTRequest->timeoutMs = milliseconds;
}

QString TcRest::url() const
{
    QString resource = RESTRequest->resource;
    for (const auto &[name, value] : RESTRequest->segments) {
        resource.replace(QLatin1Char('{') + name + QLatin1Char('}'),
                         QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    QString address = RESTClient->baseUrl;
    if (!resource.isEmpty()) {
        while (address.endsWith(QLatin1Char('/')))
            address.chop(1);
        while (resource.startsWith(QLatin1Char('/')))
            resource.remove(0, 1);
        address += QLatin1Char('/') + resource;
    }
    return address;
}

QString TcRest::Executar(const QString &metodo)
{
    static const QList<QPair<QString, QByteArray>> methods = {
        {QString(), "GET"},         {QStringLiteral("GET"), "GET"},
        {QStringLiteral("get"), "GET"},   {QStringLiteral("PUT"), "PUT"},
        {QStringLiteral("put"), "PUT"},   {QStringLiteral("POST"), "POST"},
        {QStringLiteral("post"), "POST"}, {QStringLiteral("DELETE"), "DELETE"},
        {QStringLiteral("delete"), "DELETE"}, {QStringLiteral("PATCH"), "PATCH"},
        {QStringLiteral("patch"), "PATCH"},
    };
    for (const auto &[text, method] : methods) {
        if (metodo == text || (metodo.isEmpty() && text.isEmpty())) {
            RESTRequest->method = method;
            break;
        }
    }

    QUrl address(url());
    QByteArray body;
    if (sendsBody(RESTRequest->method)) {
        body = formEncoded(RESTRequest->parameters);
    } else if (!RESTRequest->parameters.isEmpty()) {
        QUrlQuery query(address);
        for (const auto &[name, value] : RESTRequest->parameters)
            query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(name)),
                               QString::fromLatin1(QUrl::toPercentEncoding(value)));
        address.setQuery(query);
    }
    if (!address.isValid() || address.scheme().isEmpty())
        throw RestError(QStringLiteral("Endereço inválido: %1").arg(address.toString()));

    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(RESTRequest->timeoutMs);
    if (sendsBody(RESTRequest->method))
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));

    QNetworkReply *reply = RESTClient->manager.sendCustomRequest(request, RESTRequest->method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray content = reply->readAll();
    const QString errorText = reply->errorString();
    const bool answered = status.isValid() && reply->error() != QNetworkReply::OperationCanceledError;
    reply->deleteLater();
    if (!answered)
        throw RestError(errorText);

    RESTResponse->statusCode = status.toInt();
    RESTResponse->content = content;
    FStatusCode = RESTResponse->statusCode;
    return QString::fromUtf8(RESTResponse->content);
}

} // namespace vantiro::console
