/*
 * Rows read through a Query's cursor stay in rows_ in arrival order, and sorting only changes
 * order_, which maps displayed rows to positions in rows_; an empty order_ means the two are the
 * same. fetchMore() appends a block and merges it into the current sort, sort() and adoptSort()
 * put a whole new order in place, and applyOrder() installs it and moves the persistent indexes.
 * The pending row is remembered by source position, so reordering does not disturb it, but
 * removing a row has to shift it. setData() holds one changed row until post() hands it to the
 * write-back.
 */
#include "data/resultmodel.h"

#include "data/dberror.h"
#include "data/query.h"
#include "engine/sqltypes.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <algorithm>

namespace vantiro::data {

namespace {

enum class Family { Null, Integer, Real, Text, DateTime, Date, Time, Bytes, Other };

Family familyOf(const QVariant &v)
{
    // Tested before the type, because a null variant can still carry a type: a null int is Null
    // here, not Integer.
    if (v.isNull())
        return Family::Null;
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return Family::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return Family::Real;
    case QMetaType::QString:
    case QMetaType::QChar:
        return Family::Text;
    case QMetaType::QDateTime:
        return Family::DateTime;
    case QMetaType::QDate:
        return Family::Date;
    case QMetaType::QTime:
        return Family::Time;
    case QMetaType::QByteArray:
        return Family::Bytes;
    default:
        return Family::Other;
    }
}

bool isNumber(Family f)
{
    return f == Family::Integer || f == Family::Real;
}

// Texts compare as the server's character columns do (engine::compareText: case ignored, accents
// kept, trailing blanks ignored), on their UTF-8 bytes.
std::string textKey(const QVariant &v)
{
    return v.toString().toStdString();
}

template<typename T>
int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

RowWriteBack::~RowWriteBack() = default;

ResultModel::ResultModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

ResultModel::~ResultModel() = default;

void ResultModel::setQuery(Query *query)
{
    beginResetModel();
    dropPending();
    query_ = query;
    fields_ = query ? query->fields() : FieldList();
    rows_.clear();
    order_.clear();
    textKeys_.clear();
    sortColumn_ = -1;
    sortOrder_ = Qt::AscendingOrder;
    atEnd_ = !query || !query->isOpen() || query->isEof();
    if (writeBack_)
        writeBack_->attach(query, fields_);
    endResetModel();
    // Must come after endResetModel(): fetchMore() announces inserted rows, and that may not be
    // nested inside a reset.
    fetchMore();
}

int ResultModel::sourceRow(int row) const
{
    // With order_ {2, 0, 1}, displayed row 0 gives source row 2. Callers test for -1 before they
    // index rows_.
    if (row < 0 || row >= rows_.size())
        return -1;
    return order_.empty() ? row : order_[size_t(row)];
}

QVariant ResultModel::value(int row, int column) const
{
    const int source = sourceRow(row);
    if (source < 0 || column < 0 || column >= fields_.size())
        return {};
    const QVariantList &r = rows_[source];
    // A row may hold fewer values than there are fields; the missing ones read as nulls of the
    // field's type.
    return column < r.size() ? r[column] : QVariant(fields_[column].metaType());
}

QVariant ResultModel::value(int row, const QString &fieldName) const
{
    for (qsizetype i = 0; i < fields_.size(); ++i) {
        // When two columns share a name, the first one wins. An unknown name gives an invalid
        // variant, not a typed null.
        if (fields_[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return value(row, int(i));
    }
    return {};
}

int ResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int ResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(fields_.size());
}

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= fields_.size())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant v = value(index.row(), index.column());
        // A typed null becomes an invalid variant for display, while EditRole passes it on with
        // its type.
        return v.isNull() ? QVariant() : v;
    }
    case Qt::EditRole:
        return value(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (fields_[index.column()].isNumeric())
            return QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= fields_.size())
            return {};
        return fields_[section].name;
    }
    return section + 1;
}

