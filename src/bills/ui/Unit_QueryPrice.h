#pragma once

// "近期价格比较": the prices a goods item had on the bills of a trading unit within a period.

#include "bills/BillTypes.h"
#include "common/Currency.h"
#include "ui/UnitBase.h"

#include <optional>

class QDateEdit;
class QPushButton;
class QTableWidget;

namespace vx {

struct AppContext;

namespace bills {

class TfrmQueryPrice : public TfrmBase {
    Q_OBJECT
public:
    TfrmQueryPrice(AppContext& ctx, BillCode type, const QString& cusCode, const QString& spCode,
                   QWidget* parent = nullptr);

    QDateEdit* dtFrom;
    QDateEdit* dtTo;
    QPushButton* btnQuery;
    QTableWidget* gdPrice;
    QPushButton* btnSelect;
    QPushButton* btnClose;

    // "查询": the prices of the period.
    void Query();
    // "选择价格": takes the current row's price and closes.
    void btnSelectClick();
    bool picked() const { return m_price.has_value(); }
    std::optional<Currency> price() const { return m_price; }

private:
    AppContext& m_ctx;
    BillCode m_type;
    QString m_cusCode, m_spCode;
    QList<Currency> m_prices;
    std::optional<Currency> m_price;
};

} // namespace bills
} // namespace vx
