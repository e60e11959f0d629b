/*
 * Imports goods, customer and employee rows from a spreadsheet sheet into their tables, and writes
 * the blank import templates. Each public Import method first checks that the mapping dialog chose
 * the required columns, category and state; if one is missing, it returns Incomplete with the name
 * of the combo left unset. Otherwise it fills an ImportPlan and a row builder and hands both to
 * runImport. runImport reads each row through RowReader, which turns formulas, error values and
 * bad numbers or dates into CellProblem exceptions. It checks every text against the table's
 * column description and only then inserts all rows in one transaction. Each handled failure shows
 * its message and returns the default result.
 */
#include "masterdata/ImportService.h"

#include "common/AppPaths.h"
#include "common/Common.h"
#include "common/IMCode.h"
#include "common/UserError.h"
#include "data/TableInfo.h"
#include "data/UnitDm.h"
#include "spreadsheet/ExcelExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <functional>

namespace vx::masterdata {
namespace {

// A cell the import cannot take; the text is what the user is told.
struct CellProblem {
    // Warning for formula and error-value cells, Error for values that do not parse. runImport
    // shows the problem through UserError with this kind.
    MessageKind kind;
    QString text;
};

// One mapped sheet column.
class Column {
public:
    Column(const Sheet& sheet, const QString& title)
        : m_title(title), m_index(title.isEmpty() ? -1 : sheet.columnIndex(title)) {}
    QString title() const { return m_title; }
    const SheetCell* cell(const SheetRow& row) const {
        // Null when the column is unmapped or the row is shorter than the index, so short rows
        // read as blank instead of going out of range.
        return m_index >= 0 && m_index < row.size() ? &row[m_index] : nullptr;
    }

private:
    QString m_title;
    int m_index;
};

// Reads the cells of one sheet row; refuses formulas and error values it cannot read.
class RowReader {
public:
    // rowNumber is the sheet row named in messages. failurePrefix starts the number and date
    // messages but not the formula and error-value ones.
    RowReader(const SheetRow& row, int rowNumber, const QString& failurePrefix)
        : m_row(row), m_number(rowNumber), m_prefix(failurePrefix) {}

    int number() const { return m_number; }

    // Unlike text(), this does not go through readable(), so a formula or error cell counts as
    // present and never throws here.
    bool blank(const Column& c) const {
        const SheetCell* cell = c.cell(m_row);
        return !cell || cell->isBlank();
    }

    // The trimmed text; "" when not mapped or empty.
    QString text(const Column& c) const {
        // Formula and error cells throw inside readable() before any text is taken.
        const SheetCell* cell = readable(c);
        return cell ? cell->displayText().trimmed() : QString();
    }

    // The number formatted with the display format and read back, so rounded as shown;
    // 0 when not mapped or empty.
    Currency amount(const Column& c, const QString& format) const {
        const SheetCell* cell = readable(c);
        if (!cell || cell->isBlank())
            return {};
        // ImportAmount rounds the value through the display format. A text cell that does not
        // parse, or a cell of any type other than number or text, gives none and becomes an Error
        // problem naming the row, the column title and the shown text.
        const std::optional<Currency> value = ImportAmount(*cell, format);
        if (!value)
            throw CellProblem{MessageKind::Error,
                              m_prefix + QStringLiteral("EXCEL文件第%1行“%2”列的内容“%3”不是有效的数值。")
                                             .arg(m_number)
                                             .arg(c.title(), cell->displayText())};
        return *value;
    }

    // The date without its time; `fallback` when not mapped or empty.
    QDate date(const Column& c, const QDate& fallback) const {
        const SheetCell* cell = readable(c);
        if (!cell || cell->isBlank())
            return fallback;
        QDate d;
        // DateTime cells give their date. Numbers are taken as spreadsheet serial dates. Text is
        // normalised by dateOfText. Any other type leaves d invalid and throws.
        if (cell->type == CellType::DateTime)
            d = cell->dateTime.date();
        else if (cell->type == CellType::Number)
            d = ExcelSerialToDateTime(cell->number).date();
        else if (cell->type == CellType::Text)
            d = dateOfText(cell->text);
        if (!d.isValid())
            throw CellProblem{MessageKind::Error,
                              m_prefix + QStringLiteral("EXCEL文件第%1行“%2”列的内容“%3”不是有效的日期。")
                                             .arg(m_number)
                                             .arg(c.title(), cell->displayText())};
        return d;
    }

private:
    static QDate dateOfText(const QString& raw) {
        QString t = raw.trimmed();
        const qsizetype blank = t.indexOf(u' ');
        // Only a space at position 1 or later cuts the text, so everything from the first inner
        // space on, such as a time, is ignored.
        if (blank > 0)
            t = t.left(blank); // the time is dropped
        // Slashes, dots, 年 and 月 become dashes and 日 is removed. Slash, dot and Chinese-character
        // forms therefore all reach ParseDateText in one dash-separated shape.
        t.replace(u'/', u'-').replace(u'.', u'-').replace(u'年', u'-').replace(u'月', u'-');
        t.remove(u'日');
        return ParseDateText(t);
    }

