// The purchase and sales list windows over a small account set: year, month, state, settled
// and field filters, confirm and cancel from the list, red drafts.

#include "bills/BillList.h"
#include "bills/BillService.h"
#include "bills/ui/BillWindows.h"
#include "bills/ui/BusBillLists.h"
#include "testutil/BillFixtures.h"
#include "ui/AppContext.h"
#include "ui/WindowRegistry.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::bills;

namespace {

// One test delivery. Its key goes into MYBILLCODE so lists can be compared by letters.
struct Delivery {
    const char* key; // the bill's name in the test, stored in MYBILLCODE
    const char* date;
    const char* customer;
    // Draft stays unconfirmed. Settled is paid 6, which is the whole 2×3 of its line; the other
    // two states are paid 1.
    enum { Draft, Unsettled, Settled } state;
};

// Deliveries around the first and second half of 2026, and of the two years before.
const Delivery deliveries[] = {
    {"A", "2026-10-03", "ABC", Delivery::Draft},         {"B", "2026-10-20", "O'Neil", Delivery::Settled},
    {"C", "2026-06-30", "ABC公司", Delivery::Unsettled}, {"D", "2026-07-01", "ABC", Delivery::Draft},
    {"E", "2025-03-01", "旧客户", Delivery::Unsettled},  {"F", "2024-05-05", "更旧客户", Delivery::Draft},
};

class ListWindow : public ::testing::Test {
protected:
    void SetUp() override {
        test::AddSampleMasterData(f);
        f.exec(
            QStringLiteral("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE) VALUES ('C1', '客户', TRUE)"));
        BillService svc(f.dm());
        for (const Delivery& d : deliveries) {
            BillDocument doc = test::MakeBill(BillCode::XS, {test::Line(QStringLiteral("S1"), "2", "3")});
            doc.header.cusCode = QStringLiteral("C1");
            doc.header.cusName = QStringLiteral("客户");
            doc.header.dDate = QDate::fromString(QString::fromLatin1(d.date), Qt::ISODate);
            doc.header.myBillCode = QString::fromLatin1(d.key);
            doc.header.getedMoney = Currency::fromInt(d.state == Delivery::Settled ? 6 : 1);
            const QString code = svc.saveNew(doc).billCode();
            // The customer name is overwritten directly in BUSBILL, with quotes doubled for the
            // SQL literal, so O'Neil keeps its apostrophe for the search checks.
            f.exec(QStringLiteral("UPDATE BUSBILL SET CUSNAME='%1' WHERE BILLCODE='%2'")
                       .arg(QString::fromUtf8(d.customer).replace(u'\'', QStringLiteral("''")), code));
            if (d.state != Delivery::Draft)
                svc.confirm(code);
        }
        // Clearing the log leaves only the messages caused by each test's own actions.
        f.messages().log.clear();
        w = std::make_unique<TfrmSXCH>(ctx);
        // Pinning today to 15 October 2026 fixes which year and month the window opens on, and
        // what 上一年, 下一年 and the month items mean.
        w->today = QDate(2026, 10, 15);
        w->resize(1200, 700);
        w->show();
    }
    // The bills listed, by their keys, in the list's order.
    QString shown() {
        QStringList keys;
        // A grid that is not open reads "closed", so it cannot pass for an empty list.
        if (!w->DBGridMain->isOpen())
            return QStringLiteral("closed");
        GridQuery* q = w->DBGridMain->query();
        // fetchAll makes the key list cover every matching bill, not only the first batch.
        q->fetchAll();
        for (int r = 0; r < q->fetchedRows(); ++r)
            keys.append(q->text(r, QStringLiteral("MYBILLCODE")));
        return keys.join(u' ');
    }
    // Requires exactly one item with that text, then clicks its centre in the viewport, so
    // selection goes through the list's own mouse handling.
    void clickItem(QListWidget* list, const QString& text) {
        const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items[0]).center());
    }
    void select(const QString& key) {
        // locate returns the row of the bill with that key, or a negative number when it is
        // absent.
        const int row = w->DBGridMain->query()->locate(QStringLiteral("MYBILLCODE"), key);
        ASSERT_GE(row, 0);
        w->DBGridMain->setCurrentRow(row);
    }
    // Returns an empty text when nothing has been logged.
    QString lastText() { return f.messages().last() ? f.messages().last()->text : QString(); }

    test::DmFixture f;
    WindowRegistry windows;
    AppContext ctx{f.dm(), f.messages(), nullptr, nullptr, &windows};
    std::unique_ptr<TfrmSXCH> w;
};

} // namespace

