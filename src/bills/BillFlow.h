#pragma once

// The bill windows' steps with their messages and questions, over the bill services: the list
// windows' confirm, cancel and delete, and the entry window's save and confirm. The entry
// window confirms the stored bill only, never what it shows. Each step returns false (or
// nothing) when it stopped, after telling the user why.

#include "bills/BillService.h"
#include "common/Messages.h"
#include "common/Progress.h"

#include <functional>
#include <optional>

namespace vx::bills {

class BillFlow {
public:
    BillFlow(Tdm& dm, Messages& messages, Progress* progress = nullptr);

    // --- list windows. listType: the list's bill type, whose own text answers an empty list
    // (billCode empty).
    bool ConfirRecord(BillCode listType, const QString& billCode);
    bool CancelRecord(BillCode listType, const QString& billCode);
    bool DelRecord(const QString& billCode);

    // --- entry windows

    // Stores the window's bill, new or edited, under "正在存入数据，请稍后...". A failure shows
    // "提示：" + its text, then "保存失败"; a No to the stock question stops silently. Returns
    // the bill as stored.
    std::optional<BillDocument> save(const BillDocument& doc, bool isNew);

    // Confirms the stored bill: a refusal or failure shows "提示：" + its text.
    bool confirmStored(const QString& billCode);

    // What follows a save. confirm runs the window's confirmation (its stamp and
    // confirmStored). Without confirming offered: "单据已成功存入草稿。". With SaveAndSh 1 the
    // bill is confirmed at once, else after the question; the outcome is told.
    enum class AfterSave { Draft, Declined, Confirmed, ConfirmFailed };
    AfterSave afterSave(bool confirmOffered, const std::function<bool()>& confirm);

    // The 审核 button: only a bill saved in the window ("单据未保存，不能执行审核过程。").
    bool confirmButton(bool saved, const std::function<bool()>& confirm);

private:
    Tdm& m_dm;
    Messages& m_msg;
    Progress* m_progress;
};

} // namespace vx::bills
