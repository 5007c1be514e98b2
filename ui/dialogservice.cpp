#include "ui/dialogservice.h"

#include <algorithm>

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace vantiro::ui {

namespace {

// Captions of the boxes that carry no caption of their own: the toolkit's titles for the kind,
// in the language of the user interface.
QString captionFor(DialogService::Kind kind)
{
    switch (kind) {
    case DialogService::Kind::Error:
        return QStringLiteral("Erro");
    case DialogService::Kind::Information:
        return QStringLiteral("Informação");
    case DialogService::Kind::Confirmation:
        return QStringLiteral("Confirmação");
    default:
        return QStringLiteral("Vantiro");
    }
}

QMessageBox::Icon iconFor(DialogService::Kind kind)
{
    switch (kind) {
    case DialogService::Kind::Error:
        return QMessageBox::Critical;
    case DialogService::Kind::Information:
        return QMessageBox::Information;
    case DialogService::Kind::Confirmation:
        return QMessageBox::Question;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

DialogService &DialogService::instance()
{
    static DialogService service;
    return service;
}

void DialogService::record(Kind kind, const QString &caption, const QString &text)
{
    if (scripted_)
        shown_.push_back({kind, caption, text, {}, -1});
}

QWidget *DialogService::parentWindow() const
{
    // The window the user is working in comes first, so a box raised from the console or the
    // designer stays on top of it; the main window is the fallback when none is active.
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return parent_;
}

void DialogService::showBox(Kind kind, const QString &text)
{
    const QString caption = captionFor(kind);
    record(kind, caption, text);
    if (scripted_)
        return;
    QMessageBox box(iconFor(kind), caption, text, QMessageBox::Ok, parentWindow());
    box.exec();
}

void DialogService::plain(const QString &text)
{
    showBox(Kind::Plain, text);
}

void DialogService::error(const QString &text)
{
    showBox(Kind::Error, text);
}

void DialogService::information(const QString &text)
{
    showBox(Kind::Information, text);
}

void DialogService::confirmation(const QString &text)
{
    showBox(Kind::Confirmation, text);
}

bool DialogService::question(const QString &text, const QString &caption)
{
    record(Kind::Question, caption, text);
    if (scripted_) {
        const std::optional<QString> answer = takeAnswer();
        return answer && answer->compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
    }
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parentWindow());
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<bool> DialogService::questionWithCancel(const QString &text, const QString &caption)
{
    record(Kind::Question, caption, text);
    if (scripted_) {
        const std::optional<QString> answer = takeAnswer();
        if (answer && answer->compare(QLatin1String("Cancel"), Qt::CaseInsensitive) == 0)
            return std::nullopt;
        return answer && answer->compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
    }
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    parentWindow());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Sim"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Não"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancelar"));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    const int answer = box.exec();
    if (answer == QMessageBox::Yes)
        return true;
    if (answer == QMessageBox::No)
        return false;
    return std::nullopt;
}

std::optional<QString> DialogService::textInput(const QString &caption, const QString &label, const QString &initial)
{
    record(Kind::TextInput, caption, label);
    if (scripted_)
        return takeAnswer();
    bool ok = false;
    const QString text = QInputDialog::getText(parentWindow(), caption, label, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> DialogService::choice(const QString &caption, const QString &label, const QStringList &options,
                                            int current)
{
    if (scripted_) {
        shown_.push_back({Kind::Choice, caption, label, options, current});
        const std::optional<QString> answer = takeAnswer();
        if (answer && !options.contains(*answer))
            return std::nullopt;
        return answer;
    }
    bool ok = false;
    const QString text = QInputDialog::getItem(parentWindow(), caption, label, options, std::max(0, current), false, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

QString DialogService::openFile(const QString &caption, const QString &folder, const QString &filter)
{
    record(Kind::OpenFile, caption, folder);
    if (scripted_)
        return takeAnswer().value_or(QString());
    return QFileDialog::getOpenFileName(parentWindow(), caption, folder, filter);
}

QString DialogService::saveFile(const QString &caption, const QString &folder, const QString &filter)
{
    record(Kind::SaveFile, caption, folder);
    if (scripted_)
        return takeAnswer().value_or(QString());
    return QFileDialog::getSaveFileName(parentWindow(), caption, folder, filter);
}

void DialogService::setScripted(bool on)
{
    // Switching the mode starts a new script: answers and records of the previous one are gone.
    scripted_ = on;
    answers_.clear();
    shown_.clear();
}

void DialogService::queueAnswer(const QString &answer)
{
    answers_.push_back(answer);
}

std::optional<QString> DialogService::takeAnswer()
{
    if (answers_.empty())
        return std::nullopt;
    QString answer = answers_.front();
    answers_.pop_front();
    return answer;
}

} // namespace vantiro::ui