Qt::ItemFlags ResultModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (writeBack_ && writeBack_->canWrite(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool ResultModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !atEnd_ && query_;
}

void ResultModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // The block is read before any insert is announced, since beginInsertRows() needs the final
    // row count and reading may throw halfway. Rows read before a failure are still added, and the
    // error is emitted last.
    QList<QVariantList> block;
    QString error;
    try {
        while (block.size() < FetchBlockSize && !query_->isEof()) {
            block.append(query_->row());
            query_->next();
        }
        // Asked right after the last next(), so a result of exactly 256 rows is known to be
        // finished without another, empty fetch.
        atEnd_ = query_->isEof();
    } catch (const DbError &e) {
        // Makes canFetchMore() false, so the view does not keep asking a cursor that has failed.
        atEnd_ = true;
        error = e.message();
    }

    if (!block.isEmpty()) {
        const int first = int(rows_.size());
        beginInsertRows(QModelIndex(), first, first + int(block.size()) - 1);
        rows_.append(std::move(block));
        // order_ must cover the new rows before endInsertRows(), because views may read them from
        // then on. They first appear at the end, in arrival order, and the merge below moves them.
        if (sortColumn_ >= 0) {
            for (int r = first; r < rows_.size(); ++r)
                order_.push_back(r);
        }
        endInsertRows();

        if (sortColumn_ >= 0) {
            // Merge the new rows into the current order.
            addSortKeys(first);
            // Works on a copy: applyOrder() still needs the old order_ to find out which source
            // rows the persistent indexes stand for. If rows 0 and 1 hold 10 and 30 and the new
            // row 2 holds 20, {0, 1, 2} becomes {0, 2, 1}.
            std::vector<int> order = order_;
            const auto middle = order.begin() + first;
            sortRange(middle, order.end());
            // On equal values the merge takes from the first part, so rows read earlier stay ahead
            // of later ones.
            std::inplace_merge(order.begin(), middle, order.end(), [this](int a, int b) { return lessThan(a, b); });
            applyOrder(std::move(order));
        }
    }
    if (!error.isEmpty())
        emit fetchFailed(error);
}

namespace {

int compareValues(const QVariant &a, const QVariant &b)
{
    const Family fa = familyOf(a);
    const Family fb = familyOf(b);
    if (fa == Family::Null || fb == Family::Null)
        return fa == fb ? 0 : (fa == Family::Null ? -1 : 1);
    if (isNumber(fa) && isNumber(fb)) {
        // Two integers are not compared as doubles, which cannot tell 9007199254740993 from
        // 9007199254740992. A mixed pair such as 2 and 2.5 does go through double.
        if (fa == Family::Integer && fb == Family::Integer)
            return threeWay(a.toLongLong(), b.toLongLong());
        return threeWay(a.toDouble(), b.toDouble());
    }
    if (fa == fb) {
        switch (fa) {
        case Family::DateTime: return threeWay(a.toDateTime(), b.toDateTime());
        case Family::Date: return threeWay(a.toDate(), b.toDate());
        case Family::Time: return threeWay(a.toTime(), b.toTime());
        case Family::Bytes: return threeWay(a.toByteArray(), b.toByteArray());
        default: break;
        }
    }
    // Reached by texts, by types without a case above and by pairs of different families, so the
    // number 10 and the text "9" are compared as "10" and "9".
    return engine::compareText(textKey(a), textKey(b));
}

// Thrown by the comparison in SortJob::run() to break out of std::stable_sort, which has no other
// way to stop early; run() catches it.
struct SortCancelled {};

} // namespace

int ResultModel::compare(const QVariant &a, const QVariant &b) const
{
    return compareValues(a, b);
}

ResultModel::SortJob ResultModel::prepareSort(int column, Qt::SortOrder order) const
{
    SortJob job;
    job.column_ = column;
    job.order_ = order;
    // Shares the row lists instead of copying them. The shared data also lets adoptSort() detect
    // later edits.
    job.rows_ = rows_;
    job.textColumn_ = column >= 0 && column < fields_.size() && fields_[column].metaType().id() == QMetaType::QString;
    return job;
}

