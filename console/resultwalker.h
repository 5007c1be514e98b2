// Walks the whole result of a grid for an export or a sort: reads the rows still on the server in
// blocks, then visits a frozen snapshot of the rows in display order. Between blocks the window
// processes its pending events and a progress dialog, shown when the work lasts, offers a cancel
// button. A result that is closed or replaced while its rows are still being read ends the walk
// (Replaced) without another read; the visit works on the snapshot, never on the live result.
#pragma once

#include "data/resultmodel.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace vantiro::console {

class TResultWalker : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Done, Cancelled, Replaced, Failed };

    // Rows handled between two looks at the event queue.
    static constexpr int ChunkRows = 512;

    TResultWalker(data::ResultModel &model, QWidget *dialogParent, const QString &caption);
    ~TResultWalker() override;

    // Reads every row of the result into the model and freezes them.
    Outcome fetchAll();
    const data::ResultModel::Snapshot &snapshot() const { return snapshot_; }
    // `columns` (field positions in grid order) as given, or every field of the snapshot in
    // result order when it is empty.
    QList<int> columnsOrAll(const QList<int> &columns) const;

    // Calls `visit` for each row of the snapshot, in display order. A visit that throws ends the
    // walk (the exception goes on to the caller).
    Outcome visit(const std::function<void(const QVariantList &row, int index)> &visit);

    // Asks the walk to stop at the next chunk, as the cancel button does.
    void cancel() { cancelled_ = true; }
    QString errorText() const { return error_; }

    // True while a walk over `model` is under way: a new run of its tab must wait.
    static bool isWalking(const data::ResultModel *model);
    // Status text of a tab whose run was refused because its result is being walked.
    static inline const QString AguardeExportacao = QStringLiteral("Aguarde o fim da exportação!");

    // Called at every chunk, before the event queue is looked at (tests start runs and cancels here).
    void setChunkHook(std::function<void()> hook) { chunkHook_ = std::move(hook); }

private:
    void breathe(int done, int total, const QString &label);

    QPointer<data::ResultModel> model_;
    const data::ResultModel *walked_;
    QPointer<QWidget> dialogParent_;
    QString caption_;
    QPointer<QProgressDialog> progress_; // a child of the window, which may go first
    data::ResultModel::Snapshot snapshot_;
    bool cancelled_ = false;
    bool replaced_ = false;
    QString error_;
    std::function<void()> chunkHook_;
};

} // namespace vantiro::console
