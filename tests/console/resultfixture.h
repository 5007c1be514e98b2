// What the result and export tests share: an embedded instance in a temporary folder with a
// connection, an export folder, the dialog service in scripted mode and a recorder of the files
// handed to the system's program.
#pragma once

#include "data/connection.h"
#include "data/dberror.h"
#include "data/notifier.h"
#include "data/query.h"
#include "data/resultmodel.h"
#include "data/systemopen.h"
#include "data/testinstance.h"
#include "ui/dialogservice.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace vantiro::console::test {

class ResultFixture {
public:
    ResultFixture()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QVERIFY(exportDir_.isValid());
        connection = instance_.connect();
        ui::DialogService::instance().setScripted(true);
        ui::DialogService::instance().clearShown();
        data::setNotifier(&ui::DialogService::instance());
        data::setOpenWithSystemHook([this](const QString &path, bool) { opened << path; });
    }

    ~ResultFixture()
    {
        model.reset();
        query.reset();
        data::setOpenWithSystemHook({});
        data::setNotifier(nullptr);
        ui::DialogService::instance().setScripted(false);
        connection.reset();
    }

    QString folder() const { return exportDir_.path() + QLatin1Char('/'); }
    QString instanceFolder() const { return instance_.folder(); }

    void exec(const QString &sql) { VT_TRY(data::test::exec(*connection, sql)); }

    // Opens `sql` on the fixture's query and shows it in the fixture's model.
    data::ResultModel &open(const QString &sql)
    {
        query = std::make_unique<data::Query>(connection.get());
        query->setSql(sql);
        try {
            query->open();
        } catch (const data::DbError &e) {
            qFatal("%s", qPrintable(e.message()));
        }
        if (!model)
            model = std::make_unique<data::ResultModel>();
        model->setQuery(query.get());
        return *model;
    }

    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }

    std::vector<ui::DialogService::Shown> shown() const { return ui::DialogService::instance().shown(); }

    std::unique_ptr<data::Connection> connection;
    std::unique_ptr<data::Query> query;
    std::unique_ptr<data::ResultModel> model;
    QStringList opened;

private:
    data::test::TestInstance instance_;
    QTemporaryDir exportDir_;
};

} // namespace vantiro::console::test
