/*
 * Connects the printing engine to the account's database: template rows in table Reports are
 * listed, read, validated, inserted, updated and deleted, and each change runs through execute in
 * one transaction with its operation-log row. BuildReportData turns a PrintJob into the master and
 * detail data sets, either from rows handed over or from SQL statements (filled in for bill kinds
 * from the bill's header and lines), and adds user and company variables plus two callable
 * functions. PrepareReport lays the stored template out over that data, and MarkPrinted and
 * LogBillExport record afterwards what happened to a bill.
 */
#include "printing/PrintService.h"

#include "bills/BillList.h"
#include "common/Text.h"
#include "common/UserError.h"
#include "data/OperationLog.h"
#include "data/UnitDm.h"
#include "printing/MoneyToChinese.h"

namespace vx::printing {

namespace {

// Maps each database value alternative onto a report Value: a double goes through four-decimal
// text into Currency (zero when it does not parse), a date becomes midnight of that day, a time
// becomes HH:mm:ss text, and any other alternative an empty Value.
Value fromDb(const db::Value& v) {
    return std::visit(
        [](const auto& x) -> Value {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bool>)
                return Value::fromBool(x);
            else if constexpr (std::is_same_v<T, qint64>)
                return Value::fromInt(x);
            else if constexpr (std::is_same_v<T, double>)
                return Currency::parse(QString::number(x, 'f', 4)).value_or(Currency());
            else if constexpr (std::is_same_v<T, Currency>)
                return Value(x);
            else if constexpr (std::is_same_v<T, QString>)
                return Value(x);
            else if constexpr (std::is_same_v<T, QDate>)
                return Value(QDateTime(x, QTime(0, 0)));
            else if constexpr (std::is_same_v<T, QTime>)
                return Value(x.toString(QStringLiteral("HH:mm:ss")));
            else if constexpr (std::is_same_v<T, QDateTime>)
                return Value(x);
            else
                return Value();
        },
        v);
}

db::ResultTable fetch(Tdm& dm, const BoundSql& s) {
    return FetchBound(dm, s);
}

// One statement and its operation-log row in one transaction.
void execute(Tdm& dm, const Operation& logged, const QString& sql,
             const QList<QPair<QString, db::Value>>& params, const QByteArray* blob = nullptr,
             const QString& blobParam = {}) {
    // The statement and its log row share this transaction and are committed together, only after
    // both have run.
    db::Transaction tr(dm.conn());
    db::Query q(dm.conn(), sql);
    for (const auto& [name, value] : params)
        q.bind(name, value);
    // Template bytes go in through bindBlob under blobParam rather than through the params list.
    if (blob)
        q.bindBlob(blobParam, *blob);
    q.execute(tr);
    AppendOperation(dm, tr, logged);
    tr.commit();
}

Operation templateChange(const QString& name, const QString& what) {
    // The logged name is trimmed, so a change made under an untrimmed name is logged under the
    // trimmed one.
    return {ops::TemplateChanged, name.trimmed(), QJsonObject{{QStringLiteral("change"), what}}};
}

QString headerSql(const bills::BillTypeInfo& t) {
    QString sql = QStringLiteral("SELECT B.*");
    // Business bills also get NOGET, the amount still outstanding: YSMONEY 500 with GETEDMONEY
    // null gives 500, with 120 gives 380, and a null YSMONEY gives null.
    if (t.family == bills::BillFamily::Business)
        sql += QStringLiteral(
            ", CASE WHEN B.YSMONEY IS NULL THEN NULL ELSE B.YSMONEY - COALESCE(B.GETEDMONEY, 0) "
            "END AS NOGET");
    // The header table name comes from the bill type and is concatenated into the SQL; only the
    // bill code is bound.
    return sql + QStringLiteral(" FROM ") + t.headerTable + QStringLiteral(" B WHERE B.BILLCODE=:sCode");
}

Value text(const QString& s) {
    return Value(s);
}

} // namespace

DataSet ToDataSet(const QString& name, const db::ResultTable& table) {
    DataSet ds;
    ds.name = name;
    ds.columns = table.columns;
    ds.rows.reserve(table.rows.size());
    for (const auto& row : table.rows) {
        QList<Value> r;
        r.reserve(row.size());
        for (const auto& v : row)
            r.append(fromDb(v));
        ds.rows.append(std::move(r));
    }
    return ds;
}

