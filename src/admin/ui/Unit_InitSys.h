/*
 * Declares the initialization dialog. Radio buttons choose a preset of rows in lstView,
 * checkedRows reports which rows are ticked, and clearSelected acts on those rows. Two fixed
 * heights are available for the window.
 */
#pragma once

// "系统初始化": empties chosen tables, reporting each in the advanced list.

#include "ui/UnitBase.h"

#include <functional>

class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace vx {
struct AppContext;
} // namespace vx

namespace vx::admin {

class TfrmInitSys : public TfrmBase {
    Q_OBJECT
public:
    static constexpr int kShortHeight = 198;
    static constexpr int kTallHeight = 603;
    explicit TfrmInitSys(AppContext& ctx, QWidget* parent = nullptr);

    QRadioButton* rbAll;
    QRadioButton* rbNone;
    QRadioButton* rbBusiness;
    QRadioButton* rbEverything;
    QPushButton* btnAdvanced;
    QPushButton* btnStart;
    QTreeWidget* lstView;

    QList<bool> checkedRows() const;
    void clearSelected();

private:
    // Ticks lstView rows by a predicate on the row index; the radio presets are expressed through
    // it.
    void checkWhere(const std::function<bool(int)>& which);
    AppContext& m_ctx;
};

} // namespace vx::admin
