#include "console/xlsxexport.h"

#include "console/textexport.h"
#include "data/valuetext.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantiro::console {

namespace {

constexpr int MaxCellText = 32767;           // longest text a cell holds
constexpr double ExactIntegerLimit = 9007199254740992.0; // 2^53

using Category = data::FieldInfo::Category;

lxw_datetime toLxw(const QDate &d, const QTime &t)
{
    lxw_datetime v{};
    if (d.isValid()) {
        v.year = d.year();
        v.month = d.month();
        v.day = d.day();
    }
    v.hour = t.hour();
    v.min = t.minute();
    v.sec = t.second() + t.msec() / 1000.0;
    return v;
}

// Characters of the display forms of numbers, without writing them: digits and sign of the whole
// part, a separator and the decimals shown (money "#,##0.00" with its group separators).
int wholeDigits(double d)
{
    double a = std::floor(std::abs(d));
    int n = 1;
    while (a >= 10.0 && n < 20) {
        a /= 10.0;
        ++n;
    }
    return n;
}

int integerWidth(double d)
{
    return wholeDigits(d) + (d < 0 ? 1 : 0);
}

int numberWidth(double d, int scale)
{
    const bool whole = d == std::floor(d);
    return integerWidth(d) + (whole ? 0 : 1 + std::clamp(scale, 2, 9));
}

int moneyWidth(double d)
{
    const int digits = wholeDigits(d);
    return digits + (digits - 1) / 3 + 3 + (d < 0 ? 1 : 0) + 3;
}

void check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        throw ExportError(QString::fromUtf8(lxw_strerror(error)));
}

// Closes the workbook on every path out, so its temporary files go away.
struct Workbook {
    lxw_workbook *book = nullptr;
    ~Workbook()
    {
        if (book)
            workbook_close(book);
    }
    lxw_error close()
    {
        lxw_error e = workbook_close(book);
        book = nullptr;
        return e;
    }
};

} // namespace

