#include "console/barralocalizar.h"

#include "console/textsearch.h"
#include "ui/forms.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vantiro::console {

using ui::criar;

namespace {

QPushButton *botaoBusca(QWidget *pai, const QString &nome, const QString &texto)
{
    auto *b = criar<QPushButton>(pai, nome);
    b->setText(texto);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TBarraLocalizar::TBarraLocalizar(QPlainTextEdit *editor, int numero, QWidget *parent) : QFrame(parent), editor_(editor)
{
    const QString n = QString::number(numero);
    setObjectName(QStringLiteral("PnlLocalizar") + n);
    setFrameShape(QFrame::StyledPanel);
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(4, 2, 4, 2);
    coluna->setSpacing(2);

    auto *linha = new QHBoxLayout;
    linha->setSpacing(4);
    auto *rotulo = criar<QLabel>(this, QStringLiteral("LblLocalizar") + n);
    rotulo->setText(QStringLiteral("Localizar:"));
    EdtLocalizar = criar<QLineEdit>(this, QStringLiteral("EdtLocalizar") + n);
    EdtLocalizar->setMinimumWidth(120);
    EdtLocalizar->setClearButtonEnabled(true);
    BtnAnterior = botaoBusca(this, QStringLiteral("BtnAnterior") + n, QStringLiteral("Anterior"));
    BtnAnterior->setToolTip(QStringLiteral("Ocorrência anterior (Shift+Enter, Shift+F3)"));
    BtnProximo = botaoBusca(this, QStringLiteral("BtnProximo") + n, QStringLiteral("Próximo"));
    BtnProximo->setToolTip(QStringLiteral("Próxima ocorrência (Enter, F3)"));
    CkMaiusculas = criar<QCheckBox>(this, QStringLiteral("CkMaiusculas") + n);
    CkMaiusculas->setText(QStringLiteral("Diferenciar maiúsculas"));
    CkMaiusculas->setFocusPolicy(Qt::NoFocus);
    LblBusca = criar<QLabel>(this, QStringLiteral("LblBusca") + n);
    BtnFecharBusca = criar<QToolButton>(this, QStringLiteral("BtnFecharBusca") + n);
    BtnFecharBusca->setText(QStringLiteral("X"));
    BtnFecharBusca->setToolTip(QStringLiteral("Fechar (Esc)"));
    BtnFecharBusca->setFocusPolicy(Qt::NoFocus);
    linha->addWidget(rotulo);
    linha->addWidget(EdtLocalizar, 1);
    linha->addWidget(BtnAnterior);
    linha->addWidget(BtnProximo);
    linha->addWidget(CkMaiusculas);
    linha->addWidget(LblBusca, 1);
    linha->addWidget(BtnFecharBusca);
    coluna->addLayout(linha);

    LinhaSubstituir = new QWidget(this);
    LinhaSubstituir->setObjectName(QStringLiteral("LinhaSubstituir") + n);
    auto *linha2 = new QHBoxLayout(LinhaSubstituir);
    linha2->setContentsMargins(0, 0, 0, 0);
    linha2->setSpacing(4);
    auto *rotulo2 = criar<QLabel>(LinhaSubstituir, QStringLiteral("LblSubstituir") + n);
    rotulo2->setText(QStringLiteral("Substituir por:"));
    EdtSubstituir = criar<QLineEdit>(LinhaSubstituir, QStringLiteral("EdtSubstituir") + n);
    EdtSubstituir->setMinimumWidth(120);
    BtnSubstituir = botaoBusca(LinhaSubstituir, QStringLiteral("BtnSubstituir") + n, QStringLiteral("Substituir"));
    BtnSubstituirTodos = botaoBusca(LinhaSubstituir, QStringLiteral("BtnSubstituirTodos") + n, QStringLiteral("Substituir todos"));
    linha2->addWidget(rotulo2);
    linha2->addWidget(EdtSubstituir, 1);
    linha2->addWidget(BtnSubstituir);
    linha2->addWidget(BtnSubstituirTodos);
    linha2->addStretch(1);
    coluna->addWidget(LinhaSubstituir);

    // The two fields start at the same place.
    const int rotulos = std::max(rotulo->sizeHint().width(), rotulo2->sizeHint().width());
    rotulo->setFixedWidth(rotulos);
    rotulo2->setFixedWidth(rotulos);

    EdtLocalizar->installEventFilter(this);
    EdtSubstituir->installEventFilter(this);
    connect(BtnProximo, &QPushButton::clicked, this, &TBarraLocalizar::proximo);
    connect(BtnAnterior, &QPushButton::clicked, this, &TBarraLocalizar::anterior);
    connect(BtnSubstituir, &QPushButton::clicked, this, &TBarraLocalizar::substituir);
    connect(BtnSubstituirTodos, &QPushButton::clicked, this, &TBarraLocalizar::substituirTodos);
    connect(BtnFecharBusca, &QToolButton::clicked, this, &TBarraLocalizar::fechar);
    // Typing looks for the text from where the current occurrence begins.
    connect(EdtLocalizar, &QLineEdit::textEdited, this, [this] {
        if (!editor_)
            return;
        if (EdtLocalizar->text().isEmpty()) {
            informar(QString());
            return;
        }
        QTextCursor c = editor_->textCursor();
        c.setPosition(c.selectionStart());
        editor_->setTextCursor(c);
        buscar(false);
    });
    hide();
}

void TBarraLocalizar::mostrarLocalizar()
{
    mostrar(false);
}

void TBarraLocalizar::mostrarSubstituir()
{
    mostrar(true);
}

void TBarraLocalizar::mostrar(bool comSubstituir)
{
    LinhaSubstituir->setVisible(comSubstituir);
    show();
    if (editor_) {
        // A selection within one line is what to look for.
        const QString selecionado = editor_->textCursor().selectedText();
        if (!selecionado.isEmpty() && !selecionado.contains(QChar::ParagraphSeparator))
            EdtLocalizar->setText(selecionado);
    }
    informar(QString());
    EdtLocalizar->selectAll();
    if (comSubstituir && !EdtLocalizar->text().isEmpty()) {
        EdtSubstituir->setFocus();
        EdtSubstituir->selectAll();
    } else {
        EdtLocalizar->setFocus();
    }
}

void TBarraLocalizar::fechar()
{
    hide();
    if (editor_)
        editor_->setFocus();
}

Qt::CaseSensitivity TBarraLocalizar::sensibilidade() const
{
    return CkMaiusculas->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

void TBarraLocalizar::informar(const QString &texto, bool erro)
{
    LblBusca->setText(texto);
    QPalette p = LblBusca->palette();
    p.setColor(QPalette::WindowText, erro ? QColor(200, 0, 0) : palette().color(QPalette::WindowText));
    LblBusca->setPalette(p);
}

bool TBarraLocalizar::buscar(bool paraTras)
{
    if (!editor_)
        return false;
    const QString procurado = EdtLocalizar->text();
    if (procurado.isEmpty())
        return false;
    QTextCursor c = editor_->textCursor();
    const Achado a = localizarTexto(editor_->toPlainText(), procurado, paraTras ? c.selectionStart() : c.selectionEnd(),
                                    paraTras, sensibilidade());
    if (a.inicio < 0) {
        informar(NaoEncontrado, true);
        return false;
    }
    c.setPosition(a.inicio);
    c.setPosition(a.inicio + int(procurado.size()), QTextCursor::KeepAnchor);
    editor_->setTextCursor(c);
    editor_->ensureCursorVisible();
    informar(a.deuVolta ? DeuVolta : QString());
    return true;
}

bool TBarraLocalizar::proximo()
{
    return buscar(false);
}

bool TBarraLocalizar::anterior()
{
    return buscar(true);
}

bool TBarraLocalizar::selecaoEhOProcurado() const
{
    const QString selecionado = editor_->textCursor().selectedText();
    return !selecionado.isEmpty() && selecionado.compare(EdtLocalizar->text(), sensibilidade()) == 0;
}

bool TBarraLocalizar::substituir()
{
    if (!editor_ || EdtLocalizar->text().isEmpty())
        return false;
    bool trocou = false;
    if (selecaoEhOProcurado()) {
        QTextCursor c = editor_->textCursor();
        c.insertText(EdtSubstituir->text());
        editor_->setTextCursor(c);
        trocou = true;
    }
    const bool achou = buscar(false);
    if (trocou && !achou)
        informar(QStringLiteral("1 substituição"));
    return trocou || achou;
}

int TBarraLocalizar::substituirTodos()
{
    if (!editor_ || EdtLocalizar->text().isEmpty())
        return 0;
    const QString procurado = EdtLocalizar->text();
    const QList<int> inicios = todasAsOcorrencias(editor_->toPlainText(), procurado, sensibilidade());
    if (inicios.isEmpty()) {
        informar(NaoEncontrado, true);
        return 0;
    }
    // One edit block: one Ctrl+Z undoes them all. From the end, so earlier positions hold.
    QTextCursor c(editor_->document());
    c.beginEditBlock();
    for (qsizetype i = inicios.size() - 1; i >= 0; --i) {
        c.setPosition(inicios[i]);
        c.setPosition(inicios[i] + int(procurado.size()), QTextCursor::KeepAnchor);
        c.insertText(EdtSubstituir->text());
    }
    c.endEditBlock();
    editor_->setTextCursor(c);
    const int n = int(inicios.size());
    informar(n == 1 ? QStringLiteral("1 substituição") : QStringLiteral("%1 substituições").arg(n));
    return n;
}

bool TBarraLocalizar::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == EdtLocalizar || watched == EdtSubstituir) && event->type() == QEvent::ShortcutOverride) {
        auto *e = static_cast<QKeyEvent *>(event);
        if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_F3) {
            e->accept();
            return true;
        }
    }
    if ((watched == EdtLocalizar || watched == EdtSubstituir) && event->type() == QEvent::KeyPress) {
        auto *e = static_cast<QKeyEvent *>(event);
        const bool shift = e->modifiers() & Qt::ShiftModifier;
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (watched == EdtSubstituir)
                substituir();
            else
                buscar(shift);
            return true;
        case Qt::Key_F3:
            buscar(shift);
            return true;
        case Qt::Key_Escape:
            fechar();
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace vantiro::console