// Uses only the job's own members and the cancel flag, never the model, which is what lets it run
// on another thread. After false the job is to be discarded: result_ may already have its full
// length with the order only half done.
bool ResultModel::SortJob::run(const std::atomic_bool &cancel)
{
    const int n = int(rows_.size());
    if (textColumn_) {
        keys_.reserve(size_t(n));
        for (int r = 0; r < n; ++r) {
            // Looks at the flag once per 1024 rows, starting with row 0; the comparison below does
            // so once per 4096 calls.
            if ((r & 1023) == 0 && cancel.load())
                return false;
            // Converting a text once per row is cheaper than doing it again in each comparison of
            // the sort.
            keys_.push_back(textKey(rows_.at(r).value(column_)));
        }
    }
    result_.resize(size_t(n));
    for (int r = 0; r < n; ++r)
        result_[size_t(r)] = r;
    unsigned long comparisons = 0;
    auto less = [&](int a, int b) {
        if ((++comparisons & 4095) == 0 && cancel.load())
            throw SortCancelled();
        const QVariant &va = rows_.at(a).at(column_); // const access: the rows stay shared with the model
        const QVariant &vb = rows_.at(b).at(column_);
        const int c = textColumn_ && !va.isNull() && !vb.isNull() ? engine::compareText(keys_[size_t(a)], keys_[size_t(b)])
                                                                   : compareValues(va, vb);
        // Descending tests for c > 0 instead of reversing an ascending result, so equal rows keep
        // the server's order in both directions.
        return order_ == Qt::AscendingOrder ? c < 0 : c > 0;
    };
    try {
        std::stable_sort(result_.begin(), result_.end(), less);
    } catch (const SortCancelled &) {
        return false;
    }
    return true;
}

bool ResultModel::adoptSort(SortJob &&job)
{
    if (job.column_ < 0 || job.column_ >= fields_.size() || job.rows_.size() != rows_.size()
        || job.result_.size() != size_t(rows_.size()))
        return false;
    for (qsizetype r = 0; r < rows_.size(); ++r) {
        // Compares the lists' shared data, not their values. The job still holds its reference, so
        // a row changed in the model has separate data by now, even if its values ended up the
        // same.
        if (!rows_.at(r).isSharedWith(job.rows_.at(r)))
            return false; // the rows were edited or replaced meanwhile
    }
    sortColumn_ = job.column_;
    sortOrder_ = job.order_;
    // The keys are indexed by source row, so fetchMore() can add to them when it merges later
    // blocks. For a column that is not text they are empty, which sends lessThan() to compare().
    textKeys_ = std::move(job.keys_);
    applyOrder(std::move(job.result_));
    return true;
}

bool ResultModel::lessThan(int a, int b) const
{
    const QVariant &va = rows_[a][sortColumn_];
    const QVariant &vb = rows_[b][sortColumn_];
    int c = 0;
    // A null has the same empty key as an empty text; going through compare() keeps the null ahead
    // of it.
    if (!textKeys_.empty() && !va.isNull() && !vb.isNull())
        c = engine::compareText(textKeys_[size_t(a)], textKeys_[size_t(b)]);
    else
        c = compare(va, vb);
    return sortOrder_ == Qt::AscendingOrder ? c < 0 : c > 0;
}

void ResultModel::sortRange(std::vector<int>::iterator first, std::vector<int>::iterator last) const
{
    std::stable_sort(first, last, [this](int a, int b) { return lessThan(a, b); });
}

void ResultModel::addSortKeys(int from)
{
    if (sortColumn_ < 0 || fields_[sortColumn_].metaType().id() != QMetaType::QString)
        return;
    textKeys_.reserve(size_t(rows_.size()));
    // Keys are appended, so `from` must equal the current length of textKeys_; otherwise they no
    // longer line up with the source rows.
    for (qsizetype r = from; r < rows_.size(); ++r)
        textKeys_.push_back(textKey(rows_[r][sortColumn_]));
}

