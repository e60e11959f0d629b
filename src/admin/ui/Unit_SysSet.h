#pragma once

// "系统设置": company data, decimal places and the machine's switches, one tab saved at a time.

#include "ui/UnitBase.h"

#include <QMap>

class QCheckBox;
class QLabel;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace vx {

class InputMethodBox;
struct AppContext;
} // namespace vx

namespace vx::admin {

class TfrmSysSet : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSysSet(AppContext& ctx, QWidget* parent = nullptr);

    QTabWidget* MainPage;
    QWidget* tbCompany;
    QWidget* tbFloat;
    QWidget* tbSysSet;
    QLineEdit *edtName, *edtAddr, *edtMan, *edtPhone, *edtFax, *edtEmail, *edtURL, *edtYB, *edtNote;
    QComboBox *cbbPrice, *cbbCnt, *cbbMoney;
    QComboBox *cbbFontSize, *cbbPage, *cbbDefaultUI;
    InputMethodBox* cbbIme;
    QLineEdit* edtAutoDir;
    QLabel* lblAutoDirWarning; // shown while the folder cannot be written
    QToolButton* SpeedButton1;
    QMap<QString, QCheckBox*> checks; // by settings key
    QPushButton* btnSave;
    QPushButton* btnClose;

private:
    void loadTab(int index);
    void save();
    void chooseAutoDir();
    void checkAutoDir();
    AppContext& m_ctx;
};

} // namespace vx::admin
