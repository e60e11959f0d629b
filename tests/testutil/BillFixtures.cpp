/*
 * Builds sample data and bills for the bill tests. AddSampleMasterData inserts master rows through
 * the fixture's exec. Line turns text into a bill line through LineFromRow, the same path an input
 * takes, while Counted sets the counted quantity directly. MakeBill fills a header by bill family,
 * using the warehouses, supplier, employee and department that AddSampleMasterData inserts, so
 * tests call that first. StockOf reads one STOCKINFO row back as text for comparison.
 */
#include "testutil/BillFixtures.h"

namespace vx::test {

using namespace vx::bills;

void AddSampleMasterData(DmFixture& f, int goods) {
    // Goods codes run from S1 to Sn, so the default of 3 inserts S1, S2 and S3, and a count of
    // zero or less inserts no goods but still inserts the other rows.
    for (int i = 1; i <= goods; ++i)
        f.exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPDW, SPINPRICE, SPOUTPRICE, SPSTATE) "
                              "VALUES ('S%1', '商品%1', '个', 2, 3, TRUE)")
                   .arg(i));
    f.exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('主仓', TRUE)"));
    f.exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('分仓', TRUE)"));
    f.exec(QStringLiteral(
        "INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSTATE) VALUES ('E00001', '张三', TRUE)"));
    f.exec(
        QStringLiteral("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE) VALUES ('K1', '供应商甲', TRUE)"));
    f.exec(QStringLiteral("INSERT INTO ZLEMPLOYEECLASS (ID, PARENTID, CLASSNAME) VALUES (1, 0, '生产部')"));
}

BillLine Line(const QString& spCode, const char* qty, const char* price) {
    Row r;
    r.insert(QStringLiteral("SPCODE"), spCode);
    r.insert(QStringLiteral("SPQTY"), QString::fromLatin1(qty));
    // A null price leaves SPPRICE out of the row entirely, so LineFromRow sees no price key at
    // all.
    if (price)
        r.insert(QStringLiteral("SPPRICE"), QString::fromLatin1(price));
    return LineFromRow(r);
}

BillLine Counted(const char* spCode, const char* counted) {
    BillLine l;
    l.spCode = QString::fromLatin1(spCode);
    // The result of parse is dereferenced directly, so counted must be text that Currency::parse
    // accepts.
    l.spPdQty = *Currency::parse(QString::fromLatin1(counted));
    return l;
}

BillDocument MakeBill(BillCode type, const QList<BillLine>& lines, const QString& ck) {
    BillDocument d;
    d.type = type;
    BillHeader& h = d.header;
    h.billMan = QStringLiteral("张三");
    // Only the fields the family uses are set. Transfer always moves from the first sample
    // warehouse to the second and ignores ck, while every other family takes its warehouse from
    // ck.
    switch (BillType(type).family) {
    case BillFamily::Transfer:
        h.outCk = QStringLiteral("主仓");
        h.inCk = QStringLiteral("分仓");
        break;
    case BillFamily::Requisition:
        h.deptId = 1;
        h.lrMan = QStringLiteral("张三");
        h.ckName = ck;
        break;
    case BillFamily::OtherInOut:
        h.cusCode = QStringLiteral("K1");
        h.cusName = QStringLiteral("供应商甲");
        h.inOutType = QStringLiteral("其它");
        h.ckName = ck;
        break;
    case BillFamily::StockTaking:
        h.ckName = ck;
        break;
    case BillFamily::Business:
        h.cusCode = QStringLiteral("K1");
        h.cusName = QStringLiteral("供应商甲");
        h.ckName = ck;
        break;
    }
    d.lines = lines;
    return d;
}

QString StockOf(DmFixture& f, const QString& ck, const QString& sp) {
    // The query runs in a read-only transaction, and nothing is committed.
    db::Transaction tr(f.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(f.conn(),
                QStringLiteral("SELECT SPQTY, SPPRICE FROM STOCKINFO WHERE CKNAME=:ck AND SPCODE=:sp"));
    q.bind(QStringLiteral("ck"), ck).bind(QStringLiteral("sp"), sp);
    q.execute(tr);
    // When the warehouse and goods pair has no row, the result is the fixed text "none", which
    // tests can compare against directly.
    if (!q.next())
        return QStringLiteral("none");
    return q.money(QStringLiteral("SPQTY")).toString() + u'@' +
           (q.isNull(QStringLiteral("SPPRICE")) ? QString() : q.money(QStringLiteral("SPPRICE")).toString());
}

} // namespace vx::test
