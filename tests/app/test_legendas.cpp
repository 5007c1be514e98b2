// Every caption of the windows whole with the Tahoma-metric font the screens are laid out for:
// labels, panels used as buttons, buttons, check boxes, group titles, tab captions and the
// placeholders of empty edits, in the main window's tabs, the delivery window, the two registers,
// the report explorer and the designer. With VANTIRO_CAPTURAS naming a folder, each window is also
// written there as a PNG, to be looked at (run under Xvfb with QT_QPA_PLATFORM=xcb for the real
// window system's drawing).
#include "mainwindowfixture.h"

#include "deliveries/frmcadastro.h"
#include "deliveries/frmrealizarentrega.h"
#include "reports/designerwindow.h"
#include "reports/explorerwindow.h"
#include "reports/parameterdialog.h"
#include "reports/previewwindow.h"
#include "reports/report.h"
#include "reports/shipped.h"
#include "ui/idioma.h"
#include "ui/teclado.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>

using namespace vantiro;
using app::TFrmPrincipal;
using app::test::MainWindowFixture;

namespace {

QString nomeDe(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The captions of `janela` that its controls cut short, each as "control: caption (needs N, has M)".
QStringList legendasCortadas(QWidget *janela)
{
    QStringList cortadas;
    const auto anotar = [&](const QWidget *w, const QString &texto, int precisa, int tem) {
        if (precisa > tem)
            cortadas << QStringLiteral("%1: \"%2\" (precisa %3, tem %4)").arg(nomeDe(w), texto).arg(precisa).arg(tem);
    };
    for (QWidget *w : janela->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(janela) || w->width() <= 0)
            continue;
        const QFontMetrics fm(w->font());
        // A control laid out for Tahoma is drawn in the Tahoma-metric font, not a stand-in.
        if (w->font().family() == QLatin1String("Tahoma") && QFontInfo(w->font()).family() != QLatin1String("Tahoma"))
            cortadas << QStringLiteral("%1: fonte %2 em lugar de Tahoma").arg(nomeDe(w), QFontInfo(w->font()).family());
        if (auto *l = qobject_cast<QLabel *>(w)) {
            const QString texto = l->text();
            if (texto.isEmpty() || l->wordWrap() || Qt::mightBeRichText(texto) || !l->pixmap().isNull())
                continue;
            const QRect area = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
            anotar(l, texto, fm.horizontalAdvance(texto), area.width());
            anotar(l, texto + QStringLiteral(" [altura]"), fm.height(), area.height());
        } else if (auto *c = qobject_cast<QCheckBox *>(w)) {
            if (c->text().isEmpty())
                continue;
            QStyleOptionButton opcao;
            opcao.initFrom(c);
            const int indicador = c->style()->pixelMetric(QStyle::PM_IndicatorWidth, &opcao, c)
                                + c->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opcao, c);
            anotar(c, c->text(), indicador + fm.horizontalAdvance(c->text()), c->width());
        } else if (auto *b = qobject_cast<QPushButton *>(w)) {
            if (b->text().isEmpty())
                continue;
            const int margem = 2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
            anotar(b, b->text(), fm.horizontalAdvance(QString(b->text()).remove(QLatin1Char('&'))) + margem, b->width());
        } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
            if (!g->title().isEmpty())
                anotar(g, g->title(), fm.horizontalAdvance(g->title()) + 16, g->width());
        } else if (auto *t = qobject_cast<QTabBar *>(w)) {
            const int espaco = t->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, t);
            for (int i = 0; i < t->count(); ++i)
                anotar(t, t->tabText(i), fm.horizontalAdvance(t->tabText(i)) + espaco, t->tabRect(i).width());
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            if (e->placeholderText().isEmpty() || !e->text().isEmpty())
                continue;
            QStyleOptionFrame opcao;
            opcao.initFrom(e);
            const int moldura = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opcao, e) : 0;
            const QMargins m = e->textMargins();
            const int tem = e->width() - 2 * moldura - m.left() - m.right() - 4; // and the edit's own margin of 2 a side
            anotar(e, e->placeholderText(), fm.horizontalAdvance(e->placeholderText()), tem);
        }
    }
    return cortadas;
}

} // namespace

class TestLegendas : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> f;
    QString capturas;

    void capturar(QWidget *janela, const QString &nome)
    {
        if (capturas.isEmpty())
            return;
        QDir().mkpath(capturas);
        QVERIFY(janela->grab().save(QDir(capturas).filePath(nome + QStringLiteral(".png"))));
    }

    void conferir(QWidget *janela, const QString &nome)
    {
        QVERIFY(QTest::qWaitForWindowExposed(janela));
        capturar(janela, nome);
        const QStringList cortadas = legendasCortadas(janela);
        QVERIFY2(cortadas.isEmpty(), qPrintable(nome + QStringLiteral(": ") + cortadas.join(QStringLiteral("; "))));
    }

