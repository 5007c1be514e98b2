// The report data module: the report engine's components and the connection its layouts' data
// queries run on. Created at start-up before the main window, whose connect sequence re-points
// UniConnection1 at the server and login of Conexao and the database QN_Principal.
#pragma once

#include "data/connection.h"

#include <QObject>

namespace vantiro::app {

class TDMRBuilder : public QObject {
    Q_OBJECT
public:
    // Registers UniConnection1 as the report connection "UniConnection1"; the destructor
    // unregisters it.
    explicit TDMRBuilder(QObject *parent = nullptr);
    ~TDMRBuilder() override;

    // Never opened here: the connect sequence only sets its server, login and database. A data
    // set that names it opens it on first use, and it stays open.
    data::Connection UniConnection1;
};

// The module of the running program; set by main before the main window is created.
extern TDMRBuilder *DMRBuilder;

} // namespace vantiro::app
