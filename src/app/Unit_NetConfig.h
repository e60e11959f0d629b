#pragma once

#include "ui/UnitBase.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace vx {

class Messages;

// The server settings window (network mode): address, port, user and password of the
// database server, saved to section Servercfg of SysSet.ini.
class TfrmNetConfig : public TfrmBase {
    Q_OBJECT
public:
    TfrmNetConfig(Messages& messages, const QString& iniPath, QWidget* parent = nullptr);

    static constexpr int kCollapsedHeight = 285;
    static constexpr int kExpandedHeight = 446;
    bool isExpanded() const { return height() == kExpandedHeight; }

    QRadioButton* btnLan;
    QLineEdit* edtIP;
    QLineEdit* edtPort;
    QLineEdit* edtName;
    QLineEdit* edtPwd;
    QPushButton* btnYes;
    QPushButton* btnNo;
    QPushButton* BitBtn1;

private:
    void load();
    void save();
    Messages& m_msg;
    QString m_iniPath;
};

// The cloud settings window: the tenant key, saved to Servercfg/UKEY.
class TfrmYunConfig : public TfrmBase {
    Q_OBJECT
public:
    TfrmYunConfig(Messages& messages, const QString& iniPath, QWidget* parent = nullptr);
    QPlainTextEdit* Memo1;
    QPushButton* BitBtn1;

private:
    void save();
    Messages& m_msg;
    QString m_iniPath;
};

// After a failed server connection: the settings window of the mode, modally.
void ShowServerSettings(int dbType, Messages& messages, const QString& iniPath, QWidget* parent = nullptr);

} // namespace vx
