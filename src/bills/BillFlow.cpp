/*
 * Runs each bill step over BillService and turns its outcome into messages. Every public method
 * checks its input, calls the service or the supplied confirm callback, catches exceptions into
 * Messages calls, and returns false or an empty optional when it stopped. Progress is shown in an
 * inner block, so the ProgressScope ends before any closing message is shown. afterSave and
 * confirmButton take confirmation as a callback, so the entry window supplies its own steps.
 */
#include "bills/BillFlow.h"

#include "common/UserError.h"
#include "data/FbDatabase.h"

namespace vx::bills {

BillFlow::BillFlow(Tdm& dm, Messages& messages, Progress* progress)
    : m_dm(dm), m_msg(messages), m_progress(progress) {}

namespace {

// A list window's confirm or cancel: refusals as warnings, failures as errors after their prefix.
bool runListFlow(Messages& m, BillCode listType, const QString& billCode, const std::function<void()>& work,
                 const QString& success, const QString& failurePrefix) {
    // A blank code shows the list type's emptyListText as information, and the service is not
    // called.
    if (billCode.trimmed().isEmpty()) {
        m.information(BillType(listType).emptyListText, captionInfo());
        return false;
    }
    try {
        work();
        m.information(success, captionInfo());
        return true;
    } catch (const UserError& e) {
        if (e.kind() == MessageKind::Warning)
            e.showIn(m);
        else
            m.error(failurePrefix + e.text(), captionError());
    } catch (const db::DbError& e) {
        m.error(failurePrefix + e.text(), captionError());
    } catch (const std::exception& e) {
        // what() is decoded as UTF-8 before it is joined to the prefix.
        m.error(failurePrefix + QString::fromUtf8(e.what()), captionError());
    }
    return false;
}

} // namespace

bool BillFlow::ConfirRecord(BillCode listType, const QString& billCode) {
    return runListFlow(
        m_msg, listType, billCode, [&] { BillService(m_dm).confirm(billCode); }, QStringLiteral("审核成功"),
        QStringLiteral("单据审核失败。"));
}

bool BillFlow::CancelRecord(BillCode listType, const QString& billCode) {
    return runListFlow(
        m_msg, listType, billCode, [&] { BillService(m_dm).cancel(billCode); }, QStringLiteral("去审成功。"),
        QStringLiteral("单据去审失败。"));
}

// The bill is loaded first, so a confirmed bill is refused before the user is asked anything.
// remove runs only after a Yes. A failure to load lands in the catch blocks below.
bool BillFlow::DelRecord(const QString& billCode) {
    if (billCode.trimmed().isEmpty()) {
        m_msg.warning(QStringLiteral("当前没有记录。"), captionWarning());
        return false;
    }
    BillService svc(m_dm);
    try {
        // Loading the bill first means a missing or unreadable bill fails here, before the delete
        // question is asked.
        if (svc.load(billCode).header.confirmed()) {
            m_msg.warning(QStringLiteral("单据已审核不能删除，请点击去审后再删除。"), captionWarning());
            return false;
        }
        if (!m_msg.question(QStringLiteral("是否真的要删除当前选中的单据？"), captionQuestion()))
            return false;
        svc.remove(billCode);
        return true;
    } catch (const UserError& e) {
        if (e.kind() == MessageKind::Warning)
            e.showIn(m_msg);
        else
            m_msg.error(QStringLiteral("单据删除失败。错误信息：") + e.text(), captionError());
    } catch (const std::exception& e) {
        m_msg.error(QStringLiteral("单据删除失败。错误信息：") + ErrorText(e), captionError());
    }
    return false;
}

// SaveDeclined returns at once with no message at all. Any other std::exception shows "提示：" plus
// its text, then falls through to the "保存失败" error, because saved is still empty.
std::optional<BillDocument> BillFlow::save(const BillDocument& doc, bool isNew) {
    std::optional<BillDocument> saved;
    {
        ProgressScope progress(m_progress, QStringLiteral("正在存入数据，请稍后..."));
        try {
            BillService svc(m_dm);
            saved = isNew ? svc.saveNew(doc) : svc.saveEdited(doc);
        } catch (const SaveDeclined&) {
            // Returning from inside the block still destroys the ProgressScope.
            return std::nullopt;
        } catch (const std::exception& e) {
            m_msg.warning(QStringLiteral("提示：") + ErrorText(e), captionWarning());
        }
    }
    if (!saved)
        m_msg.error(QStringLiteral("保存失败"), captionError());
    return saved;
}

bool BillFlow::confirmStored(const QString& billCode) {
    try {
        BillService(m_dm).confirm(billCode);
        return true;
    } catch (const std::exception& e) {
        m_msg.warning(QStringLiteral("提示：") + ErrorText(e), captionWarning());
        return false;
    }
}

// There are four outcomes. Draft means confirming was not offered. Declined means the user said
// No. ConfirmFailed means the callback returned false. Confirmed means it succeeded. When
// SaveAndSh is 1, the question is skipped and the success text says saved and confirmed together.
BillFlow::AfterSave BillFlow::afterSave(bool confirmOffered, const std::function<bool()>& confirm) {
    if (!confirmOffered) {
        m_msg.information(QStringLiteral("单据已成功存入草稿。"), captionInfo());
        return AfterSave::Draft;
    }
    const bool atOnce = m_dm.Set.SaveAndSh == 1;
    if (!atOnce && !m_msg.question(QStringLiteral("单据信息已成功存入草稿，审核后单据正式生效，是否审核？"),
                                   captionQuestion()))
        return AfterSave::Declined;
    bool confirmed = false;
    {
        ProgressScope progress(m_progress, QStringLiteral("正在审核数据，请稍后..."));
        // The callback's result alone decides success; exceptions from it are not caught here.
        confirmed = confirm();
    }
    if (!confirmed) {
        m_msg.error(QStringLiteral("单据审核失败，请关闭该窗口，刷新后重试。"), captionError());
        return AfterSave::ConfirmFailed;
    }
    m_msg.information(atOnce ? QStringLiteral("单据信息已保存并审核入账成功。")
                             : QStringLiteral("单据信息已审核入账成功。"),
                      captionInfo());
    return AfterSave::Confirmed;
}

// Refuses without calling confirm when the window has not saved the bill. Otherwise it runs
// confirm under progress and reports either failure or success.
bool BillFlow::confirmButton(bool saved, const std::function<bool()>& confirm) {
    if (!saved) {
        m_msg.warning(QStringLiteral("单据未保存，不能执行审核过程。"), captionWarning());
        return false;
    }
    bool ok = false;
    {
        ProgressScope progress(m_progress, QStringLiteral("正在审核数据,请稍后..."));
        ok = confirm();
    }
    if (!ok) {
        m_msg.error(QStringLiteral("审核失败，请关闭窗口重试。"), captionError());
        return false;
    }
    m_msg.information(QStringLiteral("审核成功，本单据已生效！"), captionInfo());
    return true;
}

} // namespace vx::bills
