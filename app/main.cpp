// Vantiro: start-up. The report data module comes first, because creating the main window already
// runs the connect sequence, which re-points the module's connection.
//
// Options:
//   --quit-when-connected   end as soon as the main window has been shown after its first connect
//                           sequence: exit status 0 when the indicator is green, 1 otherwise
//                           (timing of start-up, scripted checks of an installation). It runs
//                           unattended: message boxes are not shown but written to standard error.
#include "app/dmrbuilder.h"
#include "app/frmprincipal.h"
#include "data/localzone.h"
#include "data/notifier.h"
#include "ui/dialogservice.h"
#include "ui/idioma.h"
#include "ui/teclado.h"

#include <QApplication>
#include <QTimer>

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstdio>

namespace {

// The process holds the SQL Server password in memory: it leaves no core file behind, and other
// processes of the same user cannot attach to it or read its memory.
void semCoreDump()
{
    const rlimit zero{0, 0};
    setrlimit(RLIMIT_CORE, &zero);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

} // namespace

int main(int argc, char *argv[])
{
    semCoreDump();
    vantiro::data::pinLocalTimeZone();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantiro"));
    QApplication::setApplicationVersion(QStringLiteral("2.2.0.0"));
    vantiro::ui::usarPortugues(application);
    vantiro::ui::usarTeclado(application);
    const bool quitWhenConnected = QApplication::arguments().contains(QStringLiteral("--quit-when-connected"));

    vantiro::data::setNotifier(&vantiro::ui::DialogService::instance());
    if (quitWhenConnected) vantiro::ui::DialogService::instance().setScripted(true);

    using namespace vantiro::app;
    DMRBuilder = new TDMRBuilder;
    FrmPrincipal = new TFrmPrincipal(*DMRBuilder);
    vantiro::ui::DialogService::instance().setParentWindow(FrmPrincipal);
    FrmPrincipal->show();

    if (quitWhenConnected) {
        for (const auto &box : vantiro::ui::DialogService::instance().shown())
            std::fprintf(stderr, "%s\n", qPrintable(box.text));
        const int status = FrmPrincipal->conectado() ? 0 : 1;
        QTimer::singleShot(0, &application, [status] { QApplication::exit(status); });
    }
    return application.exec();
}
