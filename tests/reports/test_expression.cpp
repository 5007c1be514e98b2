// The layout expression language: operators, functions and formats on a fixed row of values,
// errors that say what is wrong, and the reader's handling of expressions, conditions, styles,
// groups and parameter defaults (with the version it writes and the older layouts it still reads).
#include "reports/expression.h"
#include "reports/layout.h"
#include "reports/parameters.h"
#include "reports/shipped.h"

#include <QDate>
#include <QTest>

using namespace vantiro::reports;

namespace {

// One delivery row: Valor 1234.5, Qtd 3, Cliente "ana souza", Pago 0, Data 05/03/2026 14:30, Nada NULL;
// the parameter @Dia is 10/03/2026; page 2 of 5; Sum(Valor) 100 in the group, 900 in the report.
class Row : public ExpressionContext {
public:
    QVariant field(const QString &name) const override
    {
        const QString n = name.toLower();
        if (n == QLatin1String("valor") || n == QLatin1String("entregas.valor"))
            return 1234.5;
        if (n == QLatin1String("qtd"))
            return qint64(3);
        if (n == QLatin1String("cliente"))
            return QStringLiteral("ana souza");
        if (n == QLatin1String("pago"))
            return false;
        if (n == QLatin1String("data"))
            return QDateTime(QDate(2026, 3, 5), QTime(14, 30));
        if (n == QLatin1String("nada"))
            return QVariant(QMetaType(QMetaType::QString));
        return QVariant();
    }
    QVariant parameter(const QString &name) const override
    {
        return name.compare(QLatin1String("Dia"), Qt::CaseInsensitive) == 0 ? QVariant(QDate(2026, 3, 10)) : QVariant();
    }
    int page() const override { return 2; }
    int pages() const override { return 5; }
    QVariant aggregate(const QString &function, const QString &argument, const QString &scope) const override
    {
        if (function == QLatin1String("sum") && argument.compare(QLatin1String("Valor"), Qt::CaseInsensitive) == 0)
            return scope == QLatin1String("report") ? 900.0 : 100.0;
        if (function == QLatin1String("count"))
            return qint64(argument.isEmpty() ? 7 : 4);
        return QVariant();
    }
};

QString run(const QString &text, const QString &format = QString())
{
    return formatValue(Expression::parse(text).evaluate(Row()), format);
}

QByteArray layoutWith(const QString &bands, const QString &parameters = QStringLiteral("[]"), int version = 2)
{
    return QStringLiteral("{\"format\":\"vantiro-report\",\"version\":%1,\"name\":\"Teste\",\"parameters\":%2,"
                          "\"dataSets\":[{\"name\":\"d\",\"sql\":\"SELECT 1 AS A\"}],\"bands\":%3}")
        .arg(version)
        .arg(parameters, bands)
        .toUtf8();
}

} // namespace