// On opening, October 2026 shows A (3rd, draft) and B (20th). Only the draft row is red, and the
// detail grid holds the first bill's single line.
TEST_F(ListWindow, YearMonthStateAndFieldFilters) {
    // Opens on the current month (October), all states, with "今年" and "10月份" chosen.
    EXPECT_EQ(shown(), QStringLiteral("A B"));
    EXPECT_EQ(w->lsbYear->currentItem()->text(), QStringLiteral("今年"));
    EXPECT_EQ(w->lsbMonth->currentItem()->text(), QStringLiteral("10月份"));
    EXPECT_TRUE(w->btnAll->isChecked());
    EXPECT_FALSE(w->btnOvered->isHidden());
    EXPECT_EQ(w->DBGridMain->rowColor(0), QColor(Qt::red)) << "a draft";
    EXPECT_FALSE(w->DBGridMain->rowColor(1).isValid()) << "a confirmed bill";
    EXPECT_EQ(w->DBGridDetail->query()->fetchedRows(), 1) << "the lines of the first bill";

    // The steps run in order, each starting from the previous one. 上半年 gives C (30 June) and 下半年
    // gives A B D (from 1 July). Each 上一年 goes one more year back, to E (2025) and then F (2024),
    // and a year choice shows that whole year. 今年 returns to all four 2026 bills. 2月份 is empty,
    // and 全年 leaves the dates at 1 Jan to 31 Dec.
    const struct {
        const char* list; // "y" year, "m" month
        const char* item;
        const char* want;
    } steps[] = {
        {"m", "上半年", "C"},     {"m", "下半年", "A B D"}, {"y", "上一年", "E"},     {"y", "上一年", "F"},
        {"y", "今年", "A B C D"}, {"m", "2月份", ""},       {"m", "全年", "A B C D"},
    };
    for (const auto& s : steps) {
        clickItem(*s.list == 'y' ? w->lsbYear : w->lsbMonth, QString::fromUtf8(s.item));
        EXPECT_EQ(shown(), QString::fromLatin1(s.want)) << s.item;
    }
    EXPECT_EQ(w->dt1->date(), QDate(2026, 1, 1));
    EXPECT_EQ(w->dt2->date(), QDate(2026, 12, 31));

    // The state buttons split the four 2026 bills: confirmed B C, drafts A D, settled B, unsettled
    // C. Unsettled lists no drafts.
    const struct {
        QRadioButton* button;
        const char* want;
    } states[] = {{w->btnShed, "B C"},
                  {w->btnNotSh, "A D"},
                  {w->btnOvered, "B"},
                  {w->btnNoOver, "C"},
                  {w->btnAll, "A B C D"}};
    for (const auto& s : states) {
        s.button->click();
        EXPECT_EQ(shown(), QString::fromLatin1(s.want)) << s.button->objectName().toStdString();
    }

    // The field search, exact and contains, with a quote in the text.
    w->cbbField->showPopup();
    w->cbbField->hidePopup();
    w->cbbField->setCurrentIndex(w->cbbField->findText(QStringLiteral("客户名称")));
    const struct {
        const char* key;
        bool exact;
        const char* want;
    } searches[] = {
        {"O'Neil", true, "B"}, {"'Ne", false, "B"}, {"ABC", true, "A D"}, {"ABC", false, "A C D"}};
    for (const auto& s : searches) {
        w->edtKey->setText(QString::fromUtf8(s.key));
        w->cbxLike->setChecked(s.exact);
        QTest::mouseClick(w->btnSearch, Qt::LeftButton);
        EXPECT_EQ(shown(), QString::fromLatin1(s.want)) << s.key;
    }
    // The search stays when the state changes.
    w->btnNotSh->click();
    EXPECT_EQ(shown(), QStringLiteral("A D"));

    // 刷新 goes back to the month and clears the field search from the panel too.
    w->btnRefresh->click();
    EXPECT_EQ(shown(), QStringLiteral("A B"));
    EXPECT_TRUE(w->edtKey->text().isEmpty());
    EXPECT_EQ(w->cbbField->currentIndex(), -1);

    // The arrow keys move the highlighted month and the list with it.
    w->lsbMonth->setFocus();
    QTest::keyClick(w->lsbMonth, Qt::Key_Up);
    EXPECT_EQ(w->lsbMonth->currentItem()->text(), QStringLiteral("9月份"));
    EXPECT_EQ(shown(), QString());
    QTest::keyClick(w->lsbMonth, Qt::Key_Up);
    QTest::keyClick(w->lsbMonth, Qt::Key_Up);
    EXPECT_EQ(w->lsbMonth->currentItem()->text(), QStringLiteral("7月份"));
    EXPECT_EQ(w->dt1->date(), QDate(2026, 7, 1));
    EXPECT_EQ(shown(), QStringLiteral("D"));
}