QList<TemplateRow> LoadTemplates(Tdm& dm, TBillType kind, bool showHidden) {
    QString sql = QStringLiteral("select * from Reports WHERE ");
    // With showHidden the filter is the always-true 1=1, so the AND that follows still forms a
    // valid condition.
    sql += showHidden ? QStringLiteral(" 1=1 ") : QStringLiteral(" ISVISIBLE=TRUE ");
    sql += QStringLiteral(" AND \"TYPE\"=:iType ORDER BY ORDERNO ASC ");
    const auto table = fetch(dm, BoundSql{sql, {{QStringLiteral("iType"), qint64(kind)}}});
    QList<TemplateRow> out;
    // Columns are looked up by name once, and the row loop reads cells by index.
    const int name = table.columnIndex(QStringLiteral("REPORTNAME"));
    const int visible = table.columnIndex(QStringLiteral("ISVISIBLE"));
    const int order = table.columnIndex(QStringLiteral("ORDERNO"));
    for (const auto& row : table.rows)
        out.append({db::toText(row[name]), db::toBool(row[visible]), int(db::toInt(row[order])), int(kind)});
    return out;
}

bool TemplateExists(Tdm& dm, const QString& name) {
    // There is no TYPE filter here: a name counts as taken when a template of any kind uses it.
    return !fetch(dm, BoundSql{QStringLiteral("SELECT 1 FROM Reports WHERE REPORTNAME=:sName"),
                               {{QStringLiteral("sName"), name.trimmed()}}})
                .rows.isEmpty();
}

QByteArray TemplateBytes(Tdm& dm, const QString& name) {
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dm.conn(), QStringLiteral("SELECT REPORTOBJ FROM Reports WHERE REPORTNAME=:sName"));
    q.bind(QStringLiteral("sName"), name);
    q.execute(tr);
    if (!q.next())
        throw UserError(MessageKind::Information, QStringLiteral("没有报表记录"));
    // The blob is read before commit, while the query still holds the row.
    QByteArray bytes = q.blob(QStringLiteral("REPORTOBJ"));
    tr.commit();
    return bytes;
}

int TemplateKind(Tdm& dm, const QString& name) {
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dm.conn(), QStringLiteral("SELECT TYPE FROM Reports WHERE REPORTNAME=:sName"));
    q.bind(QStringLiteral("sName"), name);
    q.execute(tr);
    if (!q.next())
        throw UserError(MessageKind::Information, QStringLiteral("没有报表记录"));
    const int kind = db::toInt(q.value(0));
    tr.commit();
    return kind;
}

Template LoadTemplate(Tdm& dm, const QString& name) {
    try {
        // The catch covers TemplateError only, rewriting it into an Error that names the template.
        Template t = ReadTemplate(TemplateBytes(dm, name));
        // The name comes from the argument, not from the stored bytes.
        t.name = name;
        return t;
    } catch (const TemplateError& e) {
        throw Error(QStringLiteral("报表格式“%1”无法读取：%2").arg(name, e.text()));
    }
}

void ImportTemplate(Tdm& dm, TBillType kind, const QString& name, const QByteArray& bytes) {
    // The trimmed name is used for both the duplicate check and the insert.
    const QString n = name.trimmed();
    if (TemplateExists(dm, n))
        throw UserError(MessageKind::Information,
                        QStringLiteral("已存在该格式名称，请重新输入另外一个名称。"));
    try {
        // ReadTemplate here only checks that the bytes parse; its result is discarded.
        ReadTemplate(bytes);
    } catch (const TemplateError& e) {
        throw UserError(MessageKind::Error, QStringLiteral("不是有效的报表格式文件：") + e.text());
    }
    execute(dm, templateChange(n, QStringLiteral("导入")),
            QStringLiteral("INSERT INTO Reports (REPORTNAME, ISVISIBLE, REPORTOBJ, ORDERNO, \"TYPE\") "
                           "VALUES (:sName, TRUE, :bObj, 1, :iType)"),
            {{QStringLiteral("sName"), n}, {QStringLiteral("iType"), qint64(kind)}}, &bytes,
            QStringLiteral("bObj"));
}

