// The find and replace bar under a command editor: Ctrl+F opens it to find, Ctrl+H to find and
// replace. Enter (or "Próximo", F3) finds the next occurrence, Shift+Enter ("Anterior",
// Shift+F3) the one before, wrapping around the text; "Substituir" replaces the occurrence
// selected and finds the next, "Substituir todos" replaces every one as a single step Ctrl+Z
// takes back. Esc closes the bar and gives the editor back the focus.
#pragma once

#include <QFrame>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace vantiro::console {

class TBarraLocalizar : public QFrame {
    Q_OBJECT
public:
    // `numero` of the tab: the controls carry it in their names (EdtLocalizar1 ...).
    TBarraLocalizar(QPlainTextEdit *editor, int numero, QWidget *parent = nullptr);

    void mostrarLocalizar();  // Ctrl+F
    void mostrarSubstituir(); // Ctrl+H
    void fechar();            // Esc

    bool proximo();   // true when found
    bool anterior();
    bool substituir();
    int substituirTodos(); // how many were replaced

    QLineEdit *EdtLocalizar = nullptr;
    QLineEdit *EdtSubstituir = nullptr;
    QCheckBox *CkMaiusculas = nullptr;
    QPushButton *BtnProximo = nullptr;
    QPushButton *BtnAnterior = nullptr;
    QPushButton *BtnSubstituir = nullptr;
    QPushButton *BtnSubstituirTodos = nullptr;
    QToolButton *BtnFecharBusca = nullptr;
    QLabel *LblBusca = nullptr; // "Não encontrado", "3 substituições" ...
    QWidget *LinhaSubstituir = nullptr;

    static inline const QString NaoEncontrado = QStringLiteral("Não encontrado");
    static inline const QString DeuVolta = QStringLiteral("Continuou do outro extremo");

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void mostrar(bool comSubstituir);
    bool buscar(bool paraTras);
    bool selecaoEhOProcurado() const;
    Qt::CaseSensitivity sensibilidade() const;
    void informar(const QString &texto, bool erro = false);

    QPointer<QPlainTextEdit> editor_;
};

} // namespace vantiro::console