// Draft A is confirmed from the list. The current row stays on A and loses its red colour.
TEST_F(ListWindow, ConfirmAndCancelFromTheList) {
    select(QStringLiteral("A"));
    w->btnSh->click();
    EXPECT_EQ(lastText(), QStringLiteral("审核成功"));
    const int row = w->DBGridMain->currentRow();
    EXPECT_EQ(w->DBGridMain->text(QStringLiteral("MYBILLCODE")), QStringLiteral("A")) << "stays on the bill";
    EXPECT_FALSE(w->DBGridMain->rowColor(row).isValid());

    // A second confirm and an edit of the confirmed bill are refused with their own texts.
    w->btnSh->click();
    EXPECT_EQ(lastText(), QStringLiteral("单据已经处于审核状态，不需执行此操作。"));
    w->btnMod->click();
    EXPECT_EQ(lastText(), QStringLiteral("已审核的单据不能修改，请点击去审后再修改。"));

    // Cancelling the confirmation makes the row red again.
    w->btnNoSh->click();
    EXPECT_EQ(lastText(), QStringLiteral("去审成功。"));
    EXPECT_EQ(w->DBGridMain->rowColor(w->DBGridMain->currentRow()), QColor(Qt::red));

    // Without the right to confirm, the shortcut's menu item does nothing.
    const int before = int(f.messages().log.size());
    // With the confirm button disabled, the menu item adds no message to the log.
    w->btnSh->setEnabled(false);
    w->N15->trigger();
    EXPECT_EQ(int(f.messages().log.size()), before);
    w->btnSh->setEnabled(true);

    // An empty period: the delivery list's own text.
    clickItem(w->lsbYear, QStringLiteral("下一年"));
    EXPECT_EQ(shown(), QString());
    w->btnSh->click();
    EXPECT_EQ(lastText(), QStringLiteral("当前没有销售送货单据。"));
    w->btnNoSh->click();
    EXPECT_EQ(lastText(), QStringLiteral("当前没有销售送货单据。"));
    w->btnMod->click();
    EXPECT_EQ(lastText(), QStringLiteral("当前没有记录。"));
}

TEST(ListWindows, MenuActionsOpenTheBillListsWhichFetchInBatches) {
    test::DmFixture f;
    WindowRegistry registry;
    RegisterBillWindows(registry);
    AppContext ctx{f.dm(), f.messages(), nullptr, nullptr, &registry};
    f.conn().setGridBatch(200); // 启用分批分页机制显示数据
    const struct {
        const char* action;
        BillCode type;
        const char* caption;
    } lists[] = {{"mmCKJH", BillCode::JH, "采购进货管理"},   {"mmCKTH", BillCode::TH, "采购退货管理"},
                 {"mmSXCH", BillCode::XS, "销售送货单管理"}, {"mmSXTH", BillCode::XT, "销售退货单管理"},
                 {"mmLRCH", BillCode::LR, "领用出库管理"},   {"mmLRTH", BillCode::LT, "领用退回管理"},
                 {"mmSCRK", BillCode::SC, "生产入库管理"},   {"mmSPRK", BillCode::RK, "其它入库管理"},
                 {"mmSPCK", BillCode::CK, "其它出库管理"},   {"mmCKDB", BillCode::DB, "仓库调货管理"},
                 {"mmCKPD", BillCode::PD, "仓库盘点管理"}};
    for (const auto& l : lists) {
        // Each menu action name must map to a registered page that is a TfrmBusBillList of that
        // bill type and caption. The settled button is hidden for types that do not track
        // settlement.
        const WindowRegistry::Entry* entry = registry.find(QLatin1String(l.action));
        ASSERT_NE(entry, nullptr) << l.action;
        std::unique_ptr<QWidget> page(entry->page(ctx));
        auto* list = dynamic_cast<TfrmBusBillList*>(page.get());
        ASSERT_NE(list, nullptr) << l.action;
        EXPECT_EQ(list->billType(), l.type);
        EXPECT_EQ(list->windowTitle(), QString::fromUtf8(l.caption));
        EXPECT_EQ(list->btnOvered->isHidden(), !BillType(l.type).tracksSettlement) << l.action;
        // Every list can be searched by its own fields.
        EXPECT_FALSE(BillSearchFields(l.type).isEmpty()) << l.action;
    }

    // Every delivery of the month is listed (not the first 20), fetched as the grid scrolls;
    // the footer sums cover them all.
    const QDate day = QDate::currentDate();
    {
        db::Transaction tr(f.conn());
        db::Query ins(f.conn(),
                      QStringLiteral("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, BILLMONEY, ISSH) "
                                     "VALUES (:c, 'XS', :d, 1.5, FALSE)"));
        // 450 unconfirmed deliveries of 1.5 each are dated today, with codes XS.00001 to XS.00450
        // (five digits, zero-padded).
        for (int i = 1; i <= 450; ++i) {
            ins.bind(QStringLiteral("c"), QStringLiteral("XS.%1").arg(i, 5, 10, QLatin1Char('0')));
            ins.bind(QStringLiteral("d"), day);
            ins.execute(tr);
        }
        tr.commit();
    }
    TfrmSXCH w(ctx);
    w.show();
    GridQuery* q = w.DBGridMain->query();
    // With batches of 200, opening fetches fewer than all 450 rows, yet the footer already sums
    // every one: 450 × 1.5 = 675.00.
    EXPECT_LT(q->fetchedRows(), 450);
    EXPECT_EQ(w.DBGridMain->footerText(w.DBGridMain->column(QStringLiteral("BILLMONEY"))),
              QStringLiteral("675.00"));
    q->fetchAll();
    EXPECT_EQ(q->fetchedRows(), 450);
}
