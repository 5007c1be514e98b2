// Layouts filed in rb_item on an embedded database: a new layout and its replacement (bytes kept
// exactly, modified moved on), names the store refuses, layouts of the same name and time moved
// into the recycle bin and back without breaking rb_item's key, and deleting folders.
#include "reportfixture.h"

#include "reports/layouteditor.h"
#include "reports/templatestore.h"

using namespace vantiro;
using namespace vantiro::reports;
using namespace vantiro::reports::test;

class TestTemplateStore : public QObject {
    Q_OBJECT

    std::unique_ptr<ReportDatabase> db_;

    QVariant scalar(const QString &sql)
    {
        data::Query q(&db_->connection);
        q.setSql(sql);
        q.open();
        return q.isEof() ? QVariant() : q.value(0);
    }
    int newFolder(const QString &name, int parent = 0)
    {
        data::Query q(&db_->connection);
        q.setSql(QStringLiteral("Insert Into rb_folder (folder_name, parent_id) Output Inserted.folder_id Values (@N, @P)"));
        q.bindValue(QStringLiteral("N"), name);
        q.bindValue(QStringLiteral("P"), parent);
        q.open();
        return q.value(0).toInt();
    }

private slots:
    void init()
    {
        db_ = std::make_unique<ReportDatabase>();
        data::TTableManager(db_->connection).CreateReportBuildTable();
    }
    void cleanup() { db_.reset(); }

