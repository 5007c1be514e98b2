// The one way windows and routines show message boxes and ask questions. In production it shows
// Qt dialogs; in tests it answers from a queue of scripted answers and records every text shown,
// so a test can assert the exact message and caption.
#pragma once

#include "data/notifier.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

class QWidget;

namespace vantiro::ui {

class DialogService : public data::Notifier {
public:
    enum class Kind { Plain, Error, Information, Confirmation, Question, TextInput, OpenFile, SaveFile, Choice };

    struct Shown {
        Kind kind;
        QString caption;
        QString text;
        QStringList options; // Choice: the entries offered, in order
        int preset = -1;     // Choice: the entry offered as chosen
    };

    static DialogService &instance();

    // data::Notifier
    void plain(const QString &text) override;
    void error(const QString &text) override;
    void information(const QString &text) override;
    void confirmation(const QString &text) override;

    // Yes/No question with a question icon; true for Yes.
    bool question(const QString &text, const QString &caption);
    // Yes/No/Cancel question ("Sim", "Não", "Cancelar"): true for Yes, false for No, nullopt for
    // Cancel. Scripted answers: "Yes", "No", "Cancel"; none queued counts as No.
    std::optional<bool> questionWithCancel(const QString &text, const QString &caption);
    // Text input; nullopt when cancelled.
    std::optional<QString> textInput(const QString &caption, const QString &label, const QString &initial = {});
    // Choice of one entry of a list (no free text), `current` offered as chosen; the chosen entry,
    // nullopt when cancelled. Scripted: the queued answer is the entry's text.
    std::optional<QString> choice(const QString &caption, const QString &label, const QStringList &options, int current);
    // File choice; empty when cancelled.
    QString openFile(const QString &caption, const QString &folder, const QString &filter);
    // Name for a file to write (the folder may carry a suggested file name); empty when cancelled.
    QString saveFile(const QString &caption, const QString &folder, const QString &filter);

    // ---- testing -----------------------------------------------------------------------
    // Scripted mode: nothing is shown; answers come from the queue (a question with no queued
    // answer counts as No, a text input as cancelled), and every box is recorded.
    void setScripted(bool on);
    bool scripted() const { return scripted_; }
    void queueAnswer(const QString &answer); // "Yes"/"No" for questions, the text for inputs, a path for files
    const std::vector<Shown> &shown() const { return shown_; }
    void clearShown() { shown_.clear(); }
    void setParentWindow(QWidget *w) { parent_ = w; }

private:
    DialogService() = default;
    void record(Kind kind, const QString &caption, const QString &text);
    void showBox(Kind kind, const QString &text); // one OK button, the kind's icon and caption
    std::optional<QString> takeAnswer();           // next scripted answer, nullopt when none
    QWidget *parentWindow() const;
    bool scripted_ = false;
    std::deque<QString> answers_;
    std::vector<Shown> shown_;
    QWidget *parent_ = nullptr;
};

} // namespace vantiro::ui