void StoreTemplate(Tdm& dm, const QString& name, const QByteArray& bytes) {
    try {
        // The bytes must parse before the stored ones are replaced; on failure nothing is written
        // and the message names the template.
        ReadTemplate(bytes);
    } catch (const TemplateError& e) {
        throw UserError(MessageKind::Error, QStringLiteral("报表格式“%1”没有保存：%2").arg(name, e.text()));
    }
    execute(dm, templateChange(name, QStringLiteral("修改格式")),
            QStringLiteral("UPDATE Reports SET REPORTOBJ=:bObj WHERE REPORTNAME=:sName"),
            {{QStringLiteral("sName"), name}}, &bytes, QStringLiteral("bObj"));
}

void RenameTemplate(Tdm& dm, const QString& name, const QString& newName) {
    // Only the new name is trimmed; the old one must match the stored name as given.
    execute(dm, templateChange(name, QStringLiteral("改名为") + newName.trimmed()),
            QStringLiteral("UPDATE Reports SET REPORTNAME=:sNew WHERE REPORTNAME=:sName"),
            {{QStringLiteral("sName"), name}, {QStringLiteral("sNew"), newName.trimmed()}});
}

void SetTemplateOrder(Tdm& dm, const QString& name, int order) {
    execute(dm, templateChange(name, QStringLiteral("序号改为%1").arg(order)),
            QStringLiteral("UPDATE Reports SET ORDERNO=:iOrder WHERE REPORTNAME=:sName"),
            {{QStringLiteral("sName"), name}, {QStringLiteral("iOrder"), qint64(order)}});
}

void SetTemplateVisible(Tdm& dm, const QString& name, bool visible) {
    execute(dm, templateChange(name, visible ? QStringLiteral("显示") : QStringLiteral("隐藏")),
            QStringLiteral("UPDATE Reports SET ISVISIBLE=:bVisible WHERE REPORTNAME=:sName"),
            {{QStringLiteral("sName"), name}, {QStringLiteral("bVisible"), visible}});
}

void DeleteTemplate(Tdm& dm, const QString& name) {
    execute(dm, templateChange(name, QStringLiteral("删除")),
            QStringLiteral("DELETE FROM Reports WHERE REPORTNAME=:sName"), {{QStringLiteral("sName"), name}});
}

