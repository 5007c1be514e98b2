// What the console tests share: a temporary folder with the configuration file and the embedded
// instance, the shared connection Conexao on it, the dialog service in scripted mode, a connection
// of the test's own, and the console window shown offscreen.
#pragma once

#include "data/testinstance.h" // VT_TRY
#include "console/commandtab.h"
#include "console/editorstore.h"
#include "console/frmcomandobanco.h"
#include "console/schemabrowser.h"
#include "data/connection.h"
#include "data/connectionsingleton.h"
#include "data/dberror.h"
#include "data/inireader.h"
#include "data/notifier.h"
#include "data/query.h"
#include "data/resultmodel.h"
#include "data/systemopen.h"
#include "ui/dialogservice.h"
#include "ui/panelbutton.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QTimer>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace vantiro::console::test {

using ui::DialogService;

// A right click as the desktop delivers it: the button press, the request for the context menu
// that the press raises, then the release.
inline void rightClick(QWidget *widget, QPoint pos)
{
    QTest::mousePress(widget, Qt::RightButton, {}, pos);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &menu);
    QTest::mouseRelease(widget, Qt::RightButton, {}, pos);
}

class ConsoleFixture {
public:
    explicit ConsoleFixture(const QString &extraConfig = QString())
    {
        QVERIFY2(dir_.isValid(), qPrintable(dir_.errorString()));
        savedHome_ = qgetenv("HOME");
        qputenv("HOME", dir_.path().toUtf8());
        data::TIniReaderSingleton::setFolderForTesting(dir_.path());
        TEditorStore::setFolderForTesting(dir_.filePath(QStringLiteral("config")));
        QFile f(dir_.filePath(QStringLiteral("Fenzora.Config.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[PARAMETROS]\nPROVEDOR=Embutido\nPASTA_BASE=%1/\n%2")
                    .arg(instanceFolder(), extraConfig)
                    .toUtf8());
        f.close();
        DialogService::instance().setScripted(true);
        data::setNotifier(&DialogService::instance());
        data::setOpenWithSystemHook([](const QString &, bool) {});
        data::Conexao = data::TConnectionSingleton::GetInstance();
        QVERIFY(data::Conexao->isConnected());
    }

    ~ConsoleFixture()
    {
        window_.reset();
        look_.reset();
        if (data::Conexao)
            data::Conexao->close();
        data::setOpenWithSystemHook({});
        data::setNotifier(nullptr);
        DialogService::instance().setScripted(false);
        data::TIniReaderSingleton::setFolderForTesting(QString());
        TEditorStore::setFolderForTesting(QString());
        qputenv("HOME", savedHome_);
    }

    ConsoleFixture(const ConsoleFixture &) = delete;
    ConsoleFixture &operator=(const ConsoleFixture &) = delete;

    QString folder() const { return dir_.path(); }
    QString instanceFolder() const { return dir_.filePath(QStringLiteral("instancia")); }

    // A console window, shown (so FormShow has run); "end the application" is recorded.
    TFrmComandoBanco &open()
    {
        window_ = std::make_unique<TFrmComandoBanco>();
        window_->EncerrarAplicacao = [this] { ++endRequests; };
        window_->resize(1366, 768);
        window_->show();
        return *window_;
    }
    TFrmComandoBanco &window() { return *window_; }
    void close() { window_.reset(); }

    // Chooses `database` in LBoxBases as a click would.
    void choose(const QString &database)
    {
        QListWidget *list = window_->LBoxBases;
        const QList<QListWidgetItem *> found = list->findItems(database, Qt::MatchExactly);
        QVERIFY2(!found.isEmpty(), qPrintable(database + QStringLiteral(" is not listed")));
        if (list->currentItem() == found.first() && found.first()->isSelected())
            window_->LBoxBasesClick(); // chosen again, as a click on the highlighted entry does
        else
            list->setCurrentItem(found.first()); // the change of highlight chooses it
    }

    // Boxes shown since the last call, as "<caption>|<text>".
    QStringList takeBoxes()
    {
        QStringList boxes;
        for (const DialogService::Shown &s : DialogService::instance().shown())
            boxes << s.caption + QLatin1Char('|') + s.text;
        DialogService::instance().clearShown();
        return boxes;
    }

    // A connection of the test's own to the instance (current database master until USE).
    data::Connection &look()
    {
        if (!look_) {
            look_ = std::make_unique<data::Connection>();
            look_->setServer(instanceFolder());
            look_->setConnected(true);
        }
        return *look_;
    }
    void exec(const QString &sql)
    {
        data::Query q(&look());
        q.setSql(sql);
        q.execSql();
    }
    QVariant scalar(const QString &sql)
    {
        data::Query q(&look());
        q.setSql(sql);
        q.open();
        return q.isEof() ? QVariant() : q.value(0);
    }
    QStringList listed(QListWidget *list) const
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        return items;
    }

    // True when the engine runs `sql` (a probe for statements it may not support yet).
    bool engineRuns(const QString &sql, QString *error = nullptr)
    {
        try {
            exec(sql);
            return true;
        } catch (const data::DbError &e) {
            if (error)
                *error = e.message();
            return false;
        }
    }

    int endRequests = 0;

private:
    QTemporaryDir dir_;
    QByteArray savedHome_;
    std::unique_ptr<TFrmComandoBanco> window_;
    std::unique_ptr<data::Connection> look_;
};

} // namespace vantiro::console::test

