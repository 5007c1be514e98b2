// The registers' statements, without a window or a database.
#include "deliveries/frmcadastro.h"

#include <QtTest>

using namespace vantiro::deliveries;
namespace sc = vantiro::deliveries::sql_cadastro;

class CadastroSqlTest : public QObject {
    Q_OBJECT

private slots:
    void condicaoDuplicado_data()
    {
        QTest::addColumn<QString>("descricao");
        QTest::addColumn<int>("chave");
        QTest::addColumn<QString>("condicao");
        QTest::newRow("new") << QStringLiteral("PIX") << 0 << QStringLiteral("Descricao ='PIX'");
        QTest::newRow("editing") << QStringLiteral("PIX") << 7 << QStringLiteral("Descricao ='PIX' and Ordem <> 7");
        QTest::newRow("quotes") << QStringLiteral("D'AVILA") << 0 << QStringLiteral("Descricao ='D''AVILA'");
    }
    void condicaoDuplicado()
    {
        QFETCH(QString, descricao);
        QFETCH(int, chave);
        QFETCH(QString, condicao);
        QCOMPARE(sc::condicaoDuplicado(descricao, chave), condicao);
    }

    void caractereDeValor()
    {
        for (int u = 0; u < 0x3000; ++u) {
            const QChar c(u);
            const bool aceito = (u >= '0' && u <= '9') || u == ',';
            QVERIFY2(sc::caractereDeValor(c) == aceito, qPrintable(QString::number(u)));
        }
    }

    // The statements of both registers differ only where their description says.
    void statements_data()
    {
        QTest::addColumn<int>("registro");
        QTest::addColumn<QString>("inserir");
        QTest::addColumn<QString>("alterar");
        QTest::addColumn<QString>("uso");
        QTest::addColumn<QString>("excluir");
        QTest::newRow("valores")
            << 0 << QStringLiteral(" Insert into Vantiro_ValoresEncomendas(Descricao,Valor)  Values('O''BRIEN','1.5')")
            << QStringLiteral("Update Vantiro_ValoresEncomendas  Set Descricao = 'O''BRIEN', Valor = '1.5' where Ordem = 4")
            << QStringLiteral("Ordem_TipoEncomendas = 4")
            << QStringLiteral("Delete From Vantiro_ValoresEncomendas Where Ordem = 4");
        QTest::newRow("formas") << 1 << QStringLiteral(" Insert into Vantiro_FormasPagamento(Descricao)  Values('O''BRIEN')")
                                << QStringLiteral("Update Vantiro_FormasPagamento  Set Descricao = 'O''BRIEN' where Ordem = 4")
                                << QStringLiteral("Ordem_FormaPagamento = 4")
                                << QStringLiteral("Delete From Vantiro_FormasPagamento Where Ordem = 4");
    }
    void statements()
    {
        QFETCH(int, registro);
        QFETCH(QString, inserir);
        QFETCH(QString, alterar);
        QFETCH(QString, uso);
        QFETCH(QString, excluir);
        const TDescricaoCadastro &d =
            registro == 0 ? TDescricaoCadastro::valoresEntregas() : TDescricaoCadastro::formasRecebimento();
        QCOMPARE(sc::gravar(d, QStringLiteral("O'BRIEN"), QStringLiteral("1.5"), 0), inserir);
        QCOMPARE(sc::gravar(d, QStringLiteral("O'BRIEN"), QStringLiteral("1.5"), 4), alterar);
        QCOMPARE(sc::condicaoUso(d, 4), uso);
        QCOMPARE(sc::excluir(d, 4), excluir);
    }
};

QTEST_MAIN(CadastroSqlTest)
#include "test_cadastro_sql.moc"
