#include "console/annotationpage.h"

#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace vantiro::console {

namespace {
const char *const kPropriedadeAnotacao = "vantiroAnotacao";
}

QWidget *CriaNovaAba(QTabWidget *Dono, const QString &nomeAba)
{
    auto *pagina = new QWidget(Dono);
    pagina->setObjectName(QStringLiteral("TabAnotacao%1").arg(Dono->count() + 1));
    pagina->setProperty(kPropriedadeAnotacao, true);
    auto *layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *editor = new QTextEdit(pagina);
    editor->setObjectName(QStringLiteral("RichEditAnotacao"));
    editor->setAcceptRichText(true);
    layout->addWidget(editor);
    Dono->addTab(pagina, nomeAba);
    Dono->setCurrentWidget(pagina);
    editor->setFocus();
    return pagina;
}

QTextEdit *editorDaAnotacao(QWidget *pagina)
{
    if (!pagina || !pagina->property(kPropriedadeAnotacao).toBool())
        return nullptr;
    return pagina->findChild<QTextEdit *>(QStringLiteral("RichEditAnotacao"));
}

} // namespace vantiro::console
