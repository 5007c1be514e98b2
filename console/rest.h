// A thin REST request wrapper: a client bound to a base URL, one request and the response of its
// last execution. Handed out as the reference-counted interface IcRest.
//
//   IcRestRef api = TcRest::New("https://host/api/v1/format");
//   static_cast<TcRest &>(*api).addParametro("sql", text);
//   QString json = api->Executar("POST");
//
// Executar runs synchronously: it waits in a local event loop (the window keeps repainting) until
// the answer arrives, the connection fails or the time-out expires.
#pragma once

#include <QString>

#include <memory>
#include <stdexcept>

namespace vantiro::console {

// A request that produced no HTTP answer: unreachable host, refused connection, time-out, TLS.
class RestError : public std::runtime_error {
public:
    explicit RestError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

class IcRest {
public:
    virtual ~IcRest();
    // Sets the HTTP method from `metodo` (GET, PUT, POST, DELETE, PATCH in upper or lower case;
    // empty means GET; any other text keeps the method the request had), runs the request and
    // returns the body of the answer. Throws RestError when no answer came.
    virtual QString Executar(const QString &metodo) = 0;
    // The request goes to the base URL, then `recurso`, then `valor` as one encoded path segment.
    virtual void addRecVal(const QString &recurso, const QString &valor) = 0;
};

using IcRestRef = std::shared_ptr<IcRest>;

class TcRest : public IcRest {
public:
    static constexpr int DefaultTimeoutMs = 5000;

    static IcRestRef New(const QString &BaseUrl);

    explicit TcRest(const QString &BaseUrl);
    ~TcRest() override;
    TcRest(const TcRest &) = delete;
    TcRest &operator=(const TcRest &) = delete;

    QString Executar(const QString &metodo) override;
    void addRecVal(const QString &recurso, const QString &valor) override;

    // An ordinary parameter: a form field of the body for POST, PUT and PATCH, a query item of
    // the URL for GET and DELETE. Parameters stay on the request for every later execution.
    void addParametro(const QString &nome, const QString &valor);

    QString metodo() const;    // the method the next execution uses: "GET", "POST"...
    QString url() const;       // the address the next execution goes to
    int statusCode() const;    // HTTP status of the last answer; 0 before the first one
    void setTimeout(int milliseconds);

private:
    class RestClient;
    class RestRequest;
    class RestResponse;
    std::unique_ptr<RestClient> RESTClient;
    std::unique_ptr<RestRequest> RESTRequest;
    std::unique_ptr<RestResponse> RESTResponse;
    int FStatusCode = 0;
};

} // namespace vantiro::console