void ResultModel::applyOrder(std::vector<int> order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    std::vector<int> sources;
    sources.reserve(size_t(persistent.size()));
    // Has to happen before order_ is replaced, since sourceRow() reads it.
    for (const QModelIndex &i : persistent)
        sources.push_back(sourceRow(i.row()));

    order_ = std::move(order);

    // The inverse of order_, from source row to displayed row: order {2, 0, 1} gives positions {1,
    // 2, 0}. An index that stood on source row 2 therefore moves to displayed row 0.
    std::vector<int> position(size_t(rows_.size()), -1);
    if (order_.empty()) {
        for (int r = 0; r < rows_.size(); ++r)
            position[size_t(r)] = r;
    } else {
        for (size_t d = 0; d < order_.size(); ++d)
            position[size_t(order_[d])] = int(d);
    }
    for (qsizetype k = 0; k < persistent.size(); ++k) {
        const int source = sources[size_t(k)];
        const QModelIndex &old = persistent[k];
        changePersistentIndex(old, source < 0 ? QModelIndex() : index(position[size_t(source)], old.column()));
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ResultModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= fields_.size()) {
        clearSort();
        return;
    }
    sortColumn_ = column;
    sortOrder_ = order;
    // Cleared first because addSortKeys() only appends, and the old keys may belong to another
    // column.
    textKeys_.clear();
    addSortKeys(0);

    std::vector<int> newOrder(size_t(rows_.size()));
    for (int r = 0; r < rows_.size(); ++r)
        newOrder[size_t(r)] = r; // stable from the server's order, whatever the previous sort
    sortRange(newOrder.begin(), newOrder.end());
    applyOrder(std::move(newOrder));
}

ResultModel::Snapshot ResultModel::snapshot() const
{
    Snapshot s;
    s.fields_ = fields_;
    s.rows_ = rows_;
    s.order_ = order_;
    return s;
}

QVariantList ResultModel::rowValues(int row) const
{
    const int source = sourceRow(row);
    return source < 0 ? QVariantList() : rows_[source];
}

void ResultModel::setRowValues(int row, const QVariantList &values)
{
    const int source = sourceRow(row);
    if (source < 0)
        return;
    rows_[source] = values;
    // Keeps the key in step with the new text for later merges. The size test skips columns sorted
    // without keys.
    if (sortColumn_ >= 0 && size_t(source) < textKeys_.size())
        textKeys_[size_t(source)] = textKey(values.value(sortColumn_));
    emit dataChanged(index(row, 0), index(row, int(fields_.size()) - 1));
}

int ResultModel::appendRowValues(const QVariantList &values)
{
    // The new row is last both in rows_ and on display, so one number serves as source row and
    // displayed row.
    const int row = int(rows_.size());
    beginInsertRows(QModelIndex(), row, row);
    rows_.append(values);
    if (sortColumn_ >= 0) {
        order_.push_back(row);
        addSortKeys(row);
    }
    endInsertRows();
    return row;
}

void ResultModel::removeDisplayedRow(int row)
{
    const int source = sourceRow(row);
    if (source < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    // The pending row is a source position and moves up when an earlier one goes: pending 3
    // becomes 2 after source row 1 is removed.
    if (pendingSource_ == source)
        dropPending();
    else if (pendingSource_ > source)
        --pendingSource_;
    rows_.removeAt(source);
    if (!order_.empty()) {
        order_.erase(order_.begin() + row);
        // Closes the gap in the source numbers. Removing displayed row 1 from {2, 0, 1} takes out
        // source 0 and leaves {2, 1}, which becomes {1, 0}.
        for (int &r : order_) {
            if (r > source)
                --r;
        }
    }
    if (size_t(source) < textKeys_.size())
        textKeys_.erase(textKeys_.begin() + source);
    endRemoveRows();
}

void ResultModel::setWriteBack(std::shared_ptr<RowWriteBack> writeBack)
{
    // A reset, because which cells are editable can change throughout the table. An unposted
    // change is forgotten here, not written.
    beginResetModel();
    dropPending();
    writeBack_ = std::move(writeBack);
    if (writeBack_)
        writeBack_->attach(query_, fields_);
    endResetModel();
}

void ResultModel::dropPending()
{
    // Only forgets that a row is pending; the edited values stay in rows_. cancelPending() is what
    // puts the old ones back.
    pendingSource_ = -1;
    pendingNew_ = false;
    pendingOriginal_.clear();
}

int ResultModel::pendingRow() const
{
    if (pendingSource_ < 0 || order_.empty())
        return pendingSource_;
    const auto it = std::find(order_.begin(), order_.end(), pendingSource_);
    return it == order_.end() ? -1 : int(it - order_.begin());
}

bool ResultModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int row = index.row();
    // Moving to another row posts the pending one first. If that is refused, the new edit is
    // rejected and the earlier row stays pending.
    if (pendingSource_ >= 0 && pendingSource_ != sourceRow(row) && !post(index.column()))
        return false;
    QVariantList values = rowValues(row);
    // Fills up a short row so that the column being edited exists in the list.
    while (values.size() < fields_.size())
        values.append(QVariant(fields_[values.size()].metaType()));
    QVariant stored = value;
    const QMetaType type = fields_[index.column()].metaType();
    if (!stored.isValid() || stored.isNull())
        stored = QVariant(type);
    const QVariant &old = values[index.column()];
    // Entering the same value counts as success but leaves nothing pending, so no write follows.
    if (old.isNull() == stored.isNull() && (old.isNull() || old == stored))
        return true;
    // The original is taken only at the first change of a row. Later edits of that row must not
    // replace it, since update() needs the values from before the editing began.
    if (pendingSource_ < 0) {
        pendingSource_ = sourceRow(row);
        pendingNew_ = false;
        pendingOriginal_ = values;
    }
    values[index.column()] = stored;
    setRowValues(row, values);
    return true;
}