class TestExpression : public QObject {
    Q_OBJECT

private slots:
    void values_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole numbers stay whole") << "Qtd * 2 + 1" << "" << "7";
        QTest::newRow("precedence and parentheses") << "(Qtd + 1) * 2 - 10 / 4" << "" << "5.5";
        QTest::newRow("modulo") << "17 % 5" << "" << "2";
        QTest::newRow("unary minus") << "-Qtd + -(-2)" << "" << "-1";
        QTest::newRow("money format of a product") << "Valor * 2" << "money" << "R$ 2.469,00";
        QTest::newRow("number format") << "Valor * 1000" << "number" << "1.234.500";
        QTest::newRow("text joined with &") << "Cliente & \" - \" & Qtd" << "" << "ana souza - 3";
        QTest::newRow("text joined with +") << "\"Nº \" + Qtd" << "" << "Nº 3";
        QTest::newRow("doubled quotes inside a text") << "'it''s'" << "" << "it's";
        QTest::newRow("IIF true branch") << "IIF(Valor > 1000, \"ALTO\", \"BAIXO\")" << "" << "ALTO";
        QTest::newRow("IIF false branch") << "IIF(Pago, \"PAGO\", \"A RECEBER\")" << "" << "A RECEBER";
        QTest::newRow("IIF does not run the branch not taken") << "IIF(Qtd > 0, 1, 1 / 0)" << "" << "1";
        QTest::newRow("and/or/not") << "Qtd = 3 and not Pago or 1 = 2" << "" << "true";
        QTest::newRow("comparison of texts ignores case") << "Cliente = 'ANA SOUZA'" << "" << "true";
        QTest::newRow("<> and >=") << "Qtd <> 3 or Qtd >= 4" << "" << "false";
        QTest::newRow("NULL compared is unknown, IIF takes the else") << "IIF(Nada = '', 'sim', 'não')" << "" << "não";
        QTest::newRow("arithmetic with NULL is NULL") << "Nada + 1" << "" << "";
        QTest::newRow("missing field prints nothing") << "Inexistente" << "" << "";
        QTest::newRow("COALESCE") << "COALESCE(Nada, Inexistente, 'x')" << "" << "x";
        QTest::newRow("ISNULL") << "ISNULL(Nada) and not ISNULL(Qtd)" << "" << "true";
        QTest::newRow("UPPER") << "UPPER(Cliente)" << "" << "ANA SOUZA";
        QTest::newRow("LEFT/RIGHT/SUBSTRING") << "LEFT(Cliente, 3) & RIGHT(Cliente, 2) & SUBSTRING(Cliente, 5, 3)" << "" << "anazasou";
        QTest::newRow("LEN and TRIM") << "LEN(TRIM('  ab  '))" << "" << "2";
        QTest::newRow("REPLACE") << "REPLACE(Cliente, 'souza', 'lima')" << "" << "ana lima";
        QTest::newRow("CONCAT") << "CONCAT('a', Qtd, Nada, 'b')" << "" << "a3b";
        QTest::newRow("ROUND to places") << "ROUND(2.345, 2)" << "" << "2.35";
        QTest::newRow("ROUND whole") << "ROUND(Valor)" << "" << "1235";
        QTest::newRow("ABS FLOOR CEILING") << "ABS(-2) + FLOOR(2.7) + CEILING(2.1)" << "" << "7";
        QTest::newRow("number from text") << "NUMBER('12.5') * 2" << "" << "25";
        QTest::newRow("date parts") << "DAY(Data) & '/' & MONTH(Data) & '/' & YEAR(Data) & ' ' & HOUR(Data)" << "" << "5/3/2026 14";
        QTest::newRow("date format of a parameter") << "@Dia" << "date" << "10/03/2026";
        QTest::newRow("datetime format") << "Data" << "datetime" << "05/03/2026 14:30";
        QTest::newRow("days added") << "ADDDAYS(@Dia, 25)" << "date" << "04/04/2026";
        QTest::newRow("date plus a number") << "@Dia + 1" << "date" << "11/03/2026";
        QTest::newRow("days between dates") << "@Dia - Data" << "" << "5";
        QTest::newRow("DAYSBETWEEN") << "DAYSBETWEEN(Data, @Dia)" << "" << "5";
        QTest::newRow("DATE from parts") << "DATE(2026, 2, 28) + 1" << "date" << "01/03/2026";
        QTest::newRow("FORMAT with a named format") << "FORMAT(Valor, 'money')" << "" << "R$ 1.234,50";
        QTest::newRow("FORMAT with a date pattern") << "FORMAT(Data, 'dd/MM')" << "" << "05/03";
        QTest::newRow("dates compare as dates") << "Data < @Dia" << "" << "true";
        QTest::newRow("page and pages") << "Page & ' de ' & Pages" << "" << "2 de 5";
        QTest::newRow("aggregate in the band's scope") << "Sum(Valor)" << "" << "100";
        QTest::newRow("aggregate with a scope") << "Sum(Valor, \"report\")" << "money" << "R$ 900,00";
        QTest::newRow("Count() and Count(field)") << "Count() & '/' & Count(Valor)" << "" << "7/4";
        QTest::newRow("share of the report") << "ROUND(Sum(Valor) / Sum(Valor, 'report') * 100, 1)" << "" << "11.1";
        QTest::newRow("function names ignore case") << "iif(qtd = 3, upper('x'), 'y')" << "" << "X";
    }
    void values()
    {
        QFETCH(QString, expression);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(run(expression, format), expected);
    }

    void errorsSayWhatIsWrong_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("atParse"); // false: found while evaluating
        QTest::newRow("unknown function") << "FOO(1)" << "função desconhecida FOO" << true;
        QTest::newRow("wrong argument count") << "LEFT('a')" << "LEFT pede 2 argumento(s), não 1" << true;
        QTest::newRow("IIF with two arguments") << "IIF(1, 2)" << "IIF pede três argumentos" << true;
        QTest::newRow("unclosed parenthesis") << "(1 + 2" << "esperava \")\"" << true;
        QTest::newRow("dangling operator") << "1 +" << "termina antes do esperado" << true;
        QTest::newRow("unclosed text") << "'abc" << "texto sem fim" << true;
        QTest::newRow("stray character") << "1 # 2" << "caractere inesperado \"#\"" << true;
        QTest::newRow("two values side by side") << "1 2" << "\"2\" inesperado na posição 3" << true;
        QTest::newRow("aggregate of an expression") << "Sum(1 + 2)" << "SUM pede o nome de um campo" << true;
        QTest::newRow("unknown aggregate scope") << "Sum(Valor, 'ano')" << "o escopo deve ser" << true;
        QTest::newRow("deep nesting") << QString(200, QLatin1Char('(')) + "1" + QString(200, QLatin1Char(')'))
                                      << "aninhada demais" << true;
        QTest::newRow("long chain of signs") << QString(500, QLatin1Char('-')) + "1" << "aninhada demais" << true;
        QTest::newRow("empty") << "  " << "expressão vazia" << true;
        QTest::newRow("division by zero") << "Valor / (Qtd - 3)" << "divisão por zero" << false;
        QTest::newRow("text where a number goes") << "Cliente * 2" << "pede um número, não \"ana souza\"" << false;
        QTest::newRow("text where a date goes") << "YEAR(Cliente)" << "pede uma data" << false;
    }
    void errorsSayWhatIsWrong()
    {
        QFETCH(QString, expression);
        QFETCH(QString, message);
        QFETCH(bool, atParse);
        try {
            const Expression e = Expression::parse(expression);
            QVERIFY2(!atParse, "parsed");
            e.evaluate(Row());
            QFAIL("no error");
        } catch (const ExpressionError &error) {
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
    }

    // A long flat chain is no deep recursion for the parser.
    void longChainsParse()
    {
        QStringList terms;
        for (int i = 0; i < 1000; ++i)
            terms << QStringLiteral("1");
        QCOMPARE(run(terms.join(QStringLiteral(" + "))), QStringLiteral("1000"));
    }

    // ---- the reader ----------------------------------------------------------------------------

    void readerNamesTheElementOfABadExpression_data()
    {
        QTest::addColumn<QString>("bands");
        QTest::addColumn<QString>("message");
        const QString text = QStringLiteral("[{\"type\":\"summary\",\"height\":10,\"elements\":[{\"type\":\"text\",\"x\":0,"
                                            "\"y\":0,\"width\":50,\"height\":5,\"text\":\"ok\"},{\"type\":\"text\",\"x\":0,"
                                            "\"y\":5,\"width\":50,\"height\":5,%1}]}]");
        QTest::newRow("placeholder") << text.arg(QStringLiteral("\"text\":\"Total [Valor * ]\""))
                                     << "expressão inválida [Valor * ] em bands[0].elements[1]: a expressão termina";
        QTest::newRow("visibility") << text.arg(QStringLiteral("\"text\":\"x\",\"visibleIf\":\"Pago ==\""))
                                    << "condição inválida \"Pago ==\" em bands[0].elements[1].visibleIf";
        QTest::newRow("style condition") << text.arg(QStringLiteral("\"text\":\"x\",\"styles\":[{\"if\":\"FOO()\",\"bold\":true}]"))
                                         << "em bands[0].elements[1].styles[0]: função desconhecida FOO";
        QTest::newRow("style colour") << text.arg(QStringLiteral("\"text\":\"x\",\"styles\":[{\"if\":\"1\",\"color\":\"red\"}]"))
                                      << "cor inválida \"red\" em bands[0].elements[1].styles[0]";
        QTest::newRow("undeclared parameter") << text.arg(QStringLiteral("\"text\":\"[IIF(@Dia > 0, 1, 2)]\""))
                                              << "usa o parâmetro não declarado Dia";
        QTest::newRow("parameter inside a text is no parameter")
            << text.arg(QStringLiteral("\"text\":\"[IIF(1 = 1, '@Dia', 2)]\",\"visibleIf\":\"@Outro = 1\""))
            << "\"@Outro = 1\" em bands[0].elements[1].visibleIf usa o parâmetro não declarado Outro";
    }
    void readerNamesTheElementOfABadExpression()
    {
        QFETCH(QString, bands);
        QFETCH(QString, message);
        try {
            Layout::parse(layoutWith(bands), QString());
            QFAIL("accepted");
        } catch (const ReportError &e) {
            const QString m = QString::fromUtf8(e.what());
            QVERIFY2(m.startsWith(QStringLiteral("Relatório \"Teste\": ")) && m.contains(message), qPrintable(m));
        }
    }

    void groupBandsMustStandAroundADetail_data()
    {
        QTest::addColumn<QString>("bands");
        QTest::addColumn<QString>("error"); // empty: accepted
        const QString h = QStringLiteral("{\"type\":\"groupHeader\",\"field\":\"%1\",\"height\":5}");
        const QString f = QStringLiteral("{\"type\":\"groupFooter\",\"field\":\"%1\",\"height\":5}");
        const QString d = QStringLiteral("{\"type\":\"detail\",\"dataSet\":\"d\",\"height\":5}");
        QTest::newRow("nested, both footers") << "[" + h.arg("A") + "," + h.arg("B") + "," + d + "," + f.arg("B") + "," + f.arg("A") + "]" << "";
        QTest::newRow("inner group without footer") << "[" + h.arg("A") + "," + h.arg("B") + "," + d + "," + f.arg("A") + "]" << "";
        QTest::newRow("header without detail") << "[" + h.arg("A") + "]" << "deve vir logo antes de uma faixa de detalhe";
        QTest::newRow("footer before its detail") << "[" + f.arg("A") + "," + d + "]" << "deve seguir uma faixa de detalhe";
        QTest::newRow("footer without header") << "[" + d + "," + f.arg("A") + "]" << "não tem cabeçalho de grupo";
        QTest::newRow("footers out of order") << "[" + h.arg("A") + "," + h.arg("B") + "," + d + "," + f.arg("A") + "," + f.arg("B") + "]"
                                              << "não tem cabeçalho de grupo na mesma ordem";
        QTest::newRow("same field twice") << "[" + h.arg("A") + "," + h.arg("a") + "," + d + "]" << "aparece duas vezes";
        QTest::newRow("no field") << "[" + h.arg("") + "," + d + "]" << "o grupo precisa de um campo";
    }
    void groupBandsMustStandAroundADetail()
    {
        QFETCH(QString, bands);
        QFETCH(QString, error);
        try {
            const Layout l = Layout::parse(layoutWith(bands), QString());
            QVERIFY2(error.isEmpty(), "accepted");
            // What the writer makes of it reads back the same.
            QCOMPARE(Layout::parse(l.toJson(), QString()).toJson(), l.toJson());
        } catch (const ReportError &e) {
            QVERIFY2(!error.isEmpty() && QString::fromUtf8(e.what()).contains(error), e.what());
        }
    }

    // Layouts of version 1 read as before and are written back as version 1; anything that only
    // version 2 has makes the writer say version 2; unknown versions are refused.
    void versions_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("written"); // 0: refused
        const QString plain = QStringLiteral("[{\"type\":\"summary\",\"height\":10,\"elements\":[{\"type\":\"text\",\"x\":0,"
                                             "\"y\":0,\"width\":50,\"height\":5,\"text\":\"%1\"%2}]}]");
        QTest::newRow("version 1 with classic placeholders")
            << layoutWith(plain.arg("[A] [d.A|money] [Page] [Sum(d.A)] [Count(d)]", ""), "[]", 1) << 1;
        QTest::newRow("version 2 without anything new is written as 1") << layoutWith(plain.arg("[A]", "")) << 1;
        QTest::newRow("an expression") << layoutWith(plain.arg("[A * 2]", ""), "[]", 1) << 2;
        QTest::newRow("a colour") << layoutWith(plain.arg("x", ",\"color\":\"#c00000\"")) << 2;
        QTest::newRow("a visibility") << layoutWith(plain.arg("x", ",\"visibleIf\":\"A > 0\"")) << 2;
        QTest::newRow("a date parameter")
            << layoutWith(plain.arg("x", ""), "[{\"name\":\"Dia\",\"type\":\"date\"}]") << 2;
        QTest::newRow("a default") << layoutWith(plain.arg("x", ""), "[{\"name\":\"N\",\"type\":\"integer\",\"default\":5}]") << 2;
        QTest::newRow("a group")
            << layoutWith("[{\"type\":\"groupHeader\",\"field\":\"A\",\"height\":5},{\"type\":\"detail\",\"dataSet\":\"d\",\"height\":5}]")
            << 2;
        QTest::newRow("version 3") << layoutWith(plain.arg("x", ""), "[]", 3) << 0;
    }
    void versions()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, written);
        try {
            const Layout l = Layout::parse(bytes, QString());
            QVERIFY(written > 0);
            const QByteArray out = l.toJson();
            QVERIFY2(out.contains(QStringLiteral("\"version\": %1").arg(written).toUtf8()), out.constData());
            QCOMPARE(Layout::parse(out, QString()).toJson(), out);
        } catch (const ReportError &e) {
            QVERIFY2(written == 0 && QString::fromUtf8(e.what()).contains(QStringLiteral("versão de layout não suportada")),
                     e.what());
        }
    }

    // Every shipped layout loads; the ones that were version 1 still say so.
    void shippedLayoutsLoad()
    {
        for (const ShippedLayout &s : shippedLayouts()) {
            const Layout l = Layout::parse(s.bytes, s.name);
            QCOMPARE(Layout::parse(l.toJson(), s.name).toJson(), l.toJson());
        }
    }

    // ---- parameters ----------------------------------------------------------------------------

    void parametersFilledFromValuesAndDefaults_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<QString>("given"); // name=value;...
        QTest::addColumn<QString>("expected"); // name=value;... or the error
        QTest::newRow("given values win over defaults")
            << "[{\"name\":\"N\",\"type\":\"integer\",\"default\":5},{\"name\":\"T\",\"type\":\"text\",\"default\":\"a\"}]"
            << "n=7" << "N=7;T=a";
        QTest::newRow("a date without default is today")
            << "[{\"name\":\"Dia\",\"type\":\"date\"}]" << "" << "Dia=" + QDate::currentDate().toString(Qt::ISODate);
        QTest::newRow("a date given as dd/mm/yyyy") << "[{\"name\":\"Dia\",\"type\":\"date\"}]" << "Dia=05/03/2026" << "Dia=2026-03-05";
        QTest::newRow("a number in Brazilian writing")
            << "[{\"name\":\"V\",\"type\":\"number\",\"default\":\"1,5\"}]" << "" << "V=1.5";
        QTest::newRow("no value and no default names it")
            << "[{\"name\":\"N\",\"type\":\"integer\",\"default\":5},{\"name\":\"Cliente\",\"type\":\"text\"}]" << ""
            << "falta o valor do parâmetro \"Cliente\", que não tem valor padrão";
        QTest::newRow("a name the layout lacks") << "[]" << "X=1" << "o parâmetro \"X\" não existe no layout";
        QTest::newRow("a word for an integer")
            << "[{\"name\":\"N\",\"type\":\"integer\"}]" << "N=dez" << "o parâmetro \"N\" pede um número inteiro, não \"dez\"";
        QTest::newRow("a bad date") << "[{\"name\":\"Dia\",\"type\":\"date\"}]" << "Dia=31/02/2026" << "pede uma data";
    }
    void parametersFilledFromValuesAndDefaults()
    {
        QFETCH(QString, declared);
        QFETCH(QString, given);
        QFETCH(QString, expected);
        Report r = Report::load(layoutWith(QStringLiteral("[]"), declared), QStringLiteral("Teste"));
        QMap<QString, QVariant> values;
        for (const QString &pair : given.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            values.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        try {
            fillParameters(r, values);
            QStringList got;
            for (const Parameter &p : r.layout().parameters) {
                const QVariant v = r.parameterValue(p.name);
                got << p.name + QLatin1Char('=') +
                           (v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString());
            }
            QCOMPARE(got.join(QLatin1Char(';')), expected);
        } catch (const ReportError &e) {
            const QString m = QString::fromUtf8(e.what());
            QVERIFY2(m.startsWith(QStringLiteral("Relatório \"Teste\": ")) && m.contains(expected), qPrintable(m));
        }
    }

    void badDefaultsAreRefused()
    {
        for (const char *declared : {"[{\"name\":\"N\",\"type\":\"integer\",\"default\":\"x\"}]",
                                     "[{\"name\":\"D\",\"type\":\"date\",\"default\":\"ontem\"}]",
                                     "[{\"name\":\"D\",\"type\":\"date\",\"default\":true}]"}) {
            try {
                Layout::parse(layoutWith(QStringLiteral("[]"), QString::fromLatin1(declared)), QString());
                QFAIL(declared);
            } catch (const ReportError &e) {
                QVERIFY2(QString::fromUtf8(e.what()).contains(QLatin1String("parameters[0]")), e.what());
            }
        }
    }
};

QTEST_MAIN(TestExpression)
#include "test_expression.moc"
