// Runs the real vantiro-report binary on an instance provisioned as the application does it (report
// tables, the two folders, the shipped layouts), and reads the PDFs it writes with poppler's
// pdftoppm/pdftotext and zbarimg.
#include "data/connection.h"
#include "data/query.h"
#include "data/tablemanager.h"
#include "reports/shipped.h"
#include "reports/templatestore.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#ifndef VANTIRO_REPORT_BINARY
#error "VANTIRO_REPORT_BINARY must name the vantiro-report executable"
#endif

namespace {

struct RunResult {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

RunResult runProgram(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    RunResult r;
    if (!p.waitForStarted(30000))
        return r;
    r.finished = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

void exec(vantiro::data::Connection &c, const QString &sql, const vantiro::data::Parameters &params = {})
{
    vantiro::data::Query q(&c);
    q.setSql(sql);
    for (const auto &[name, value] : params)
        q.bindValue(name, value);
    q.execSql();
}

} // namespace

class TestVantiroReport : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString instance_;

    RunResult report(const QStringList &args) { return runProgram(QStringLiteral(VANTIRO_REPORT_BINARY), args); }

    QStringList decode(const QString &pdf)
    {
        const QString prefix = pdf + QStringLiteral("-p");
        runProgram(QStringLiteral("pdftoppm"), {"-r", "300", "-gray", "-png", pdf, prefix});
        QStringList codes;
        const QFileInfo info(pdf);
        for (const QString &png : QDir(info.absolutePath()).entryList({info.fileName() + QStringLiteral("-p*.png")}))
            codes << runProgram(QStringLiteral("zbarimg"), {"-q", "--raw", info.absolutePath() + QLatin1Char('/') + png})
                         .out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        std::sort(codes.begin(), codes.end(), [](const QString &a, const QString &b) { return a.toLongLong() < b.toLongLong(); });
        return codes;
    }

private slots:
    void initTestCase()
    {
        for (const char *tool : {"pdftoppm", "pdftotext", "zbarimg"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                     qPrintable(QStringLiteral("%1 is missing: scripts/setup.sh installs it").arg(QString::fromLatin1(tool))));
        QVERIFY(tmp_.isValid());
        instance_ = tmp_.filePath(QStringLiteral("Quenor"));
        QDir().mkpath(instance_);
        using namespace vantiro;
        data::Connection c;
        c.setServer(instance_);
        c.open();
        exec(c, QStringLiteral("CREATE DATABASE QN_Principal"));
        c.selectDatabase(QStringLiteral("QN_Principal"));
        data::TTableManager tables(c);
        QVERIFY(tables.CreateReportBuildTable());
        tables.CreateGeneralParametersTable();
        tables.CreateValoresEncomendas();
        tables.CreateFormasPagamento();
        tables.CreateEntregas();
        for (const char *folder : {"App_Vantiro", "App_VantiroRel"})
            exec(c, QStringLiteral("Insert Into rb_folder (parent_id, folder_name) Values (0, @Nome)"),
                 {{QStringLiteral("Nome"), QString::fromLatin1(folder)}});
        reports::TemplateStore store(c);
        for (const auto &layout : reports::shippedLayouts())
            QVERIFY(store.salvarNovo(store.folderId(layout.folder), layout.name, layout.bytes) > 0);
        // A stored layout whose bytes are damaged.
        exec(c, QStringLiteral("Insert Into rb_item (folder_id, item_name, item_size, item_type, modified, template) "
                               "Select folder_id, 'Quebrado', 5, 1, GetDate(), @T From rb_folder Where folder_name = 'App_VantiroRel'"),
             {{QStringLiteral("T"), QByteArray("{\"fo")}});
        // Today's deliveries: one with a long customer name.
        exec(c, QStringLiteral("Insert Into Vantiro_ValoresEncomendas (Descricao, Valor) Values ('PACOTE', 12.5)"));
        exec(c, QStringLiteral("Insert Into Vantiro_FormasPagamento (Descricao) Values ('DINHEIRO')"));
        exec(c, QStringLiteral("Insert Into Vantiro (Cliente, Fone, Data_Hora_Recebimento, Ordem_FormaPagamento) "
                               "Values ('MARIA APARECIDA', '5551', GetDate(), 1)"));
        exec(c, QStringLiteral("Insert Into Vantiro_Etiquetas (Ordem_Vantiro, Etiqueta, Valor, Ordem_TipoEncomendas) "
                               "Values (1, '777', 12.5, 1)"));
        c.close();
    }

    // The command a shop schedules for its label sheets: 24 codes that scan as 101 to 124.
    void labelSheetScans()
    {
        const QString pdf = tmp_.filePath(QStringLiteral("etiquetas.pdf"));
        const RunResult r = report({"--instance", instance_, "--layout", "App_Vantiro/Etiqueta", "-p", "Ultima_Etiqueta=100",
                                    "-p", "Total_Etiqueta=24", "-o", pdf});
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        QVERIFY(r.err.isEmpty());
        QStringList expected;
        for (int n = 101; n <= 124; ++n)
            expected << QString::number(n);
        QCOMPARE(decode(pdf), expected);
    }

    void reportOfTheDay()
    {
        const QString pdf = tmp_.filePath(QStringLiteral("dia.pdf"));
        const RunResult r = report({"--instance", instance_, "--layout", "App_VantiroRel/Entregas do Dia", "-o", pdf});
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        const RunResult text = runProgram(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
        QVERIFY2(text.out.contains(QStringLiteral("MARIA APARECIDA")), qPrintable(text.out));
        QVERIFY(text.out.contains(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))));
        QVERIFY(text.out.contains(QStringLiteral("R$ 12,50")));
    }