ReportData BuildReportData(Tdm& dm, const PrintJob& job) {
    ReportData data;
    DataSet master{QStringLiteral("主表"), {}, {}}, detail{QStringLiteral("从表"), {}, {}};
    // Rows handed over feed both data sets, so a label template sees the same rows as master and
    // as detail.
    if (job.rows) {
        master = *job.rows;
        master.name = QStringLiteral("主表");
        detail = *job.rows;
        detail.name = QStringLiteral("从表");
    } else {
        std::optional<BoundSql> m = job.master, d = job.detail;
        // For a bill kind with a non-empty code, statements the job did not supply are filled in:
        // the header select bound to the trimmed code, and the bill's line query.
        if (const auto bill = BillOfKind(job.kind); bill && !job.billCode.trimmed().isEmpty()) {
            const auto& t = bills::BillType(*bill);
            if (!m)
                m = BoundSql{headerSql(t), {{QStringLiteral("sCode"), job.billCode.trimmed()}}};
            if (!d)
                d = bills::BillLines(*bill, job.billCode);
        }
        // A statement left unset leaves the named but empty data set in place.
        if (m)
            master = ToDataSet(QStringLiteral("主表"), fetch(dm, *m));
        if (d)
            detail = ToDataSet(QStringLiteral("从表"), fetch(dm, *d));
        // The master covers only the current row of its statement.
        if (master.rows.size() > 1 && BillOfKind(job.kind))
            master.rows = master.rows.mid(0, 1);
    }
    data.dataSets = {master, detail};

    const QString user = QStringLiteral("用户变量");
    // SumRow is always 10 and RecordCount is the detail row count; a period date that is not valid
    // becomes an empty Value instead of a datetime.
    data.variables.set(user, QStringLiteral("SumRow"), Value::fromInt(10));
    data.variables.set(user, QStringLiteral("RecordCount"), Value::fromInt(detail.rows.size()));
    data.variables.set(user, QStringLiteral("dBeginDate"),
                       job.beginDate.isValid() ? Value(QDateTime(job.beginDate, QTime(0, 0))) : Value());
    data.variables.set(user, QStringLiteral("dEndDate"),
                       job.endDate.isValid() ? Value(QDateTime(job.endDate, QTime(0, 0))) : Value());
    const QString company = QStringLiteral("公司信息");
    // The company group is filled from dm's company fields as they stand when the data is built.
    data.variables.set(company, QStringLiteral("CompanyName"), text(dm.CompanyName));
    data.variables.set(company, QStringLiteral("CompanyPhone"), text(dm.CompanyPhone));
    data.variables.set(company, QStringLiteral("CompanyFax"), text(dm.CompanyFax));
    data.variables.set(company, QStringLiteral("CompanyMan"), text(dm.CompanyMan));
    data.variables.set(company, QStringLiteral("CompanyEmail"), text(dm.CompanyEmail));
    data.variables.set(company, QStringLiteral("CompanyAddress"), text(dm.CompanyAddr));
    data.variables.set(company, QStringLiteral("CompanyURL"), text(dm.CompanyURL));
    data.variables.set(company, QStringLiteral("ComPanyYB"), text(dm.CompanyYB));
    data.variables.set(company, QStringLiteral("CompanyNote"), text(dm.CompanyNote));

    // SmallToBig takes exactly one argument and turns a number into Chinese money text; a value
    // that is no number is an error showing that value.
    data.functions.add(QStringLiteral("SmallToBig"), [](const QList<Value>& args) {
        if (args.size() != 1)
            throw Error(QStringLiteral("参数个数不对"));
        const auto n = args[0].toNumber();
        if (!n)
            throw Error(QStringLiteral("“%1”不是数字").arg(args[0].toDisplay()));
        return Value(MoneyToChinese(*n));
    });
    // GetDepotName keeps a pointer to dm, so the returned ReportData must not be evaluated after
    // dm is gone.
    Tdm* dmp = &dm;
    data.functions.add(QStringLiteral("GetDepotName"), [dmp](const QList<Value>& args) {
        if (args.size() != 1)
            throw Error(QStringLiteral("参数个数不对"));
        const auto n = args[0].toNumber();
        // Unlike SmallToBig, a value that is no number gives empty text rather than an error.
        if (!n)
            return Value(QString());
        const auto t =
            FetchBound(*dmp, BoundSql{QStringLiteral("SELECT ClassName FROM ZlEmployeeClass WHERE id=:iID"),
                                      {{QStringLiteral("iID"), n->round(0).raw() / Currency::Scale}}});
        // No matching row gives empty text; a found class name is trimmed.
        return Value(t.rows.isEmpty() ? QString() : db::toText(t.rows[0][0]).trimmed());
    });
    return data;
}

Document PrepareReport(Tdm& dm, const QString& templateName, const ReportData& data) {
    // LoadTemplate's errors already name the template, which is how PrepareReport's errors name
    // it.
    return LayOut(LoadTemplate(dm, templateName), data);
}

void LogBillExport(Tdm& dm, const PrintJob& job, const QString& file) {
    // Only a bill kind with a non-empty code is logged; report kinds and empty codes write
    // nothing.
    if (BillOfKind(job.kind) && !job.billCode.trimmed().isEmpty())
        AppendOperationAlone(
            dm, {ops::BillExport, job.billCode.trimmed(), QJsonObject{{QStringLiteral("file"), file}}});
}

void MarkPrinted(Tdm& dm, const PrintJob& job) {
    const auto bill = BillOfKind(job.kind);
    if (!bill || job.billCode.trimmed().isEmpty())
        return;
    // The ISPRINT update on the bill type's header table and the BillPrint log row commit together
    // through execute.
    execute(dm, {ops::BillPrint, job.billCode.trimmed(), {}},
            QStringLiteral("UPDATE ") + bills::BillType(*bill).headerTable +
                QStringLiteral(" SET ISPRINT=TRUE WHERE BILLCODE=:sCode"),
            {{QStringLiteral("sCode"), job.billCode.trimmed()}});
}

} // namespace vx::printing
