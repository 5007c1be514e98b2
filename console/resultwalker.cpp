#include "console/resultwalker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QSet>

namespace vantiro::console {

namespace {

QSet<const data::ResultModel *> &walking()
{
    static QSet<const data::ResultModel *> models;
    return models;
}

} // namespace

TResultWalker::TResultWalker(data::ResultModel &model, QWidget *dialogParent, const QString &caption)
    : model_(&model), walked_(&model), dialogParent_(dialogParent), caption_(caption)
{
    walking().insert(&model);
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { replaced_ = true; });
    connect(&model, &QObject::destroyed, this, [this] { replaced_ = true; });
    connect(&model, &data::ResultModel::fetchFailed, this, [this](const QString &message) { error_ = message; });
}

TResultWalker::~TResultWalker()
{
    walking().remove(walked_);
    delete progress_.data();
}

bool TResultWalker::isWalking(const data::ResultModel *model)
{
    return walking().contains(model);
}

void TResultWalker::breathe(int done, int total, const QString &label)
{
    if (chunkHook_)
        chunkHook_();
    if (!progress_) {
        progress_ = new QProgressDialog(label, QStringLiteral("Cancelar"), 0, total, dialogParent_);
        progress_->setWindowTitle(caption_);
        progress_->setWindowModality(Qt::NonModal);
        progress_->setMinimumDuration(700);
        progress_->setAutoClose(false);
        progress_->setAutoReset(false);
        connect(progress_.data(), &QProgressDialog::canceled, this, [this] { cancelled_ = true; });
    }
    if (progress_) {
        // a label is laid out again whenever it changes: only a dialog on screen gets the new one
        const bool shown = progress_->isVisible();
        if (shown)
            progress_->setLabelText(label);
        progress_->setMaximum(total);
        progress_->setValue(total == 0 ? 0 : done);
        if (!shown && progress_ && progress_->isVisible())
            progress_->setLabelText(label);
    }
    QCoreApplication::processEvents();
}

QList<int> TResultWalker::columnsOrAll(const QList<int> &columns) const
{
    if (!columns.isEmpty())
        return columns;
    QList<int> all;
    for (int i = 0; i < snapshot_.fields().size(); ++i)
        all.append(i);
    return all;
}

TResultWalker::Outcome TResultWalker::fetchAll()
{
    QElapsedTimer clock;
    clock.start();
    int blocks = 0;
    while (model_ && model_->canFetchMore()) {
        if (clock.elapsed() >= 40 || (++blocks % 16) == 0) {
            breathe(0, 0, QStringLiteral("Lendo registros: %1").arg(model_->rowCount()));
            clock.restart();
        }
        if (replaced_ || !model_)
            return Outcome::Replaced;
        if (cancelled_)
            return Outcome::Cancelled;
        model_->fetchMore();
    }
    if (replaced_ || !model_)
        return Outcome::Replaced;
    if (!error_.isEmpty())
        return Outcome::Failed;
    snapshot_ = model_->snapshot();
    return Outcome::Done;
}

TResultWalker::Outcome TResultWalker::visit(const std::function<void(const QVariantList &, int)> &visit)
{
    const int total = snapshot_.rowCount();
    for (int r = 0; r < total; ++r) {
        if (r % ChunkRows == 0 && r > 0) {
            breathe(r, total, QStringLiteral("Exportando registro %1 de %2").arg(r).arg(total));
            if (cancelled_)
                return Outcome::Cancelled;
        }
        visit(snapshot_.row(r), r);
    }
    if (progress_) {
        progress_->disconnect(this); // closing the dialog is not a cancel
        progress_->hide();
    }
    return cancelled_ ? Outcome::Cancelled : Outcome::Done;
}

} // namespace vantiro::console
