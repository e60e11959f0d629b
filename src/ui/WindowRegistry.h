#pragma once

// The windows the main menu can open, by menu action name. A menu item whose window is
// not registered stays disabled. Each subsystem registers its windows in one file of its own
// (src/<subsystem>/ui/<Subsystem>Windows.cpp); the program calls them all in RegisterAllWindows.

#include "data/ListFilter.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace vx {

struct AppContext;

class WindowRegistry {
public:
    // Makes the window of a page; the main window embeds it and owns it from then on.
    using PageFactory = std::function<QWidget*(AppContext&)>;
    // Shows a modal window (or runs a small modal flow) over `parent`.
    using DialogRunner = std::function<void(AppContext&, QWidget* parent)>;

    struct Entry {
        QString action;
        QString windowClass; // pages: one instance per class
        PageFactory page;
        DialogRunner dialog;
    };

    // `windowClass` names the page's slot: two actions with one class share one page.
    void addPage(const QString& action, const QString& windowClass, PageFactory make);
    void addDialog(const QString& action, DialogRunner run);
    bool contains(const QString& action) const;
    const Entry* find(const QString& action) const;
    QStringList actions() const { return m_entries.keys(); }

    // The employee picker of the operator input window: code and name of the chosen
    // employee, nothing when the picker was closed without a choice.
    struct Employee {
        QString code;
        QString name;
    };
    using EmployeePicker = std::function<std::optional<Employee>(AppContext&, QWidget* parent)>;
    EmployeePicker employeePicker;

    // "备份退出" of the close dialog; returns false when the program should stay open.
    // Unset until backups exist: the dialog then closes as "直接退出".
    using ExitBackup = std::function<bool(AppContext&, QWidget* closeDialog)>;
    ExitBackup exitBackup;

    // The stock-limit warning window shown once after start-up when iShowWarning is 1.
    DialogRunner stockWarning;

    // The print dialog (TfrmBillReport) for a kind of printout ("btSXCH" ...), a bill (empty
    // for reports) and a report window's period. Unset until printing is registered: the print
    // buttons stay disabled then.
    struct PrintRequest {
        QString kind;
        QString billCode{};
        QDate beginDate{}, endDate{};
        // A report window's grid statement: both data sets of a report kind.
        std::optional<BoundSql> rows{};
    };
    using ReportPrinter = std::function<void(AppContext&, QWidget* parent, const PrintRequest&)>;
    ReportPrinter showReport;

    // "单据历史": the operation log of one bill. Unset until the log window is registered: the
    // bill windows' history commands stay hidden then.
    using BillHistory = std::function<void(AppContext&, QWidget* parent, const QString& billCode)>;
    BillHistory billHistory;

private:
    QHash<QString, Entry> m_entries; // key: action name in lower case
};

} // namespace vx
