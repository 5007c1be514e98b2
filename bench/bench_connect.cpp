// Start-up of the application on an instance that is already provisioned: how long from starting
// the program until the "Conectar" indicator is green, and how long one reconnect ("Conectar"
// clicked) takes inside a running program.
//
// Process start to green: the real `vantiro` executable, copied into a temporary folder beside its
// own configuration file, is started with --quit-when-connected on the offscreen platform; one
// iteration is one whole run (process start, Qt start, window, connect sequence, first show, exit).
// The instance is provisioned once, in this process, before anything is timed.
#include "app/dmrbuilder.h"
#include "app/frmprincipal.h"
#include "data/connectionsingleton.h"
#include "data/inireader.h"
#include "data/notifier.h"
#include "ui/dialogservice.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace app = vantiro::app;
namespace data = vantiro::data;
using vantiro::ui::DialogService;

namespace {

QTemporaryDir *folder = nullptr;

QString programPath()
{
    return folder->filePath(QStringLiteral("vantiro"));
}

// Copies the program beside a configuration file of its own and provisions the instance by one
// start of the main window in this process. False, with a message, when anything goes wrong.
bool prepare()
{
    folder = new QTemporaryDir;
    if (!folder->isValid() || !QFile::copy(QStringLiteral(VANTIRO_BINARY), programPath())) {
        std::fprintf(stderr, "cannot copy %s into a temporary folder\n", VANTIRO_BINARY);
        return false;
    }
    QFile config(folder->filePath(QStringLiteral("Fenzora.Config.ini")));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write(QStringLiteral("[PARAMETROS]\nPROVEDOR=Embutido\nPASTA_BASE=%1/\n")
                     .arg(folder->filePath(QStringLiteral("instancia")))
                     .toUtf8());
    config.close();

    data::TIniReaderSingleton::setFolderForTesting(folder->path());
    DialogService::instance().setScripted(true); // the first start's "Base ... criada" box
    data::setNotifier(&DialogService::instance());
    app::TDMRBuilder dm;
    app::TFrmPrincipal window(dm);
    if (!window.conectado()) {
        for (const auto &s : DialogService::instance().shown())
            std::fprintf(stderr, "%s\n", qPrintable(s.text));
        return false;
    }
    return true;
}

void BM_ProcessStartToGreen(benchmark::State &state)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(programPath(), {QStringLiteral("--quit-when-connected")});
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "%s\n", p.readAll().constData());
            state.SkipWithError("vantiro did not end with a green indicator");
            break;
        }
    }
}

void BM_Reconnect(benchmark::State &state)
{
    app::TDMRBuilder dm;
    app::TFrmPrincipal window(dm);
    for (auto _ : state) {
        window.PnlConectarBaseClick();
        if (!window.conectado()) {
            state.SkipWithError("reconnecting did not end green");
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_ProcessStartToGreen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_Reconnect)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!prepare())
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (data::Conexao)
        data::Conexao->close();
    delete folder;
    return 0;
}