    void savesNewAndReplacesKeepingTheBytes()
    {
        TemplateStore store(db_->connection);
        const int pasta = newFolder(QStringLiteral("Relatórios d'Ana"));
        QCOMPARE(store.folderId(QStringLiteral("Relatórios d'Ana")), pasta);
        QCOMPARE(store.folderName(pasta), QStringLiteral("Relatórios d'Ana"));

        LayoutEditor ed;
        ed.setName(QStringLiteral("Resumo ç"));
        const QByteArray first = ed.bytes();
        const int id = store.salvarNovo(pasta, QStringLiteral("  Resumo d'hoje  "), first);
        QVERIFY(id > 0);
        QCOMPARE(store.itemId(pasta, QStringLiteral("Resumo d'hoje")), id);
        std::optional<TemplateStore::Item> item = store.item(id);
        QVERIFY(item);
        QCOMPARE(item->name, QStringLiteral("Resumo d'hoje"));
        QCOMPARE(item->folderId, pasta);
        QCOMPARE(item->layout, first);
        QVERIFY(!item->deleted);
        QCOMPARE(scalar(QStringLiteral("Select item_size From rb_item Where item_id = %1").arg(id)).toInt(),
                 int(first.size()));
        QCOMPARE(scalar(QStringLiteral("Select item_type From rb_item Where item_id = %1").arg(id)).toInt(), 1);
        // What is stored loads back into an equal layout.
        QCOMPARE(Layout::parse(item->layout, QString()).toJson(), first);

        // Replacing: new bytes, modified moves on, same row.
        exec(db_->connection, QStringLiteral("Update rb_item Set modified = '2020-01-02 03:04:05' Where item_id = %1").arg(id));
        ed.addBand(Band::Type::Summary);
        const QByteArray second = ed.bytes();
        QVERIFY(second != first);
        store.substituir(id, second);
        item = store.item(id);
        QCOMPARE(item->layout, second);
        QVERIFY2(item->modified > QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)), qPrintable(item->modified.toString()));
        QCOMPARE(scalar(QStringLiteral("Select Count(*) From rb_item")).toInt(), 1);
        QCOMPARE(scalar(QStringLiteral("Select item_size From rb_item Where item_id = %1").arg(id)).toInt(),
                 int(second.size()));

        // An item in the recycle bin, or gone, is not replaced.
        store.moverParaLixeira(id);
        QVERIFY_THROWS_EXCEPTION(ReportError, store.substituir(id, first));
        QCOMPARE(store.item(id)->layout, second);
        QVERIFY_THROWS_EXCEPTION(ReportError, store.substituir(id + 100, first));
        // Nor is a new one saved into a folder that does not exist.
        QVERIFY_THROWS_EXCEPTION(ReportError, store.salvarNovo(pasta + 100, QStringLiteral("x"), first));
    }

    void namesTheStoreRefuses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blanks") << "   " << "";
        QTest::newRow("61 characters") << QString(61, QLatin1Char('a')) << "";
        QTest::newRow("60 characters") << QString(60, QLatin1Char('b')) << QString(60, QLatin1Char('b'));
        QTest::newRow("trimmed") << " x'y " << "x'y";
        QTest::newRow("sql in the name") << "a'); Delete From rb_item; --" << "a'); Delete From rb_item; --";
    }
    void namesTheStoreRefuses()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        TemplateStore store(db_->connection);
        const int pasta = newFolder(QStringLiteral("P"));
        const int before = scalar(QStringLiteral("Select Count(*) From rb_item")).toInt();
        if (stored.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(ReportError, store.salvarNovo(pasta, name, LayoutEditor().bytes()));
            QCOMPARE(scalar(QStringLiteral("Select Count(*) From rb_item")).toInt(), before);
        } else {
            const int id = store.salvarNovo(pasta, name, LayoutEditor().bytes());
            QCOMPARE(store.item(id)->name, stored);
            QCOMPARE(scalar(QStringLiteral("Select Count(*) From rb_item")).toInt(), before + 1);
        }
    }

    // Two layouts of one name with the same modified time, in two folders: both go into the bin
    // and come back into one folder, each under its own name.
    void sameNameAndTimeInTheBinAndBack()
    {
        TemplateStore store(db_->connection);
        const int a = newFolder(QStringLiteral("A"));
        const int b = newFolder(QStringLiteral("B"));
        const int x = store.salvarNovo(a, QStringLiteral("Mesmo"), LayoutEditor().bytes());
        const int y = store.salvarNovo(b, QStringLiteral("Mesmo"), LayoutEditor().bytes());
        exec(db_->connection, QStringLiteral("Update rb_item Set modified = '2024-05-06 07:08:09'"));

        // The plain statement is what rb_item's key refuses.
        {
            data::Query q(&db_->connection);
            q.setSql(QStringLiteral("Update rb_item Set folder_id = -2 Where item_id in (%1, %2)").arg(x).arg(y));
            QVERIFY_THROWS_EXCEPTION(data::DbError, q.execSql());
        }
        store.moverParaLixeira(x);
        store.moverParaLixeira(y);
        for (const int id : {x, y}) {
            const auto item = store.item(id);
            QCOMPARE(item->folderId, TemplateStore::kLixeira);
            QCOMPARE(item->name, QStringLiteral("Mesmo"));
            QVERIFY(item->deleted);
        }
        QVERIFY(store.item(x)->modified != store.item(y)->modified);
        QCOMPARE(scalar(QStringLiteral("Select Count(*) From rb_item Where folder_id = -2")).toInt(), 2);

        // Both back into A, where the key would collide again.
        store.restaurar(x, a);
        store.restaurar(y, a);
        QCOMPARE(scalar(QStringLiteral("Select Count(*) From rb_item Where folder_id = %1 and item_name = 'Mesmo' "
                                       "and deleted is null").arg(a)).toInt(), 2);
        // A third one of that name in A.
        const int z = store.salvarNovo(a, QStringLiteral("Mesmo"), LayoutEditor().bytes());
        QVERIFY(z > 0);
        QCOMPARE(scalar(QStringLiteral("Select Count(Distinct modified) From rb_item")).toInt(), 3);
    }

    void deletesOnlyEmptyFolders()
    {
        TemplateStore store(db_->connection);
        const int cheia = newFolder(QStringLiteral("Cheia"));
        const int mae = newFolder(QStringLiteral("Mãe"));
        const int filha = newFolder(QStringLiteral("Filha"), mae);
        const int vazia = newFolder(QStringLiteral("Vazia"));
        const int item = store.salvarNovo(cheia, QStringLiteral("R"), LayoutEditor().bytes());

        QString motivo;
        QVERIFY(!store.excluirPasta(cheia, &motivo));
        QCOMPARE(motivo, QStringLiteral("A pasta não está vazia: contém 1 relatório(s)."));
        QVERIFY(!store.excluirPasta(mae, &motivo));
        QCOMPARE(motivo, QStringLiteral("A pasta não está vazia: contém 1 pasta(s)."));
        QVERIFY(store.excluirPasta(vazia, &motivo));
        QVERIFY(store.folderName(vazia).isEmpty());
        // Emptied: a layout in the recycle bin no longer holds its old folder.
        store.moverParaLixeira(item);
        QVERIFY(store.excluirPasta(cheia, nullptr));
        QVERIFY(store.excluirPasta(filha, nullptr));
        QVERIFY(store.excluirPasta(mae, nullptr));
        QCOMPARE(scalar(QStringLiteral("Select Count(*) From rb_folder")).toInt(), 0);
        QCOMPARE(store.item(item)->folderId, TemplateStore::kLixeira);
    }
};

QTEST_MAIN(TestTemplateStore)
#include "test_templatestore.moc"