bool ResultModel::insertRows(int, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count != 1 || !writeBack_ || !writeBack_->canInsert())
        return false;
    if (pendingSource_ >= 0 && !post())
        return false;
    QVariantList values;
    for (const FieldInfo &f : fields_)
        values.append(QVariant(f.metaType()));
    appendRowValues(values);
    pendingSource_ = int(rows_.size()) - 1;
    pendingNew_ = true;
    pendingOriginal_ = values;
    return true;
}

bool ResultModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count != 1 || row < 0 || row >= rows_.size() || !writeBack_)
        return false;
    const bool isPending = sourceRow(row) == pendingSource_;
    // A new row that was never posted has nothing to delete through the write-back, so canDelete()
    // is not consulted. removeDisplayedRow() also clears the pending state.
    if (isPending && pendingNew_) {
        removeDisplayedRow(row);
        return true;
    }
    if (!writeBack_->canDelete())
        return false;
    // An edited row is deleted by its values from before the edit, not by changes that were never
    // posted.
    const QVariantList original = isPending ? pendingOriginal_ : rowValues(row);
    try {
        writeBack_->remove(original);
    } catch (const DbError &e) {
        emit writeFailed(e.message());
        return false;
    }
    removeDisplayedRow(row);
    return true;
}

bool ResultModel::post(int column)
{
    const int row = pendingRow();
    if (row < 0 || !writeBack_)
        return true;
    const QVariantList changed = rowValues(row);
    QVariantList stored;
    try {
        stored = pendingNew_ ? writeBack_->insert(changed) : writeBack_->update(pendingOriginal_, changed, column);
    } catch (const DbError &e) {
        emit writeFailed(e.message());
        return false;
    }
    // Cleared only after the write succeeded, and before setRowValues(), so whoever reacts to
    // dataChanged no longer sees the row as pending.
    dropPending();
    // A returned list that does not have one value per field is ignored, and the row keeps the
    // values that were sent.
    if (stored.size() == fields_.size() && stored != changed)
        setRowValues(row, stored);
    return true;
}

void ResultModel::cancelPending()
{
    const int row = pendingRow();
    if (row < 0)
        return;
    const bool added = pendingNew_;
    // Copied because dropPending() empties pendingOriginal_ before the values are put back.
    const QVariantList original = pendingOriginal_;
    if (added) {
        removeDisplayedRow(row);
    } else {
        dropPending();
        setRowValues(row, original);
    }
}

void ResultModel::clearSort()
{
    if (sortColumn_ < 0)
        return;
    sortColumn_ = -1;
    textKeys_.clear();
    // An empty order stands for the server's order, and applyOrder() moves the persistent indexes
    // back to match.
    applyOrder({});
}

} // namespace vantiro::data
