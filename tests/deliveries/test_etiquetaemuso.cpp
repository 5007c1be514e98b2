// The "label in use" condition of the delivery entry window: its text, and what it finds when
// the embedded engine runs it over stored labels of up to 25 digits.
#include "deliveries/etiquetaemuso.h"
#include "engine/session.h"

#include <QTemporaryDir>
#include <QtTest>

using vantiro::deliveries::condicaoEtiquetaEmUso;
namespace eng = vantiro::engine;

class EtiquetaEmUsoTest : public QObject {
    Q_OBJECT

private slots:
    void texto_data()
    {
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<int>("formas");
        QTest::newRow("a number: every width from its digits to 25") << "12" << "Etiqueta In ('12', '012', " << 24;
        QTest::newRow("leading zeros typed are the same number") << "0012" << "Etiqueta In ('12', '012', " << 24;
        QTest::newRow("zero itself") << "000" << "Etiqueta In ('0', '00', " << 25;
        QTest::newRow("25 digits: one form") << QString(25, QLatin1Char('9')) << "Etiqueta In ('99999" << 1;
        QTest::newRow("more digits than the column: still one form") << QString(30, QLatin1Char('1'))
                                                                      << "Etiqueta In ('11111" << 1;
        QTest::newRow("not digits: a quoted text") << "1'2" << "Etiqueta = '1''2'" << 0;
    }

    void texto()
    {
        QFETCH(QString, etiqueta);
        QFETCH(QString, inicio);
        QFETCH(int, formas);
        const QString c = condicaoEtiquetaEmUso(etiqueta);
        QVERIFY2(c.startsWith(inicio), qPrintable(c));
        if (formas > 0) QCOMPARE(int(c.count(QLatin1Char(',')) + 1), formas);
    }

    void vazia() { QCOMPARE(condicaoEtiquetaEmUso(QString()), QString()); }

    void encontra_data()
    {
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<QString>("ordens");
        QTest::newRow("12 finds 0012") << "12" << "1";
        QTest::newRow("0012 finds 0012") << "0012" << "1";
        QTest::newRow("13 finds 13 and 000013") << "13" << "2,3";
        QTest::newRow("eleven digits") << "99999999999" << "4";
        QTest::newRow("25 digits") << "1234567890123456789012345" << "5";
        QTest::newRow("25 digits typed with zeros cut") << "0000000000000000000000007" << "6";
        QTest::newRow("no label") << "14" << "";
        QTest::newRow("a prefix of a long label is another label") << "123456789012345678901234" << "";
    }

    void encontra()
    {
        QFETCH(QString, etiqueta);
        QFETCH(QString, ordens);
        QTemporaryDir dir;
        eng::Session s(eng::Instance::open(dir.path().toStdString()));
        s.exec("CREATE TABLE Vantiro_Etiquetas (Ordem int identity(1,1) not null, Etiqueta Varchar(25))\n"
               "CREATE INDEX IX_Etiqueta ON Vantiro_Etiquetas (Etiqueta)\n"
               "INSERT INTO Vantiro_Etiquetas (Etiqueta) VALUES ('0012'), ('13'), ('000013'), ('99999999999'),"
               " ('1234567890123456789012345'), ('7')");
        auto b = s.execute("SELECT Ordem FROM Vantiro_Etiquetas WHERE " + condicaoEtiquetaEmUso(etiqueta).toStdString() +
                           " ORDER BY Ordem");
        QStringList found;
        std::vector<eng::Value> row;
        while (b->next())
            while (b->fetch(row)) found << QString::number(row[0].asInt());
        QCOMPARE(found.join(QLatin1Char(',')), ordens);
    }
};

QTEST_GUILESS_MAIN(EtiquetaEmUsoTest)
#include "test_etiquetaemuso.moc"
