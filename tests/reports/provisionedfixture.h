// What the explorer, designer and print routine tests share: an embedded instance in a temporary
// folder whose QN_Principal is provisioned as the connect sequence leaves it (the report tables, the
// folders App_Vantiro and App_VantiroRel with the shipped layouts, the application's tables), the
// report connection UniConnection1 pointed at it and not opened, the dialog service in scripted
// mode, and a connection of the test's own to look into the instance.
#pragma once

#include "data/testinstance.h" // tests/data
#include "ui/scriptedboxes.h"  // tests/ui

#include "data/connection.h"
#include "data/gerais.h"
#include "data/notifier.h"
#include "data/query.h"
#include "data/tablemanager.h"
#include "reports/explorerwindow.h"
#include "reports/printroutines.h"
#include "reports/report.h"
#include "ui/dialogservice.h"

#include <QAction>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

namespace vantiro::reports::test {

class ProvisionedFixture {
public:
    ProvisionedFixture()
    {
        QVERIFY2(dir_.isValid(), qPrintable(dir_.errorString()));
        ui::DialogService::instance().setScripted(true);
        data::setNotifier(&ui::DialogService::instance());
        QDir(dir_.path()).mkpath(instanceFolder());
        conexao_.setServer(instanceFolder());
        conexao_.setConnected(true);
        data::test::exec(conexao_, QStringLiteral("CREATE DATABASE QN_Principal"));
        conexao_.selectDatabase(QStringLiteral("QN_Principal"));
        data::TGerais gerais(conexao_);
        data::TTableManager tabelas(conexao_);
        prepararPastasRelatorios(gerais, tabelas, conexao_);
        tabelas.CreateGeneralParametersTable();
        tabelas.CreateValoresEncomendas();
        tabelas.CreateFormasPagamento();
        tabelas.CreateEntregas();
        // The report module's connection, as the connect sequence leaves it: on the instance and
        // QN_Principal, not opened.
        uni_.setObjectName(QStringLiteral("UniConnection1"));
        uni_.setServer(instanceFolder());
        uni_.setDatabase(QStringLiteral("QN_Principal"));
        registerReportConnection(uni_.objectName(), &uni_);
    }

    ~ProvisionedFixture()
    {
        if (reportConnection(uni_.objectName()) == &uni_)
            unregisterReportConnection(uni_.objectName());
        uni_.close();
        look_.reset();
        conexao_.close(); // the instance folder goes with the test
        data::setNotifier(nullptr);
        ui::DialogService::instance().setScripted(false);
    }

    ProvisionedFixture(const ProvisionedFixture &) = delete;
    ProvisionedFixture &operator=(const ProvisionedFixture &) = delete;

    QString folder() const { return dir_.path(); }
    QString instanceFolder() const { return dir_.filePath(QStringLiteral("instancia")); }

    // The connection the explorer and the designer run on (the application's shared connection).
    data::Connection &connection() { return conexao_; }
    // The report connection UniConnection1.
    data::Connection &uniConnection1() { return uni_; }

    // Opens the explorer as Ctrl+R in the main window does: the report settings on the connection,
    // then the one explorer.
    TExplorerWindow &openExplorer()
    {
        TReportBuilderSetting(conexao_).InitDB();
        TExplorerWindow *e = TExplorerWindow::abrir(conexao_);
        if (!e)
            qFatal("explorer not open");
        return *e;
    }

    // Boxes shown since the last call, as "<kind>: <text>".
    QStringList takeBoxes() { return ui::test::takeBoxes(); }

    // A connection of the test's own to QN_Principal of the instance.
    data::Connection &look()
    {
        if (!look_)
            look_ = data::test::connectTo(instanceFolder(), QStringLiteral("QN_Principal"));
        return *look_;
    }
    QVariant scalar(const QString &sql, const data::Parameters &params = {})
    {
        return data::test::scalar(look(), sql, params);
    }
    int count(const QString &table) { return scalar(QStringLiteral("Select Count(*) From ") + table).toInt(); }
    void exec(const QString &sql) { data::test::exec(look(), sql); }

private:
    QTemporaryDir dir_;
    data::Connection conexao_;
    data::Connection uni_;
    std::unique_ptr<data::Connection> look_;
};

// The first folder and the first layout of a name, read through `look`; 0 when there is none.
inline int folderId(data::Connection &look, const QString &name)
{
    return data::test::scalar(look, QStringLiteral("Select Min(folder_id) From rb_folder Where folder_name = @Nome"),
                              {{QStringLiteral("Nome"), name}})
        .toInt();
}
inline int itemId(data::Connection &look, const QString &name)
{
    return data::test::scalar(look, QStringLiteral("Select Min(item_id) From rb_item Where item_name = @Nome"),
                              {{QStringLiteral("Nome"), name}})
        .toInt();
}

// What the explorer lists: the folder tree, top to bottom, and the chosen folder's layouts.
inline QStringList folderNames(const TExplorerWindow &e)
{
    QStringList names;
    for (QTreeWidgetItemIterator it(e.TreePastas); *it; ++it)
        names << (*it)->text(0);
    return names;
}
inline QStringList itemNames(const TExplorerWindow &e)
{
    QStringList names;
    for (int i = 0; i < e.ListItens->topLevelItemCount(); ++i)
        names << e.ListItens->topLevelItem(i)->text(0);
    return names;
}

// A click on the tool bar's button of `action`, which must be enabled.
inline void clickAction(QToolBar *bar, QAction *action)
{
    QWidget *button = bar->widgetForAction(action);
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}
// A click on the folder or the layout named `name`.
inline void chooseFolder(TExplorerWindow &e, const QString &name)
{
    const auto found = e.TreePastas->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    QVERIFY(!found.isEmpty());
    e.TreePastas->scrollToItem(found.first());
    QTest::mouseClick(e.TreePastas->viewport(), Qt::LeftButton, {}, e.TreePastas->visualItemRect(found.first()).center());
    QCOMPARE(e.TreePastas->currentItem(), found.first());
}
inline void chooseItem(TExplorerWindow &e, const QString &name)
{
    const auto found = e.ListItens->findItems(name, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    QTest::mouseClick(e.ListItens->viewport(), Qt::LeftButton, {}, e.ListItens->visualItemRect(found.first()).center());
    QCOMPARE(e.ListItens->currentItem(), found.first());
}

} // namespace vantiro::reports::test
