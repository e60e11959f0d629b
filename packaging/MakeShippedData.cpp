// Makes the template account set and the empty account-set list an installed program copies
// into the user's data folder at its first start: vx-make-shipped-data DIR (writes DIR/Data/).

#include "data/AccountSets.h"
#include "data/FbDatabase.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: vx-make-shipped-data DIR" << Qt::endl;
        return 2;
    }
    try {
        vx::EnsureDataFiles(QString::fromLocal8Bit(argv[1]), QString());
    } catch (const vx::db::DbError& e) {
        QTextStream(stderr) << e.text() << Qt::endl;
        return 1;
    }
    return 0;
}