private slots:
    void initTestCase()
    {
        const ui::Idioma idioma = ui::usarPortugues(*QCoreApplication::instance());
        ui::usarTeclado(*qobject_cast<QApplication *>(QCoreApplication::instance())); // the focus frame in the pictures
        if (!idioma.tahomaRegistrada)
            QSKIP("no Tahoma-metric font here (Debian package fonts-wine)");
        capturas = qEnvironmentVariable("VANTIRO_CAPTURAS");
    }
    void init()
    {
        f = std::make_unique<MainWindowFixture>();
        f->writeConfig();
        f->start();
        QVERIFY(f->window().conectado());
        VT_TRY(f->exec(QStringLiteral("Insert Into Vantiro_FormasPagamento (Descricao) Values ('DINHEIRO'), ('PIX')")));
        VT_TRY(f->exec(QStringLiteral("Insert Into Vantiro_ValoresEncomendas (Descricao, Valor) "
                                      "Values ('CAIXA GRANDE ATE 30 KG', 1234.5), ('ENVELOPE', 5)")));
        f->takeBoxes();
    }
    void cleanup() { f.reset(); }

    // Each tab of the main window, chosen with a click on its caption.
    void mainWindowTabs()
    {
        TFrmPrincipal &w = f->window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTabBar *abas = w.PgCtrlAbas->tabBar();
        for (int i = 0; i < abas->count(); ++i) {
            QTest::mouseClick(abas, Qt::LeftButton, {}, abas->tabRect(i).center());
            QCOMPARE(w.PgCtrlAbas->currentIndex(), i);
            conferir(&w, QStringLiteral("principal-%1").arg(i + 1));
        }
    }

    void deliveryWindow()
    {
        auto *w = deliveries::TFrmRealizarEntrega::abrir(&f->window(), 0);
        conferir(w, QStringLiteral("realizar-entrega"));
    }

    void registers()
    {
        conferir(deliveries::TFrmCadastrarValoresEntregas::abrir(&f->window()), QStringLiteral("cadastro-valores"));
        conferir(deliveries::TFrmCadastrarFormasRecebimento::abrir(&f->window()), QStringLiteral("cadastro-formas"));
    }

    // The dialog that asks a report's parameters, with a date, a number and a long name.
    void parameterDialog()
    {
        reports::Parameter dia, valor, cliente;
        dia.name = QStringLiteral("Dia");
        dia.kind = QStringLiteral("date");
        valor.name = QStringLiteral("Valor_Minimo");
        valor.kind = QStringLiteral("number");
        cliente.name = QStringLiteral("Nome_Do_Cliente_Procurado");
        cliente.kind = QStringLiteral("text");
        reports::TParameterDialog dialogo(QStringLiteral("Fechamento do Dia"), {dia, valor, cliente}, &f->window());
        dialogo.show();
        conferir(&dialogo, QStringLiteral("parametros"));
    }

    // The preview, on the shipped receipt of a recorded delivery.
    void preview()
    {
        VT_TRY(f->exec(QStringLiteral("Insert Into Vantiro (Cliente, Fone, Ordem_FormaPagamento) Values ('ANA', '1', 1)")));
        for (const reports::ShippedLayout &s : reports::shippedLayouts())
            if (s.name == QLatin1String("Comprovante de Entrega")) {
                reports::Report r = reports::Report::load(s.bytes, s.name);
                r.setParameter(QStringLiteral("Ordem_Registro"), 1);
                reports::TPreviewWindow janela(r, *data::Conexao);
                janela.show();
                conferir(&janela, QStringLiteral("visualizacao"));
                return;
            }
        QFAIL("no shipped receipt");
    }

    void reportExplorerAndDesigner()
    {
        QVERIFY(f->window().FormKeyDown(Qt::Key_R, Qt::ControlModifier));
        reports::TExplorerWindow *e = reports::TExplorerWindow::aberta();
        QVERIFY(e);
        conferir(e, QStringLiteral("explorador"));
        reports::TDesignerWindow *d = reports::TDesignerWindow::abrirNovo(*data::Conexao, 0);
        QVERIFY(d);
        conferir(d, QStringLiteral("designer"));
        d->editor().markSaved();
        delete d;
        delete e;
    }
};

QTEST_MAIN(TestLegendas)
#include "test_legendas.moc"