    const SheetCell* readable(const Column& c) const {
        const SheetCell* cell = c.cell(m_row);
        if (!cell)
            return nullptr;
        // Formulas are refused rather than read, since the message tells the user their value
        // cannot be read. It asks them to paste the column back as values.
        if (cell->type == CellType::Formula)
            throw CellProblem{
                MessageKind::Warning,
                QStringLiteral("EXCEL文件第%1行“%2”列是公式，读不出它的值，不能导入。"
                               "请在EXCEL中把该列复制后用“选择性粘贴”粘贴为数值，保存后再导入。")
                    .arg(m_number)
                    .arg(c.title())};
        // An error value is refused, and its cell text is included in the message.
        if (cell->type == CellType::Error)
            throw CellProblem{MessageKind::Warning,
                              QStringLiteral("EXCEL文件第%1行“%2”列是错误值%3，不能导入。请改正后再导入。")
                                  .arg(m_number)
                                  .arg(c.title(), cell->text)};
        return cell;
    }

    SheetRow m_row;
    int m_number;
    QString m_prefix;
};

// What differs between the three imports.
struct ImportPlan {
    // An INSERT whose column list runImport parses for the text checks. Its :p1 to :pN
    // placeholders must follow the same order as the values the row builder returns.
    QString sql;
    QString failurePrefix; // "导入商品资料失败：" ...
    QString emptyNameText;
    QString codeWord;             // "编码" or "工号", for the duplicate message
    // When set, existingCodesSql must give the existing codes in its first column. runImport
    // compares them, trimmed, with the first value of each built row.
    bool checkDuplicates = false; // the table has no key that would refuse them
    QString existingCodesSql;
};

QString emptyCodeText() {
    return QStringLiteral("编码列有空值，不能导入，请打开EXCEL文件填写好编码列的内容。");
}

QString categoryMissingText() {
    return QStringLiteral("请选择本次导入的分类，如没有选择，请新建好对应的分类再导。");
}

// The category ID before ")" of "12)五金"; none when nothing was chosen.
std::optional<qint64> categoryId(const QString& choice) {
    bool ok = false;
    // The text before ")" is trimmed and read as a number, so "12)五金" gives 12. An empty choice
    // fails toLongLong and gives none.
    const qint64 id = TextBefore(choice.trimmed(), QStringLiteral(")")).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

bool columnChosen(const Sheet& sheet, const QString& title) {
    // A column counts as chosen only when a title is set and the sheet has a column with that
    // title.
    return !title.isEmpty() && sheet.columnIndex(title) >= 0;
}

// Shows the warning, then returns Incomplete carrying the combo name, which tells the caller which
// choice is still missing.
ImportResult incomplete(Messages& m, const QString& text, const QString& combo) {
    m.warning(text, captionWarning());
    ImportResult r;
    r.outcome = ImportResult::Outcome::Incomplete;
    r.combo = combo;
    return r;
}

// The default result, returned after each refusal once its message has been shown.
ImportResult refused() {
    return {};
}

using RowBuilder = std::function<QVector<db::Value>(const RowReader&)>;

// The shared run: every row checked and converted first, then all inserted in one
// transaction. The first problem stops it with nothing written.
ImportResult runImport(Tdm& dm, const Sheet& sheet, const Column& code, const Column& name,
                       const ImportPlan& plan, const RowBuilder& build) {
    Messages& m = dm.messages();
    // An empty sheet is refused before the table is described or any row is read.
    if (sheet.rows.isEmpty()) {
        m.warning(QStringLiteral("EXCEL文件中没有要导入的数据。"), captionWarning());
        return refused();
    }
    QList<QVector<db::Value>> params;
    params.reserve(sheet.rows.size());
    QList<int> rowNumbers;
    try {
        // The texts pass the check every other way in (the windows, put, bill save) applies.
        static const QRegularExpression insertInto(
            QStringLiteral("^\\s*insert\\s+into\\s+(\\w+)\\s*\\(([^)]*)\\)"),
            QRegularExpression::CaseInsensitiveOption);
        // The regex takes the table name and the column list from the plan's INSERT. The columns
        // are upper-cased and split on commas, so value p of a built row is checked against column
        // p.
        const QRegularExpressionMatch target = insertInto.match(plan.sql);
        const QString table = target.captured(1).toUpper();
        const QStringList columns = target.captured(2).toUpper().split(u',', Qt::SkipEmptyParts);
        // The table description is read once per import, before the first row.
        const TableDescription desc = DescribeTable(dm.conn(), table);
        for (int i = 0; i < sheet.rows.size(); ++i) {
            // Row numbers count from the title row, so the first data row is titleRow + 1.
            const RowReader row(sheet.rows[i], sheet.titleRow + 1 + i, plan.failurePrefix);
            // A blank code or name stops the whole import at the first such row. The code message
            // is shown as information, the name message as a warning.
            if (row.blank(code)) {
                m.information(emptyCodeText(), captionInfo());
                return refused();
            }
            if (row.blank(name)) {
                m.warning(plan.emptyNameText, captionWarning());
                return refused();
            }
            // build may throw CellProblem from the reader. Values are collected before their texts
            // are checked, but any problem still ends the run before the transaction opens.
            params.append(build(row));
            rowNumbers.append(row.number());
            // Only text values are checked, and only as far as both the row and the parsed column
            // list reach. Numbers, dates and flags pass unchecked.
            for (int p = 0; p < params.last().size() && p < columns.size(); ++p)
                if (const auto* text = std::get_if<QString>(&params.last()[p])) {
                    const QString column = columns[p].trimmed();
                    try {
                        CheckColumnText(desc, column, *text, dm.GetFieldInfo(table, QString(), column));
                    } catch (const UserError& e) {
                        // The column check's UserError is rethrown as a CellProblem with the same
                        // kind, prefixed with the failure text and the sheet row. Every problem
                        // found before inserting is thus shown by the one handler below.
                        throw CellProblem{
                            e.kind(), plan.failurePrefix +
                                          QStringLiteral("EXCEL文件第%1行：").arg(row.number()) + e.text()};
                    }
                }
        }
    } catch (const CellProblem& p) {
        UserError(p.kind, p.text).showIn(m);
        return refused();
    }

    // Builds the duplicate message for built row i from its recorded sheet row and its first
    // value, the code. The code word appears twice, filling both %2 places.
    auto duplicate = [&](int i) {
        return plan.failurePrefix + QStringLiteral("EXCEL文件第%1行的%2“%3”已经存在，%2不能重复。")
                                        .arg(rowNumbers[i])
                                        .arg(plan.codeWord, db::toText(params[i].first()));
    };
    // at stays -1 until the insert loop starts, so a database error before any insert is never
    // reported as a duplicate.
    int at = -1;
    try {
        db::Transaction tr(dm.conn());
        // The existing codes are read inside the same transaction as the inserts that follow.
        if (plan.checkDuplicates) {
            QSet<QString> seen;
            db::Query existing(dm.conn(), plan.existingCodesSql);
            existing.execute(tr);
            while (existing.next())
                seen.insert(db::toText(existing.value(0)).trimmed());
            for (int i = 0; i < params.size(); ++i) {
                const QString c = db::toText(params[i].first());
                // seen holds the table's codes and then each earlier sheet code. A code already
                // stored and a code repeated in the sheet therefore both stop the import at that
                // row. For sheet codes A, B, A it stops at the third row.
                if (seen.contains(c)) {
                    m.error(duplicate(i), captionError());
                    return refused();
                }
                seen.insert(c);
            }
        }
        db::Query insert(dm.conn(), plan.sql);
        // One prepared statement serves every row. Each row binds p1 to pN by position before
        // executing, and at records the row being inserted.
        for (at = 0; at < params.size(); ++at) {
            for (int p = 0; p < params[at].size(); ++p)
                insert.bind(QStringLiteral("p%1").arg(p + 1), params[at][p]);
            insert.execute(tr);
        }
        tr.commit();
    } catch (const db::DbError& e) {
        // A unique violation inside the insert loop is reported with the sheet row and code of row
        // at. Any other database error shows the failure prefix and the engine's text.
        if (e.isUniqueViolation() && at >= 0 && at < params.size())
            m.error(duplicate(at), captionError()); // the engine's English says no more
        else
            m.error(plan.failurePrefix + e.text(), captionError());
        return refused();
    }
    // Success is reported only after the commit, with the count of built rows.
    m.notice(ImportDoneText(int(params.size())), captionInfo());
    ImportResult r;
    r.outcome = ImportResult::Outcome::Imported;
    r.rows = int(params.size());
    return r;
}

// The trimmed current user name, stored as the operator of every imported row.
QString operatorName(const Tdm& dm) {
    return dm.CurUserName.trimmed();
}

} // namespace

std::optional<Currency> ImportAmount(const SheetCell& cell, const QString& format) {
    std::optional<Currency> value;
    // Numbers are written with 15 significant digits. When that form has an exponent, ten fixed
    // decimals are used instead, so 1e-7 becomes 0.0000001000 and Currency::parse never sees an
    // exponent.
    if (cell.type == CellType::Number) {
        QString plain = QString::number(cell.number, 'g', 15);
        if (plain.contains(u'e'))
            plain = QString::number(cell.number, 'f', 10);
        value = Currency::parse(plain);
    } else if (cell.type == CellType::Text) {
        value = Currency::parse(cell.text.trimmed());
    }
    // The parsed value is formatted with the display format and parsed again, so the stored amount
    // equals the text the format shows.
    if (value)
        value = Currency::parse(value->format(format));
    return value;
}

QString ImportPreviewText(const SheetCell& cell, const QString& format) {
    // Blank cells and cells ImportAmount cannot read show their own text. Readable numbers are
    // shown in the import's format, as amount() would store them.
    if (cell.isBlank())
        return cell.displayText();
    const std::optional<Currency> value = ImportAmount(cell, format);
    return value ? value->format(format) : cell.displayText();
}

QString ImportDoneText(int rows) {
    return QStringLiteral("本次导入操作已完成。共导入 %1 条记录。").arg(rows);
}

ImportService::ImportService(Tdm& dm) : m_dm(dm) {}

// The checks run in a fixed order: code column, name column, category, then state. The first one
// missing returns Incomplete naming its combo.
ImportResult ImportService::ImportGoods(const Sheet& sheet, const GoodsImportMap& map) {
    Messages& m = m_dm.messages();
    if (!columnChosen(sheet, map.code))
        return incomplete(m, QStringLiteral("请选择商品编码对应的EXCEL列。"), QStringLiteral("cbbSpCode"));
    if (!columnChosen(sheet, map.name))
        return incomplete(m, QStringLiteral("请选择商品名称对应的EXCEL列。"), QStringLiteral("cbbSpName"));
    const auto classId = categoryId(map.category);
    if (!classId)
        return incomplete(m, categoryMissingText(), QStringLiteral("cbbSpClass"));
    if (map.state.trimmed().isEmpty())
        return incomplete(m, QStringLiteral("请选择商品的使用状态。"), QStringLiteral("cbbSpState"));

    ImportPlan plan;
    plan.sql = QStringLiteral(
        "insert into zlspinfo(spcode, spname, sppinpai, spcolor, spkg, spsn,classid, spdw, spinprice, "
        "spoutprice, spnote, inputdate, lastdate, operman, spstate,splow, sphi, imcode)values(:p1,:p2,:p3,"
        ":p4,:p5,:p6,:p7,:p8,:p9,:p10,:p11,:p12,:p13,:p14,:p15,:p16,:p17,:p18)");
    plan.failurePrefix = QStringLiteral("导入商品资料失败：");
    plan.emptyNameText = QStringLiteral("EXCEL文件中的商品名称字段为空，不能导入。请填好EXCEL列。");
    plan.codeWord = QStringLiteral("编码");

    const Column code(sheet, map.code), name(sheet, map.name), brand(sheet, map.brand),
        color(sheet, map.color), spec(sheet, map.spec), barcode(sheet, map.barcode), unit(sheet, map.unit),
        inPrice(sheet, map.inPrice), outPrice(sheet, map.outPrice), note(sheet, map.note),
        low(sheet, map.low), hi(sheet, map.hi);
    // Only the exact trimmed text 启用 makes the items in use. Any other chosen state imports them
    // disabled.
    const bool inUse = map.state.trimmed() == QStringLiteral("启用");
    // Formats, stamp and operator are taken once, so every row of one import shares the same input
    // date, last date and operator.
    const QString priceFormat = m_dm.Set.PriceSet;
    const QString countFormat = m_dm.Set.CountSet;
    const QString stamp = StampNow();
    const QString oper = operatorName(m_dm);
    // The values follow the INSERT's column order one to one. Prices use the price format, the low
    // and high limits use the quantity format, and the mnemonic code is made from the trimmed
    // name.
    return runImport(m_dm, sheet, code, name, plan, [&](const RowReader& row) {
        const QString spName = row.text(name);
        return QVector<db::Value>{row.text(code),
                                  spName,
                                  row.text(brand),
                                  row.text(color),
                                  row.text(spec),
                                  row.text(barcode),
                                  *classId,
                                  row.text(unit),
                                  row.amount(inPrice, priceFormat),
                                  row.amount(outPrice, priceFormat),
                                  row.text(note),
                                  stamp,
                                  stamp,
                                  oper,
                                  inUse,
                                  row.amount(low, countFormat),
                                  row.amount(hi, countFormat),
                                  MakeIMCode(spName, IMDefaultFlags, IMMaxLength)};
    });
}

// Same flow as goods, except the state is checked before the category. The two Currency() values
// start ysmoney and yfmoney at zero.
ImportResult ImportService::ImportCustoms(const Sheet& sheet, const CustomImportMap& map) {
    Messages& m = m_dm.messages();
    if (!columnChosen(sheet, map.code))
        return incomplete(m, QStringLiteral("请选择客户编码对应的EXCEL列。"), QStringLiteral("cbbCode"));
    if (!columnChosen(sheet, map.name))
        return incomplete(m, QStringLiteral("请选择客户名称对应的EXCEL列。"), QStringLiteral("cbbName"));
    if (map.state.trimmed().isEmpty())
        return incomplete(m, QStringLiteral("请选择使用状态。"), QStringLiteral("cbbState"));
    const auto classId = categoryId(map.category);
    if (!classId)
        return incomplete(m, categoryMissingText(), QStringLiteral("cbbClass"));

    ImportPlan plan;
    plan.sql = QStringLiteral(
        "insert into zlcustom(cuscode, cusname, cusaddr, cusphone, cusemail,cusurl, cusfax, cusnote, "
        "cusbank, "
        "cusaccno, custaxno, cusstate, inputdate, lastdate,operman, ysmoney, yfmoney, classid, cusman, "
        "imcode)values(:p1,:p2,:p3,:p4,:p5,:p6,:p7,:p8,:p9,:p10,:p11,:p12,:p13,:p14,:p15,:p16,:p17,:p18,"
        ":p19,:p20)");
    plan.failurePrefix = QStringLiteral("导客户资料失败：");
    plan.emptyNameText = QStringLiteral("EXCEL文件中的客户名称列为空，不能导入。请填好EXCEL的客户名称列。");
    plan.codeWord = QStringLiteral("编码");

    const Column code(sheet, map.code), name(sheet, map.name), addr(sheet, map.addr), phone(sheet, map.phone),
        email(sheet, map.email), url(sheet, map.url), fax(sheet, map.fax), note(sheet, map.note),
        bank(sheet, map.bank), bankNo(sheet, map.bankNo), tax(sheet, map.tax), man(sheet, map.man);
    const bool inUse = map.state.trimmed() == QStringLiteral("启用");
    const QString stamp = StampNow();
    const QString oper = operatorName(m_dm);
    return runImport(m_dm, sheet, code, name, plan, [&](const RowReader& row) {
        const QString cusName = row.text(name);
        return QVector<db::Value>{row.text(code),
                                  cusName,
                                  row.text(addr),
                                  row.text(phone),
                                  row.text(email),
                                  row.text(url),
                                  row.text(fax),
                                  row.text(note),
                                  row.text(bank),
                                  row.text(bankNo),
                                  row.text(tax),
                                  inUse,
                                  stamp,
                                  stamp,
                                  oper,
                                  Currency(),
                                  Currency(),
                                  *classId,
                                  row.text(man),
                                  MakeIMCode(cusName, IMDefaultFlags, IMMaxLength)};
    });
}

// Employees also need a sex choice, and its trimmed text is stored unchanged for every row. This
// is the only shown import that sets checkDuplicates, so only its codes are compared with the
// table before inserting.
ImportResult ImportService::ImportEmployees(const Sheet& sheet, const EmployeeImportMap& map) {
    Messages& m = m_dm.messages();
    if (!columnChosen(sheet, map.code))
        return incomplete(m, QStringLiteral("请选择工号对应的EXCEL列。"), QStringLiteral("cbbCode"));
    if (!columnChosen(sheet, map.name))
        return incomplete(m, QStringLiteral("请选择姓名对应的EXCEL列。"), QStringLiteral("cbbName"));
    if (map.sex.trimmed().isEmpty())
        return incomplete(m, QStringLiteral("请选择性别对应的EXCEL列。"), QStringLiteral("cbbSex"));
    if (map.state.trimmed().isEmpty())
        return incomplete(m, QStringLiteral("请选择职员的在职状态。"), QStringLiteral("cbbState"));
    const auto classId = categoryId(map.category);
    if (!classId)
        return incomplete(m, categoryMissingText(), QStringLiteral("cbbClass"));

    ImportPlan plan;
    plan.sql = QStringLiteral(
        "insert into zlemployee(empcode, empname, empsex, empphone, empaddr, empindate, empnote, empstate, "
        "operman, inputdate, lastdate, classid, imcode)values(:p1,:p2,:p3,:p4,:p5,:p6,:p7,:p8,:p9,:p10,"
        ":p11,:p12,:p13)");
    plan.failurePrefix = QStringLiteral("导入职员信息失败：");
    plan.emptyNameText = QStringLiteral("EXCEL文件中的姓名字段为空，不能导入。请填好EXCEL列。");
    plan.codeWord = QStringLiteral("工号");
    plan.checkDuplicates = true;
    plan.existingCodesSql = QStringLiteral("SELECT EMPCODE FROM ZLEMPLOYEE");

    const Column code(sheet, map.code), name(sheet, map.name), phone(sheet, map.phone), addr(sheet, map.addr),
        date(sheet, map.date), note(sheet, map.note);
    const QString sex = map.sex.trimmed();
    // Only the trimmed text 在职 marks the employees as employed.
    const bool employed = map.state.trimmed() == QStringLiteral("在职");
    // A row without a join date gets today's date, taken once before any row is read.
    const QDate today = QDate::currentDate();
    const QString stamp = StampNow();
    const QString oper = operatorName(m_dm);
    return runImport(m_dm, sheet, code, name, plan, [&](const RowReader& row) {
        const QString empName = row.text(name);
        return QVector<db::Value>{row.text(code),
                                  empName,
                                  sex,
                                  row.text(phone),
                                  row.text(addr),
                                  row.date(date, today),
                                  row.text(note),
                                  employed,
                                  oper,
                                  stamp,
                                  stamp,
                                  *classId,
                                  MakeIMCode(empName, IMDefaultFlags, IMMaxLength)};
    });
}

// A SheetError while opening is shown as an error with its text and gives none. Exceptions of
// other types are not caught here.
std::optional<Workbook> OpenImportWorkbook(const QString& path, Messages& messages) {
    try {
        return Workbook::open(path);
    } catch (const SheetError& e) {
        messages.error(QStringLiteral("错误，") + e.text(), captionError());
        return std::nullopt;
    }
}

QString ImportHelpText(ImportKind kind) {
    switch (kind) {
    case ImportKind::Goods:
        return QStringLiteral("点打开要导入的EXCEL文件按钮选择要导入的商品文件，\r\n格式必须按照模版中的格式"
                              "设置，请选择“打开导入模板”按钮\r\n"
                              "查看模版，其中商品编码，商品名称，所属类别，使用状态为必填项。\r\n请检查待导入"
                              "的商品资料文件是否规范，商品编码具有唯一性，不能重复。");
    case ImportKind::Customs:
        return QStringLiteral("点打开要导入的EXCEL文件按钮选择要导入的往来单位信息文件，\r\n格式必须按照模版"
                              "中的格式设置，请选择“打开导入模板”按钮\r\n"
                              "查看模版，其中单位编码，单位名称，所属类别，使用状态为必选项。\r\n请检查待导入"
                              "的资料文件是否规范，单位编码具有唯一性，不能重复。");
    case ImportKind::Employees:
        return QStringLiteral("点打开要导入的EXCEL文件按钮选择要导入的商品文件，\r\n格式必须按照模版中的格式"
                              "设置，请选择“打开导入模板”按钮\r\n"
                              "查看模版，其中工号，姓名，性别，所属类别，使用状态为必填项。\r\n请检查待导入的"
                              "资料文件是否规范，工号具有唯一性，不能重复。");
    }
    // Reached only for a kind the switch does not list, which gets empty text.
    return {};
}

void ShowImportHelp(ImportKind kind, Messages& messages) {
    messages.information(ImportHelpText(kind), captionInfo());
}

namespace {

QString templateFileName(ImportKind kind) {
    switch (kind) {
    case ImportKind::Goods:
        return QStringLiteral("商品资料模板.xlsx");
    case ImportKind::Customs:
        return QStringLiteral("往来单位模板.xlsx");
    case ImportKind::Employees:
        return QStringLiteral("职员模板.xlsx");
    }
    // A kind the switch does not list gets an empty file name.
    return {};
}

// The columns of a template: codes, numbers and account numbers are kept as typed (text),
// prices and quantities with two decimals, dates as dates; the required ones in red.
QList<ExportColumn> templateColumns(ImportKind kind) {
    // The three column makers differ only in export kind and format. The required flag is passed
    // through unchanged to the export column.
    auto text = [](const QString& title, bool required = false) {
        return ExportColumn{title, ExportKind::Text, QStringLiteral("@"), required};
    };
    auto plain = [](const QString& title, bool required = false) {
        return ExportColumn{title, ExportKind::Text, {}, required};
    };
    auto number = [](const QString& title) {
        return ExportColumn{title, ExportKind::Number, QStringLiteral("0.00"), false};
    };
    switch (kind) {
    case ImportKind::Goods:
        return {text(QStringLiteral("商品编码"), true),  text(QStringLiteral("商品条码")),
                plain(QStringLiteral("商品名称"), true), plain(QStringLiteral("规格型号")),
                plain(QStringLiteral("计量单位")),       plain(QStringLiteral("品牌")),
                plain(QStringLiteral("颜色")),           number(QStringLiteral("成本单价")),
                number(QStringLiteral("送货单价")),      number(QStringLiteral("库存上限")),
                number(QStringLiteral("库存下限")),      plain(QStringLiteral("备注"))};
    case ImportKind::Customs:
        return {text(QStringLiteral("客户编码"), true), plain(QStringLiteral("客户名称"), true),
                plain(QStringLiteral("联系人")),        text(QStringLiteral("联系电话")),
                plain(QStringLiteral("联系地址")),      plain(QStringLiteral("电子邮箱")),
                text(QStringLiteral("传真")),           plain(QStringLiteral("网址")),
                plain(QStringLiteral("开户行")),        text(QStringLiteral("帐号")),
                text(QStringLiteral("税号")),           plain(QStringLiteral("备注"))};
    case ImportKind::Employees:
        return {text(QStringLiteral("工号"), true),
                plain(QStringLiteral("姓名"), true),
                text(QStringLiteral("联系电话")),
                plain(QStringLiteral("联系地址")),
                ExportColumn{QStringLiteral("入职日期"), ExportKind::Date, {}, false},
                plain(QStringLiteral("备注"))};
    }
    // A kind the switch does not list gets no columns.
    return {};
}

} // namespace

bool WriteImportTemplate(ImportKind kind, const QString& fileName, QString* error) {
    ExportTable table;
    table.cols = templateColumns(kind);
    XlsxLayout layout;
    layout.formatColumns = true;
    layout.freezeTitle = true;
    layout.minWidth = 14;
    // The title row is frozen and columns are formatted with a minimum width of 14.
    if (WriteXlsx(table, QStringLiteral("Sheet1"), fileName, error, layout))
        return true;
    // A failed write removes the partial file. Otherwise ImportTemplatePath would later find it
    // through its exists check and return it.
    QFile::remove(fileName);
    return false;
}

QString ImportTemplatePath(const QString& appPath, ImportKind kind, QString* error) {
    const QString dir = ExcelDir(appPath);
    const QString path = dir + templateFileName(kind);
    // An existing template is returned as it is and never rewritten. Otherwise the folder is
    // created and the template written; an empty path means failure, with a message in *error when
    // one is given.
    if (QFileInfo::exists(path))
        return path;
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("无法创建文件夹：") + dir;
        return {};
    }
    return WriteImportTemplate(kind, path, error) ? path : QString();
}

} // namespace vx::masterdata
