#pragma once

// goods and put without holding a whole result or file: rows are written as they are fetched
// and read as they are parsed.

#include "data/Rows.h"
#include "data/UnitDm.h"
#include "masterdata/MasterRows.h"

#include <QFile>

#include <cstdio>
#include <functional>

namespace vx::cli {

// What GoodsJson returns, and a newline, written to `out` row by row.
void WriteGoodsJson(Tdm& dm, const QString& key, std::FILE* out);

// A JSON array of flat objects read from a file one row at a time, as RowsFromJson reads it.
// Anything outside that plain form (nesting, a byte-order mark, bad UTF-8, a syntax error)
// throws Doubt: the caller then reads the file the whole-file way, which accepts or names the
// fault exactly as before.
class JsonRowFile {
public:
    struct Doubt {};
    explicit JsonRowFile(const QString& path);
    bool next(Row& row);
    void rewind();

private:
    int peek();
    int get();
    void skipSpace();
    void expect(char c);
    QString string();
    QString number();
    void literal(const char* word);

    QFile m_file;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    int m_state = 0; // 0 before '[', 1 inside the array, 2 after ']'
    bool m_first = true;
};

// put of a JSON file: one transaction for the whole file. `checkRow` sees each row as read
// (column names upper case), before its values are typed; `beforeWrite` as PutMasterRows.
masterdata::PutResult PutJsonFile(Tdm& dm, const masterdata::MasterTable& t, const QString& path,
                                  const std::function<void(const Row&)>& checkRow,
                                  const std::function<void(const Row&, bool exists)>& beforeWrite);

} // namespace vx::cli
