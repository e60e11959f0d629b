#pragma once

// Saving, editing, deleting, confirming and cancelling bills of every type. The list and entry
// windows only call these; every operation is one transaction, rolled back on any error.

#include "bills/BillModel.h"
#include "data/UnitDm.h"

#include <exception>

namespace vx::bills {

// A save stopped by a No to the stock shortage question: nothing was written, and there is
// nothing more to tell the user.
class SaveDeclined : public std::exception {
public:
    const char* what() const noexcept override { return "save declined at the stock question"; }
};

class BillService {
public:
    explicit BillService(Tdm& dm);

    // The entry window's input checks, and the figures its grid never produces (a negative
    // quantity, price, discount or amount); throws UserError (warning) with the first failing
    // check. A line is named by its position, counted from 1.
    void checkInput(const BillDocument& doc) const;
    // What the window's pickers and fields allow: goods, warehouses, trading unit and handler
    // that exist (and, for a new bill, are in use, as the pickers offer only those); text
    // without control characters and no longer than its column (named by its SYSFIELDINFO
    // caption, else by its name). Throws UserError (warning) naming the line and the column.
    void checkValues(const BillDocument& doc, bool isNew);
    // The stock shortage question before saving, when iStockTip is 1 and the type asks: each
    // short line is asked about through dm.messages(); a No throws SaveDeclined.
    void askStockShortage(const BillDocument& doc);

    // Stores a new bill as a draft after checkInput, checkValues and askStockShortage under a fresh number (a
    // number drawn by another workstation in the meantime makes this one draw the next). Returns the bill as
    // stored: its number and the computed columns filled in.
    BillDocument saveNew(const BillDocument& doc);
    // Stores the edited draft doc (its header's BILLCODE names it): the header rewritten but
    // for INPUTDATE, SHMAN and ISPRINT, lines updated or appended by SH; ISSH and ISOVER
    // cleared. Returns the bill as stored.
    BillDocument saveEdited(const BillDocument& doc);
    // Deletes a draft with its lines.
    void remove(const QString& billCode);
    // Posts a stored draft (confirm) or takes the posting back (cancel).
    void confirm(const QString& billCode);
    void cancel(const QString& billCode);

    BillDocument load(const QString& billCode);
    bool exists(const QString& billCode);

private:
    const BillTypeInfo& typeOf(const QString& billCode) const;
    void completeDocument(db::Transaction& tr, BillDocument& doc);
    void writeHeader(db::Transaction& tr, const BillDocument& doc, bool isNew);
    void setConfirmed(db::Transaction& tr, const BillTypeInfo& type, const BillHeader& header,
                      bool confirmed);
    BillHeader lockedHeader(db::Transaction& tr, const BillTypeInfo& type, const QString& billCode);
    void post(db::Transaction& tr, const BillTypeInfo& type, const BillHeader& header,
              const QList<BillLine>& lines, bool confirm);

    Tdm& m_dm;
};

} // namespace vx::bills
