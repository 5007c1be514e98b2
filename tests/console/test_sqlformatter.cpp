// The SQL formatting client against a local HTTP server: the request it sends, how the answer
// replaces the editor's text, and that every failure leaves the text as it was, silently.
#include "console/rest.h"
#include "console/sqlformatter.h"
#include "httpstub.h"
#include "ui/dialogservice.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

using namespace vantiro::console;
using vantiro::console::test::HttpStub;
using vantiro::ui::DialogService;

class TestSqlFormatter : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        DialogService::instance().setScripted(true);
        DialogService::instance().clearShown();
    }

    // The answer's lines become the editor's lines; the request is a form POST to the endpoint
    // with exactly the two fields, the SQL travelling unchanged whatever characters it holds.
    void successReplacesTheText()
    {
        HttpStub stub;
        stub.answer(200, R"({"result": "SELECT a,\n       b\nFROM t\r\nWHERE x = 'ç+&'", "other": 1})");
        QPlainTextEdit editor;
        const QString sql = QStringLiteral("select a, b from t where x = 'ç+&' -- 100%");
        editor.setPlainText(sql);

        IcRestRef api;
        FormatarEditor(&editor, api, stub.url());

        QCOMPARE(editor.toPlainText(), QStringLiteral("SELECT a,\n       b\nFROM t\nWHERE x = 'ç+&'"));
        QCOMPARE(editor.document()->blockCount(), 4);
        QCOMPARE(stub.requests().size(), 1);
        const auto &request = stub.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/api/v1/format"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
        const QList<QPair<QString, QString>> expected = {{QStringLiteral("sql"), sql},
                                                         {QStringLiteral("reindent"), QStringLiteral("1")}};
        QCOMPARE(request.formFields(), expected);
        QVERIFY(api);
        QCOMPARE(static_cast<TcRest &>(*api).statusCode(), 200);
        QVERIFY(DialogService::instance().shown().empty());
    }

    // A second click makes a new request object: it carries the two fields once more, not four.
    void eachClickSendsExactlyTwoFields()
    {
        HttpStub stub;
        stub.answer(200, R"({"result": "SELECT 1"})");
        QPlainTextEdit editor;
        editor.setPlainText(QStringLiteral("select 1"));
        IcRestRef api;
        FormatarEditor(&editor, api, stub.url());
        const IcRestRef first = api;
        FormatarEditor(&editor, api, stub.url());
        QVERIFY(api != first);
        QCOMPARE(stub.requests().size(), 2);
        QCOMPARE(stub.requests().at(1).formFields().size(), 2);
        QCOMPARE(stub.requests().at(1).formFields().at(0).second, QStringLiteral("SELECT 1"));
    }

    // With part of the text selected the whole text is still sent and replaced.
    void selectionIsIgnored()
    {
        HttpStub stub;
        stub.answer(200, R"({"result": "SELECT x\nFROM y"})");
        QPlainTextEdit editor;
        editor.setPlainText(QStringLiteral("select x from y"));
        QTextCursor cursor = editor.textCursor();
        cursor.setPosition(0);
        cursor.setPosition(6, QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
        IcRestRef api;
        FormatarEditor(&editor, api, stub.url());
        QCOMPARE(stub.requests().first().formFields().first().second, QStringLiteral("select x from y"));
        QCOMPARE(editor.toPlainText(), QStringLiteral("SELECT x\nFROM y"));
    }

    void emptyEditorSendsNothing()
    {
        HttpStub stub;
        QPlainTextEdit editor;
        IcRestRef api;
        FormatarEditor(&editor, api, stub.url());
        QTest::qWait(50);
        QVERIFY(stub.requests().isEmpty());
        QVERIFY(!api);
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QString>("expected");
        const QString kept = QStringLiteral("select * from t");
        QTest::newRow("empty result empties the editor") << 200 << QByteArray(R"({"result": ""})") << true << QString();
        QTest::newRow("not JSON") << 200 << QByteArray("<html>busy</html>") << false << kept;
        QTest::newRow("JSON array") << 200 << QByteArray(R"(["SELECT"])") << false << kept;
        QTest::newRow("no result member") << 200 << QByteArray(R"({"sql": "SELECT *"})") << false << kept;
        QTest::newRow("result not a string") << 200 << QByteArray(R"({"result": 12})") << false << kept;
        QTest::newRow("result null") << 200 << QByteArray(R"({"result": null})") << false << kept;
        QTest::newRow("server error page") << 500 << QByteArray("Internal error") << false << kept;
    }

    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, replaced);
        QFETCH(QString, expected);
        HttpStub stub;
        stub.answer(status, body);
        QPlainTextEdit editor;
        editor.setPlainText(QStringLiteral("select * from t"));
        IcRestRef api;
        FormatarEditor(&editor, api, stub.url());
        QCOMPARE(stub.requests().size(), 1);
        QCOMPARE(editor.toPlainText(), expected);
        QCOMPARE(editor.toPlainText() != QStringLiteral("select * from t"), replaced);
        QVERIFY(DialogService::instance().shown().empty());
    }

    void formatQueryAnswersTheErrorText()
    {
        HttpStub stub;
        stub.answer(200, "nonsense");
        TSqlFormatter formatter(TcRest::New(stub.url()));
        QCOMPARE(formatter.FormatQuery(QStringLiteral("select 1")), FormatterErrorText);
        QCOMPARE(FormatterErrorText.left(5), QStringLiteral("Erro!"));
    }

    // Nothing listens on the port: the editor keeps its text and no box appears.
    void closedPortKeepsTheText()
    {
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        QPlainTextEdit editor;
        editor.setPlainText(QStringLiteral("select 2"));
        IcRestRef api;
        FormatarEditor(&editor, api, QStringLiteral("http://127.0.0.1:%1/api/v1/format").arg(port));
        QCOMPARE(editor.toPlainText(), QStringLiteral("select 2"));
        QVERIFY(DialogService::instance().shown().empty());
    }

    // A service that never answers ends in RestError once the time-out expires.
    void silentServiceTimesOut()
    {
        HttpStub stub;
        stub.setSilent(true);
        auto rest = std::make_shared<TcRest>(stub.url());
        rest->setTimeout(300);
        QVERIFY_THROWS_EXCEPTION(RestError, rest->Executar(QStringLiteral("GET")));
        QCOMPARE(stub.requests().size(), 1);
    }

    // Executar maps the method texts; anything else keeps the request's previous method.
    void methods()
    {
        HttpStub stub;
        stub.answer(200, "{}");
        TcRest rest(stub.url());
        const QList<QPair<QString, QByteArray>> steps = {
            {QStringLiteral("Post"), "GET"},      // mixed case on a new request: still GET
            {QStringLiteral("post"), "POST"},
            {QStringLiteral("Post"), "POST"},     // mixed case keeps the previous POST
            {QStringLiteral("PUT"), "PUT"},
            {QStringLiteral("patch"), "PATCH"},
            {QStringLiteral("DELETE"), "DELETE"},
            {QStringLiteral("Get"), "DELETE"},
            {QString(), "GET"},
            {QStringLiteral("PATCH"), "PATCH"},
            {QStringLiteral("get"), "GET"},
        };
        for (const auto &[metodo, method] : steps) {
            rest.Executar(metodo);
            QCOMPARE(stub.requests().last().method, method);
            QCOMPARE(rest.metodo(), QString::fromLatin1(method));
        }
        QCOMPARE(stub.requests().size(), steps.size());
    }

    // addRecVal puts the value as one encoded path segment after the resource.
    void urlSegment()
    {
        HttpStub stub;
        stub.answer(200, R"({"ok": true})");
        TcRest rest(stub.url(QStringLiteral("/api/")));
        rest.addRecVal(QStringLiteral("clientes"), QStringLiteral("a b/ç"));
        QCOMPARE(rest.Executar(QStringLiteral("GET")), QStringLiteral(R"({"ok": true})"));
        QCOMPARE(stub.requests().last().path, QByteArray("/api/clientes/a%20b%2F%C3%A7"));
        rest.addRecVal(QStringLiteral("clientes"), QStringLiteral("7"));
        rest.Executar(QStringLiteral("GET"));
        QCOMPARE(stub.requests().last().path, QByteArray("/api/clientes/7"));
    }
};

QTEST_MAIN(TestSqlFormatter)
#include "test_sqlformatter.moc"