TResultWalker::Outcome TXlsxExport::gerar(TResultWalker &walker, const QString &path)
{
    const TResultWalker::Outcome fetched = walker.fetchAll();
    if (fetched != TResultWalker::Outcome::Done)
        return fetched;
    const data::ResultModel::Snapshot &snapshot = walker.snapshot();
    const data::FieldList &fields = snapshot.fields();
    if (snapshot.rowCount() + 1 > LXW_ROW_MAX)
        throw ExportError(QStringLiteral("O resultado tem %1 registros; uma planilha comporta %2.")
                              .arg(snapshot.rowCount()).arg(LXW_ROW_MAX - 1));
    if (fields.size() > LXW_COL_MAX)
        throw ExportError(QStringLiteral("O resultado tem %1 colunas; uma planilha comporta %2.")
                              .arg(fields.size()).arg(LXW_COL_MAX));

    const QFileInfo target(path);
    if (!target.absoluteDir().exists())
        throw ExportError(QStringLiteral("A pasta %1 não existe.").arg(QDir::toNativeSeparators(target.absolutePath())));
    const QString partial = path + QStringLiteral(".part");
    const QByteArray partialName = QFile::encodeName(partial);
    const QByteArray tmpdir = QFile::encodeName(target.absolutePath());

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go straight to disk: any size of result
    options.tmpdir = const_cast<char *>(tmpdir.constData());
    Workbook wb;
    wb.book = workbook_new_opt(partialName.constData(), &options);
    if (!wb.book)
        throw ExportError(QStringLiteral("Não foi possível criar %1.").arg(QDir::toNativeSeparators(path)));
    lxw_worksheet *sheet = workbook_add_worksheet(wb.book, nullptr);
    if (!sheet)
        throw ExportError(QStringLiteral("Não foi possível criar a planilha."));

    lxw_format *header = workbook_add_format(wb.book);
    format_set_bold(header);
    lxw_format *money = workbook_add_format(wb.book);
    format_set_num_format(money, "#,##0.00");
    lxw_format *dateTime = workbook_add_format(wb.book);
    format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
    lxw_format *date = workbook_add_format(wb.book);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format *time = workbook_add_format(wb.book);
    format_set_num_format(time, "hh:mm:ss");

    std::vector<Category> kinds;
    std::vector<int> widths;
    for (qsizetype c = 0; c < fields.size(); ++c) {
        kinds.push_back(fields[c].category());
        widths.push_back(int(fields[c].name.size()));
        check(worksheet_write_string(sheet, 0, lxw_col_t(c), fields[c].name.toUtf8().constData(), header));
    }

    const QLocale locale;
    const data::ColumnText textForm(locale);
    // Only a text cell is measured; the other kinds take the width of their display form, worked
    // out from the value without writing it as text.
    static const int DateTimeWidth = int(QStringLiteral("00/00/0000 00:00:00").size());
    static const int DateWidth = int(QStringLiteral("00/00/0000").size());
    static const int TimeWidth = int(QStringLiteral("00:00:00").size());
    static const int BooleanWidth = int(QStringLiteral("FALSE").size());
    TResultWalker::Outcome outcome = TResultWalker::Outcome::Done;
    QByteArray utf8;
    try {
        outcome = walker.visit([&](const QVariantList &row, int index) {
            const lxw_row_t r = lxw_row_t(index + 1);
            const qsizetype n = std::min(fields.size(), row.size());
            for (qsizetype c = 0; c < n; ++c) {
                const QVariant &v = row.at(c);
                const lxw_col_t col = lxw_col_t(c);
                if (v.isNull() || !v.isValid())
                    continue;
                int shown = 0;
                // a text in a typed column (an edit the server has not taken yet) stays text
                const Category kind = v.typeId() == QMetaType::QString ? Category::Text : kinds[size_t(c)];
                switch (kind) {
                case Category::Boolean:
                    check(worksheet_write_boolean(sheet, r, col, v.toBool() ? 1 : 0, nullptr));
                    shown = BooleanWidth;
                    break;
                case Category::Integer: {
                    const double d = v.toDouble();
                    if (std::abs(d) < ExactIntegerLimit) {
                        check(worksheet_write_number(sheet, r, col, d, nullptr));
                        shown = integerWidth(d);
                    } else {
                        const QString text = v.toString();
                        check(worksheet_write_string(sheet, r, col, text.toUtf8().constData(), nullptr));
                        shown = int(text.size());
                    }
                    break;
                }
                case Category::Decimal:
                case Category::Float: {
                    const double d = v.toDouble();
                    check(worksheet_write_number(sheet, r, col, d, nullptr));
                    shown = numberWidth(d, fields[c].scale);
                    break;
                }
                case Category::Money: {
                    const double d = v.toDouble();
                    check(worksheet_write_number(sheet, r, col, d, money));
                    shown = moneyWidth(d);
                    break;
                }
                case Category::DateTime: {
                    const QDateTime dt = v.toDateTime();
                    lxw_datetime x = toLxw(dt.date(), dt.time());
                    check(worksheet_write_datetime(sheet, r, col, &x, dateTime));
                    shown = DateTimeWidth;
                    break;
                }
                case Category::Date: {
                    lxw_datetime x = toLxw(v.toDate(), QTime(0, 0));
                    check(worksheet_write_datetime(sheet, r, col, &x, date));
                    shown = DateWidth;
                    break;
                }
                case Category::Time: {
                    lxw_datetime x = toLxw(QDate(), v.toTime());
                    check(worksheet_write_datetime(sheet, r, col, &x, time));
                    shown = TimeWidth;
                    break;
                }
                case Category::Binary:
                case Category::Text: {
                    QString text = textForm.text(v);
                    if (text.size() > MaxCellText)
                        text.truncate(MaxCellText);
                    utf8 = text.toUtf8();
                    check(worksheet_write_string(sheet, r, col, utf8.constData(), nullptr));
                    shown = int(text.size());
                    break;
                }
                }
                widths[size_t(c)] = std::max(widths[size_t(c)], shown);
            }
        });
    } catch (...) {
        wb.close();
        QFile::remove(partial);
        throw;
    }
    if (outcome != TResultWalker::Outcome::Done) {
        wb.close();
        QFile::remove(partial);
        return outcome;
    }

    // Column widths from the longest text of each column, as a spreadsheet's own fitting does.
    // In constant-memory mode they are stored with the sheet when the workbook closes.
    for (size_t c = 0; c < widths.size(); ++c) {
        const double width = std::min(MaxColumnWidth, widths[c] * 1.15 + 2.0);
        check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr));
    }

    const lxw_error closed = wb.close();
    if (closed != LXW_NO_ERROR) {
        QFile::remove(partial);
        throw ExportError(QString::fromUtf8(lxw_strerror(closed)));
    }
    QFile::remove(path);
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw ExportError(QStringLiteral("Não foi possível gravar %1.").arg(QDir::toNativeSeparators(path)));
    }
    return TResultWalker::Outcome::Done;
}

} // namespace vantiro::console
