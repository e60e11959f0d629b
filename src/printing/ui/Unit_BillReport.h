#pragma once

// The print dialog TfrmBillReport ("单据格式管理"): the templates of one kind of printout,
// preview, direct printing, template editing and management; and TfrmImPortReport, the small
// import dialog.

#include "printing/PrintService.h"
#include "ui/UnitBase.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QLabel;
class QTableWidget;
class QPrinter;

namespace vx {
struct AppContext;
}

namespace vx::printing {

class TfrmPreview;

class TfrmBillReport : public TfrmBase {
    Q_OBJECT
public:
    TfrmBillReport(AppContext& ctx, QWidget* parent = nullptr);

    // Loads the template list of the job's kind; false (after the error box) when it failed.
    bool ShowReport(const PrintJob& job);

    // How the dialog reaches the user's choices, replaceable by tests: the preview window,
    // a printer that is not installed (the print dialog), a file to import or export.
    std::function<bool(const Document&)> preview; // true when it printed
    std::function<bool(QPrinter&)> choosePrinter; // false: cancelled
    std::function<QString(bool save)> chooseFile;
    std::function<QStringList()> installedPrinters;
    // The designer over a template's bytes; `store` writes what it saves back and throws when the
    // bytes are refused.
    std::function<void(const QString& templateName, const QByteArray& bytes,
                       const std::function<void(const QByteArray&)>& store)>
        editTemplate;

    QComboBox* ComboBox1;
    QTableWidget* DBGrid;
    QLabel* lblEmpty; // "无格式数据" over the empty grid
    QPushButton *btnYes, *btnPrint, *btnDes, *btnDel, *btnEditSN, *btnOutFR, *btnInFR, *btnEditName, *btnShow,
        *btnHi;
    QCheckBox *btnCloseFrm, *btnState;

    void btnYesClick();
    void btnPrintClick();
    void btnDesClick();
    void btnDelClick();
    void btnEditSNClick();
    void btnOutFRClick();
    void btnInFRClick();
    void btnEditNameClick();
    void setVisibleClick(bool visible);
    void reload();
    QString currentName() const;
    // The preview's 页面设置 lays the current template out again and may save into it.
    void allowPageSetup(TfrmPreview& preview);

private:
    // False (after the message) when no template row is current.
    bool haveRow(bool needName);
    Document prepare();
    void afterPrint(bool printed);
    void fillPrinters();

    AppContext& m_ctx;
    PrintJob m_job;
    QList<TemplateRow> m_rows;
    int printfclosefrm = 0;
};

class TfrmImPortReport : public TfrmBase {
    Q_OBJECT
public:
    TfrmImPortReport(AppContext& ctx, QWidget* parent = nullptr);
    std::function<QString()> chooseFile;

    QLineEdit* edtName;
    QLineEdit* edtFileName;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    bool FisSelect = false;

    void BitBtn1Click();

private:
    AppContext& m_ctx;
};

// Opens the dialog for a request of the print buttons; registered as the windows' print hook.
void OpenBillReport(AppContext& ctx, QWidget* parent, const QString& kind, const QString& billCode,
                    const QDate& beginDate, const QDate& endDate,
                    const std::optional<BoundSql>& rows = std::nullopt);

} // namespace vx::printing
