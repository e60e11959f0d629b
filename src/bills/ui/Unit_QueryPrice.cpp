/*
 * A dialog that lists the prices one goods code had on bills of the given type with one trading
 * unit within a date range, and lets the user take one of them. The constructor builds the range,
 * a four-column read-only table and the buttons. Query fills the table and the parallel list
 * m_prices with one Currency per row, in the same order. btnSelectClick copies the current row's
 * entry of that list into m_price and accepts. Callers read picked() and price() afterwards;
 * closing or rejecting leaves m_price empty.
 */
#include "bills/ui/Unit_QueryPrice.h"

#include "bills/LineServices.h"
#include "common/UserError.h"
#include "data/UnitDm.h"
#include "ui/AppContext.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vx::bills {

TfrmQueryPrice::TfrmQueryPrice(AppContext& ctx, BillCode type, const QString& cusCode, const QString& spCode,
                               QWidget* parent)
    : TfrmBase(parent), m_ctx(ctx), m_type(type), m_cusCode(cusCode), m_spCode(spCode) {
    setObjectName(QStringLiteral("frmQueryPrice"));
    setWindowTitle(QStringLiteral("近期价格比较"));
    // The default range comes from RecentPricePeriod for today; both ends stay editable before a
    // query.
    const DatePeriod period = RecentPricePeriod(QDate::currentDate());
    dtFrom = new QDateEdit(period.from, this);
    dtTo = new QDateEdit(period.to, this);
    for (QDateEdit* d : {dtFrom, dtTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    btnQuery = new QPushButton(QStringLiteral("查询"), this);
    // The table starts with no rows; only Query adds them.
    gdPrice = new QTableWidget(0, 4, this);
    gdPrice->setObjectName(QStringLiteral("gdPrice"));
    gdPrice->setHorizontalHeaderLabels({QStringLiteral("单据编号"), QStringLiteral("业务日期"),
                                        QStringLiteral("经手人"), QStringLiteral("单价")});
    gdPrice->verticalHeader()->hide();
    // Read-only cells and single whole-row selection, so the current row points at one entry of
    // m_prices.
    gdPrice->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gdPrice->setSelectionBehavior(QAbstractItemView::SelectRows);
    gdPrice->setSelectionMode(QAbstractItemView::SingleSelection);
    gdPrice->horizontalHeader()->setStretchLastSection(true);
    gdPrice->setColumnWidth(0, 170);
    btnSelect = new QPushButton(QStringLiteral("选择价格"), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("从"), this));
    top->addWidget(dtFrom);
    top->addWidget(new QLabel(QStringLiteral("至"), this));
    top->addWidget(dtTo);
    top->addWidget(btnQuery);
    top->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnSelect);
    bottom->addWidget(btnClose);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addWidget(gdPrice, 1);
    root->addLayout(bottom);
    resize(560, 360);

    connect(btnQuery, &QPushButton::clicked, this, &TfrmQueryPrice::Query);
    connect(btnSelect, &QPushButton::clicked, this, &TfrmQueryPrice::btnSelectClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // A double click on a cell runs the same code as the select button.
    connect(gdPrice, &QTableWidget::cellDoubleClicked, this, &TfrmQueryPrice::btnSelectClick);
}

void TfrmQueryPrice::Query() {
    // Clearing the table and m_prices together keeps table row r matching m_prices[r]; when the
    // query throws, both stay empty.
    gdPrice->setRowCount(0);
    m_prices.clear();
    try {
        // The goods code is passed before the unit code here, the reverse of the constructor's
        // order.
        const QList<RecentPrice> rows =
            QueryRecentPrices(m_ctx.dm, m_type, m_spCode, m_cusCode, dtFrom->date(), dtTo->date());
        gdPrice->setRowCount(int(rows.size()));
        for (int r = 0; r < rows.size(); ++r) {
            const RecentPrice& p = rows[r];
            const QStringList cells = {p.billCode, p.dDate.toString(QStringLiteral("yyyy-MM-dd")), p.billMan,
                                       p.spPrice.format(m_ctx.dm.Set.PriceSet)};
            for (int c = 0; c < cells.size(); ++c)
                gdPrice->setItem(r, c, new QTableWidgetItem(cells[c]));
            m_prices.append(p.spPrice);
        }
        // Making the first row current lets the select button work without a click.
        if (!rows.isEmpty())
            gdPrice->setCurrentCell(0, 0);
    } catch (const UserError& e) {
        // Only UserError is caught here; any other exception leaves this method.
        e.showIn(m_ctx.messages);
    }
}

void TfrmQueryPrice::btnSelectClick() {
    const int row = gdPrice->currentRow();
    // No query yet, an empty result or no current row shows a message and keeps the dialog open.
    if (m_prices.isEmpty() || row < 0) {
        m_ctx.messages.information(NoPriceToPickText(), captionInfo());
        return;
    }
    // QList::value gives a default Currency for an index past the list's end.
    m_price = m_prices.value(row);
    accept();
}

} // namespace vx::bills
