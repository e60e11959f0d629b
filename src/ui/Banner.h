#pragma once

#include <QWidget>

namespace vx {

// The picture across the top of the account-set, login and server windows: the program's
// title on a blue gradient, drawn rather than shipped as an image.
class Banner : public QWidget {
    Q_OBJECT
public:
    explicit Banner(const QString& subtitle, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_subtitle;
};

// The application title "Vorlix仓库管理软件".
QString AppTitle();
// The program's version: four numbers ("0.1.0.0") and the first two ("0.1"); empty when unknown.
QString ProgramVersionLong();
QString ProgramVersionShort();

} // namespace vx
