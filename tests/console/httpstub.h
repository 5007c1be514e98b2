// A one-answer HTTP server on 127.0.0.1 for the tests of the REST client: it records each request
// (method, path, headers, body) and answers every request with the status and body it was given.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace vantiro::console::test {

struct HttpRequestSeen {
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    // The form fields of an URL-encoded body, in order, decoded.
    QList<QPair<QString, QString>> formFields() const
    {
        QList<QPair<QString, QString>> fields;
        for (const QByteArray &pair : body.split('&')) {
            if (pair.isEmpty())
                continue;
            const int eq = pair.indexOf('=');
            auto decode = [](QByteArray v) { return QString::fromUtf8(QByteArray::fromPercentEncoding(v.replace('+', ' '))); };
            fields.append({decode(pair.left(eq)), decode(eq < 0 ? QByteArray() : pair.mid(eq + 1))});
        }
        return fields;
    }
};

class HttpStub : public QObject {
public:
    HttpStub()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    quint16 port() const { return server_.serverPort(); }
    QString url(const QString &path = QStringLiteral("/api/v1/format")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
    }
    void answer(int status, const QByteArray &body, const QByteArray &contentType = "application/json")
    {
        status_ = status;
        body_ = body;
        contentType_ = contentType;
    }
    // Requests are read and recorded but never answered (for time-outs).
    void setSilent(bool silent) { silent_ = silent; }
    const QList<HttpRequestSeen> &requests() const { return requests_; }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = buffers_[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        HttpRequestSeen seen;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        seen.method = first.value(0);
        seen.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                seen.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const int length = seen.headers.value("content-length", "0").toInt();
        if (buffer.size() < end + 4 + length)
            return; // the rest of the body is still on its way
        seen.body = buffer.mid(end + 4, length);
        buffers_.remove(socket);
        requests_.append(seen);
        if (silent_)
            return;

        QByteArray response = "HTTP/1.1 " + QByteArray::number(status_) + " Status\r\n";
        response += "Content-Type: " + contentType_ + "\r\n";
        response += "Content-Length: " + QByteArray::number(body_.size()) + "\r\n";
        response += "Connection: close\r\n\r\n";
        response += body_;
        socket->write(response);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket *, QByteArray> buffers_;
    QList<HttpRequestSeen> requests_;
    bool silent_ = false;
    int status_ = 200;
    QByteArray body_ = "{}";
    QByteArray contentType_ = "application/json";
};

} // namespace vantiro::console::test