    // A layout file, as the designer exports it, renders the same way.
    void layoutFromAFile()
    {
        const QString json = tmp_.filePath(QStringLiteral("recibo.json"));
        QFile f(json);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QFile shipped(QStringLiteral(":/vantiro/layouts/comprovante_entrega.json"));
        Q_INIT_RESOURCE(layouts);
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        f.write(shipped.readAll());
        f.close();
        const QString pdf = tmp_.filePath(QStringLiteral("recibo.pdf"));
        const RunResult r = report({"--instance", instance_, "--file", json, "-p", "Ordem_Registro=1", "-o", pdf});
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        const RunResult text = runProgram(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
        QVERIFY2(text.out.contains(QStringLiteral("Cliente: MARIA APARECIDA")), qPrintable(text.out));
        QVERIFY(text.out.contains(QStringLiteral("777")));
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("args"); // INSTANCE and OUT stand for the instance folder and a PDF
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown layout") << QStringList{"--layout", "App_Vantiro/Etiquetas", "-o", "OUT"} << 1
                                        << QStringLiteral("vantiro-report: no layout 'Etiquetas' in the report folder 'App_Vantiro'");
        QTest::newRow("unknown folder") << QStringList{"--layout", "Outra/Etiqueta", "-o", "OUT"} << 1
                                        << QStringLiteral("vantiro-report: no report folder 'Outra'");
        QTest::newRow("a missing parameter")
            << QStringList{"--layout", "App_Vantiro/Etiqueta", "-p", "Ultima_Etiqueta=1", "-o", "OUT"} << 1
            << QStringLiteral("vantiro-report: the layout 'Etiqueta' needs the parameter Total_Etiqueta (-p NAME=VALUE)");
        QTest::newRow("every parameter missing") << QStringList{"--layout", "App_Vantiro/Etiqueta", "-o", "OUT"} << 1
            << QStringLiteral("needs the parameters Total_Etiqueta, Ultima_Etiqueta");
        QTest::newRow("a parameter the layout does not declare")
            << QStringList{"--layout", "App_VantiroRel/Entregas do Dia", "-p", "Data=1", "-o", "OUT"} << 1
            << QStringLiteral("o parâmetro \"Data\" não existe no layout");
        QTest::newRow("a number that is not one")
            << QStringList{"--layout", "App_Vantiro/Etiqueta", "-p", "Ultima_Etiqueta=1", "-p", "Total_Etiqueta=dez", "-o", "OUT"}
            << 1 << QStringLiteral("pede um número inteiro, não \"dez\"");
        QTest::newRow("a damaged stored layout") << QStringList{"--layout", "App_VantiroRel/Quebrado", "-o", "OUT"} << 1
            << QStringLiteral("vantiro-report: Relatório \"Quebrado\": o conteúdo não é um layout de relatório legível");
        QTest::newRow("a layout file that is missing") << QStringList{"--file", "NOFILE", "-o", "OUT"} << 1
                                                       << QStringLiteral("vantiro-report: cannot open");
        QTest::newRow("a database that is missing") << QStringList{"-d", "Nada", "--layout", "App_Vantiro/Etiqueta", "-o", "OUT"}
                                                    << 1 << QStringLiteral("Msg ");
        QTest::newRow("a database without stored layouts")
            << QStringList{"-d", "master", "--layout", "App_Vantiro/Etiqueta", "-o", "OUT"} << 1
            << QStringLiteral("vantiro-report: the database master has no stored layouts yet");
        QTest::newRow("no PDF named") << QStringList{"--layout", "App_Vantiro/Etiqueta"} << 2
                                      << QStringLiteral("give the PDF to write with -o FILE.pdf");
        QTest::newRow("layout and file together") << QStringList{"--layout", "App_Vantiro/Etiqueta", "--file", "x", "-o", "OUT"}
                                                  << 2 << QStringLiteral("give either --layout");
        QTest::newRow("a layout without its folder") << QStringList{"--layout", "Etiqueta", "-o", "OUT"} << 2
                                                     << QStringLiteral("--layout takes \"FOLDER/NAME\"");
        QTest::newRow("a parameter without a value") << QStringList{"--layout", "App_Vantiro/Etiqueta", "-p", "Total", "-o", "OUT"}
                                                     << 2 << QStringLiteral("-p takes NAME=VALUE");
    }
    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QString pdf = tmp_.filePath(QStringLiteral("falha.pdf"));
        QFile::remove(pdf);
        for (QString &a : args) {
            if (a == QLatin1String("OUT"))
                a = pdf;
            if (a == QLatin1String("NOFILE"))
                a = tmp_.filePath(QStringLiteral("nao-existe.json"));
        }
        const RunResult r = report(QStringList{"--instance", instance_} + args);
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, status);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty() || status == 2);
        QVERIFY(!QFile::exists(pdf));
    }

    // A layout file whose field is misspelt is refused, naming the field; nothing is written.
    void misspeltFieldIsNamed()
    {
        const QString json = tmp_.filePath(QStringLiteral("errado.json"));
        QFile f(json);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"format": "vantiro-report", "version": 1, "name": "Clientes",
            "dataSets": [{"name": "clientes", "sql": "SELECT Cliente, Fone FROM Vantiro"}],
            "bands": [{"type": "detail", "dataSet": "clientes", "height": 7, "elements": [
                {"type": "text", "x": 0, "y": 0, "width": 80, "height": 7, "text": "[Cliente] [Telefone]"}]}]})");
        f.close();
        const QString pdf = tmp_.filePath(QStringLiteral("errado.pdf"));
        const RunResult r = report({"--instance", instance_, "--file", json, "-o", pdf});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Relatório \"Clientes\": o campo \"Telefone\" não existe em nenhum conjunto de dados")),
                 qPrintable(r.err));
        QVERIFY(!QFile::exists(pdf));
    }
};

QTEST_MAIN(TestVantiroReport)
#include "test_vantiro_report.moc"
