// A read-only table model over the current result set of a Query, for grids.
//
// Rows are read from the query as the view asks for them (canFetchMore/fetchMore), a block at
// a time, so a result of millions of rows opens at once. sort() orders the rows read so far on
// the client; rows read later are merged into that order. clearSort() returns to the order
// the server sent.
#pragma once

#include "data/fieldinfo.h"

#include <QAbstractTableModel>
#include <QList>
#include <QVariant>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace vantiro::data {

class Query;

// Writes the rows edited in a ResultModel back to where they came from. The model asks it which
// columns accept changes and hands it each changed, added or deleted row; every method may throw
// DbError with the server's text, and the model then keeps the technician's change.
class RowWriteBack {
public:
    virtual ~RowWriteBack();
    // A new result is shown (`query` null when none).
    virtual void attach(const Query *query, const FieldList &fields) = 0;
    virtual bool canWrite(int column) const = 0;
    virtual bool canInsert() const = 0;
    virtual bool canDelete() const = 0;
    // Each returns the row as stored (keys and server defaults filled in where it can tell).
    // `column` is the column the cursor was on when the write was asked for.
    virtual QVariantList update(const QVariantList &original, const QVariantList &changed, int column) = 0;
    virtual QVariantList insert(const QVariantList &values) = 0;
    virtual void remove(const QVariantList &original) = 0;
};

class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int FetchBlockSize = 256;

    explicit ResultModel(QObject *parent = nullptr);
    ~ResultModel() override;

    // Shows the current result set of `query`, which must be open (or null to empty the model).
    // The model reads the rows through the query's cursor, so the query must stay open, and
    // alive, while the model is in use. The first block is read at once.
    void setQuery(Query *query);
    Query *query() const { return query_; }
    void clear() { setQuery(nullptr); }

    const FieldList &fields() const { return fields_; }
    // Value at a row as displayed (after sorting); a null QVariant of the field's type for NULL.
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString &fieldName) const;
    // Position of a displayed row in the order the server sent the rows.
    int sourceRow(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;

    // Stable sort of the rows read so far: NULLs first when ascending (last when descending),
    // numbers as numbers, texts case-insensitively in Portuguese order, dates as dates.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Back to the server's order.
    void clearSort();
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    // ---- editing (only with a write-back) -------------------------------------------------
    // Cells of the columns the write-back accepts become editable. A change is held in the
    // model as the pending row until post() writes it; only one row is pending at a time.
    void setWriteBack(std::shared_ptr<RowWriteBack> writeBack);
    RowWriteBack *writeBack() const { return writeBack_.get(); }
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Adds one empty row after the last one, pending as new (`row` and `count` are ignored
    // beyond count 1: rows are added one at a time, at the end).
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    // Deletes the row from its table first, then from the model; false (and writeFailed) when
    // the server refuses. A pending new row is just dropped.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    int pendingRow() const; // displayed position of the pending row; -1 when nothing is pending
    bool pendingIsNew() const { return pendingNew_; }
    // Writes the pending row; true when nothing was pending or the write went through. On a
    // refusal emits writeFailed and keeps the row with its changes.
    bool post(int column = -1);
    // Drops the pending changes: the row gets its values back, a new row goes away.
    void cancelPending();

    // Compares two values the way sort() does (negative, zero, positive); NULL is the smallest.
    int compare(const QVariant &a, const QVariant &b) const;

    // The rows read so far, in display order, frozen: later reads, sorts, edits or a new query of
    // the model do not change it (the row lists are shared, not copied).
    class Snapshot {
    public:
        const FieldList &fields() const { return fields_; }
        int rowCount() const { return int(rows_.size()); }
        const QVariantList &row(int displayed) const
        {
            return rows_[order_.empty() ? displayed : order_[size_t(displayed)]];
        }

    private:
        friend class ResultModel;
        FieldList fields_;
        QList<QVariantList> rows_;
        std::vector<int> order_;
    };
    Snapshot snapshot() const;

    // A sort prepared on the rows read so far that can run on another thread while the model
    // goes on being used; adoptSort() then shows its order, unless the rows changed meanwhile.
    class SortJob {
    public:
        // Sorts; false when `cancel` was set before it finished.
        bool run(const std::atomic_bool &cancel);

    private:
        friend class ResultModel;
        int column_ = -1;
        Qt::SortOrder order_ = Qt::AscendingOrder;
        QList<QVariantList> rows_;
        bool textColumn_ = false;
        std::vector<std::string> keys_;
        std::vector<int> result_;
    };
    SortJob prepareSort(int column, Qt::SortOrder order) const;
    // True when the job's order was adopted; false (nothing changed) when the rows differ.
    bool adoptSort(SortJob &&job);

signals:
    // Reading more rows failed; the model keeps the rows it has and stops fetching.
    void fetchFailed(const QString &message);
    // The write-back refused a write; the text is the server's.
    void writeFailed(const QString &message);

protected:
    // For models that edit their rows. Rows are addressed in display order; a sort stays as it
    // is (an edited or added row keeps its place until the next sort).
    QVariantList rowValues(int row) const;
    void setRowValues(int row, const QVariantList &values);
    // Adds a row after the last displayed one and returns its displayed position.
    int appendRowValues(const QVariantList &values);
    void removeDisplayedRow(int row);

private:
    bool lessThan(int a, int b) const; // source rows, in the current sort order
    void applyOrder(std::vector<int> order);
    void sortRange(std::vector<int>::iterator first, std::vector<int>::iterator last) const;
    void addSortKeys(int from);

    void dropPending();

    std::shared_ptr<RowWriteBack> writeBack_;
    int pendingSource_ = -1; // the pending row, in server order
    bool pendingNew_ = false;
    QVariantList pendingOriginal_;

    Query *query_ = nullptr;
    FieldList fields_;
    QList<QVariantList> rows_;   // in server order
    std::vector<int> order_;     // displayed row -> source row, while sorted
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool atEnd_ = true;
    std::vector<std::string> textKeys_; // texts of the sorted text column as UTF-8, by source row
};

} // namespace vantiro::data
