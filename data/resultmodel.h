// A read-only table model over the current result set of a Query, for grids.
//
// Rows are read from the query as the view asks for them (canFetchMore/fetchMore), a block at
// a time, so a result of millions of rows opens at once. sort() orders the rows read so far on
// the client; rows read later are merged into that order. clearSort() returns to the order
// the server sent.
#pragma once

#include "data/fieldinfo.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QCollatorSortKey>
#include <QList>
#include <QVariant>

#include <vector>

namespace vantiro::data {

class Query;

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

    // Compares two values the way sort() does (negative, zero, positive); NULL is the smallest.
    int compare(const QVariant &a, const QVariant &b) const;

signals:
    // Reading more rows failed; the model keeps the rows it has and stops fetching.
    void fetchFailed(const QString &message);

private:
    bool lessThan(int a, int b) const; // source rows, in the current sort order
    void applyOrder(std::vector<int> order);
    void sortRange(std::vector<int>::iterator first, std::vector<int>::iterator last) const;
    void addSortKeys(int from);

    Query *query_ = nullptr;
    FieldList fields_;
    QList<QVariantList> rows_;   // in server order
    std::vector<int> order_;     // displayed row -> source row, while sorted
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool atEnd_ = true;
    QCollator collator_;
    std::vector<QCollatorSortKey> textKeys_; // sort keys of the sorted text column, by source row
};

} // namespace vantiro::data
