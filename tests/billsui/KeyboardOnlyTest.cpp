// A bill of each family entered from its list window with the keyboard alone: every key goes to
// the widget that has the focus, as a clerk's keys would, and the stored bill is read back.

#include "app/UiDriver.h"
#include "bills/BillService.h"
#include "bills/ui/BillWindows.h"
#include "bills/ui/UnitBaseBillForm.h"
#include "data/Categories.h"
#include "masterdata/ui/Unit_SelectCustom.h"
#include "masterdata/ui/Unit_SelectEmp.h"
#include "masterdata/ui/Unit_SelectSp.h"
#include "testutil/BillFixtures.h"
#include "ui/AppContext.h"
#include "ui/ClassTreeView.h"
#include "ui/Unit_ClassSelect.h"
#include "ui/WindowRegistry.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::bills;

namespace {

QWidget* focused() {
    return QApplication::focusWidget();
}

// One key to the focused widget, through QTest so that shortcuts are matched as for real keys.
void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* f = focused();
    ASSERT_NE(f, nullptr);
    QTest::keyClick(f, Qt::Key(key), mods);
}

void typeText(const QString& text) {
    for (QChar c : text) {
        QWidget* f = focused();
        ASSERT_NE(f, nullptr);
        const int key = c.isDigit() ? int(Qt::Key_0) + c.digitValue() : int(c.toUpper().unicode());
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(f, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(focused(), &up);
    }
}

// In a picker: the search box has the focus; Down goes into the rows, Enter takes the first.
template <typename Picker> void chooseFirstWhenAsked() {
    test::onModal<Picker>([](Picker* d) {
        QApplication::setActiveWindow(d); // what the window manager does for a new window
        QApplication::processEvents();
        press(Qt::Key_Down);
        press(Qt::Key_Return);
    });
}

struct Family {
    const char* action;
    BillCode type;
    const char* table; // header table of the family
};

} // namespace

TEST(KeyboardOnly, EachFamilyEnteredSavedAndConfirmedFromItsList) {
    const Family families[] = {{"mmSXCH", BillCode::XS, "BUSBILL"},
                               {"mmCKJH", BillCode::JH, "BUSBILL"},
                               {"mmCKDB", BillCode::DB, "DBBILL"},
                               {"mmCKPD", BillCode::PD, "PDBILL"}};
    test::DmFixture f;
    test::AddSampleMasterData(f);
    f.dm().Set.ManType = 0;
    f.dm().Set.SaveAndSh = 0;
    f.dm().Set.SavedPopPrint = 0;
    // Stock to deliver and transfer from.
    BillService(f.dm()).confirm(
        BillService(f.dm())
            .saveNew(test::MakeBill(BillCode::JH, {test::Line(QStringLiteral("S1"), "50", "2")}))
            .billCode());
    WindowRegistry windows;
    RegisterBillWindows(windows);
    AppContext ctx{f.dm(), f.messages(), nullptr, nullptr, &windows};

    for (const Family& fam : families) {
        SCOPED_TRACE(fam.action);
        std::unique_ptr<QWidget> list(windows.find(QString::fromLatin1(fam.action))->page(ctx));
        list->resize(1200, 700);
        list->show();
        QApplication::setActiveWindow(list.get());
        const QString before =
            f.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(fam.table)));
        f.messages().answers = {true, true, true};

        bool sawEntry = false;
        test::onModal<TfrmBaseBillForm>([&](TfrmBaseBillForm* w) {
            sawEntry = true;
            QApplication::setActiveWindow(w);
            // Header: Tab from the first field until the grid, filling what is empty on the way.
            int warehouses = 0;
            for (int i = 0; i < 60 && focused() != w->strGrid; ++i) {
                QWidget* at = focused();
                if (auto* box = qobject_cast<StockComboBox*>(at); box && box->name().isEmpty()) {
                    // F4 drops the list down, a typed character finds the warehouse, Enter takes it.
                    press(Qt::Key_F4);
                    typeText(warehouses++ == 0 ? QStringLiteral("主") : QStringLiteral("分"));
                    press(Qt::Key_Return);
                } else if (at && at->objectName() == QStringLiteral("edtCustom") &&
                           qobject_cast<QLineEdit*>(at)->text().isEmpty()) {
                    chooseFirstWhenAsked<masterdata::TfrmSelectCustom>();
                    press(Qt::Key_Return);
                    QApplication::setActiveWindow(w); // back to the bill once the picker closed
                } else if (at == w->btnEmp && w->edtEmp->text().isEmpty()) {
                    chooseFirstWhenAsked<masterdata::TfrmSelectEmp>();
                    press(Qt::Key_Space);
                    QTest::qWait(300); // the button clicks after its press animation
                    QApplication::setActiveWindow(w);
                }
                press(Qt::Key_Tab);
            }
            ASSERT_EQ(focused(), w->strGrid) << "Tab reaches the grid";
            // A line: code typed, the picker takes the first match, then the quantity.
            chooseFirstWhenAsked<masterdata::TfrmSelectSp>();
            typeText(QStringLiteral("S1"));
            press(Qt::Key_Return);
            QApplication::setActiveWindow(w);
            typeText(QStringLiteral("3"));
            press(Qt::Key_Return);
            // A button's shortcut clicks it the way a mouse would, after its short press animation.
            press(Qt::Key_S, Qt::ControlModifier);
            QTest::qWait(300);
            EXPECT_FALSE(w->edtCode->text().isEmpty()) << "saved by Ctrl+S";
            press(Qt::Key_F9);
            QTest::qWait(300);
            press(Qt::Key_Escape);
        });
        press(Qt::Key_A, Qt::ControlModifier);
        EXPECT_TRUE(sawEntry) << "Ctrl+A opens a new bill";

        QString said;
        for (const test::RecordedMessage& m : f.messages().log)
            said += m.text + QLatin1Char('\n');
        const QString after =
            f.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(fam.table)));
        EXPECT_EQ(after.toInt(), before.toInt() + 1) << said.toStdString();
        const QString code =
            f.scalar(QStringLiteral("SELECT FIRST 1 BILLCODE FROM %1 ORDER BY INPUTDATE DESC, BILLCODE DESC")
                         .arg(QLatin1String(fam.table)));
        EXPECT_EQ(f.scalar(QStringLiteral("SELECT ISSH FROM %1 WHERE BILLCODE='%2'")
                               .arg(QLatin1String(fam.table), code)),
                  QStringLiteral("True"))
            << code.toStdString() << "\n"
            << said.toStdString();
        f.messages().log.clear();
    }
}

// The category picker opens on its tree: Down moves to the first category, Enter takes it, and
// Escape leaves with nothing.
TEST(KeyboardOnly, CategoryPickerAtTheKeyboard) {
    test::DmFixture f;
    test::AddSampleMasterData(f);
    WindowRegistry windows;
    AppContext ctx{f.dm(), f.messages(), nullptr, nullptr, &windows};
    for (const bool choose : {true, false}) {
        test::onModal<TfrmClassSelect>([choose](TfrmClassSelect* d) {
            QApplication::setActiveWindow(d);
            QApplication::processEvents();
            EXPECT_EQ(focused(), static_cast<QWidget*>(d->TreeView1));
            if (choose) {
                press(Qt::Key_Down);
                press(Qt::Key_Return);
            } else {
                press(Qt::Key_Escape);
            }
        });
        EXPECT_EQ(PickClass(ctx, ZlEmployeeClassTable(), nullptr),
                  choose ? QStringLiteral("1)生产部") : QString());
    }
}
