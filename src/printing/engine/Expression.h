#pragma once

// The [...] fields of template texts: data set columns (主表.BILLCODE), variables
// (公司信息.CompanyName or CompanyName), functions, arithmetic on exact decimals,
// comparisons, and the aggregates SUM, COUNT, AVG, MIN and MAX over the rows in scope.

#include "common/Error.h"
#include "printing/engine/Value.h"

#include <memory>

namespace vx::printing {

// A template text that cannot be read or evaluated; the text says where, in Chinese.
class ExpressionError : public Error {
public:
    using Error::Error;
};

// What an expression sees while a band is laid out.
struct EvalContext {
    const QList<DataSet>* dataSets = nullptr;
    // Per data set (same order): the current row, or -1 for an empty (padding) row.
    QList<int> currentRow;
    // Per data set: the rows an aggregate runs over, [first, last).
    QList<QPair<int, int>> scope;
    const Variables* variables = nullptr;
    const Functions* functions = nullptr;
    // The data set that COUNT() without argument counts: the band's own, else "从表".
    int defaultDataSet = -1;
    int page = 1;
    int totalPages = 1;
    int line = 0; // row number in the running data band, 1-based

    int dataSetIndex(const QString& name) const;
};

struct ExprNode;

class Expression {
public:
    // Throws ExpressionError for text that is not an expression.
    static Expression parse(const QString& text);
    Value evaluate(const EvalContext& ctx) const;
    const QString& source() const { return m_source; }

private:
    QString m_source;
    std::shared_ptr<const ExprNode> m_root;
};

// A text with [expression] fields between literal parts. "[[" is not special: a field is
// everything up to the matching ']' outside quotes.
class FieldText {
public:
    static FieldText parse(const QString& text);
    // `format` ("0.00", "#,##0.00", "yyyy-MM-dd") shapes numbers and dates; empty: as they are.
    QString evaluate(const EvalContext& ctx, const QString& format = {}) const;
    bool mentions(const QString& word) const; // ignoring case; for page counts

private:
    struct Part {
        QString literal;
        std::shared_ptr<Expression> expr;
    };
    QList<Part> m_parts;
    QString m_source;
};

// Formats that templates use: numbers "0", "0.00", "#,##0.00", "0.##"; dates in Qt's patterns.
QString FormatNumber(Currency value, const QString& format);
QString FormatValue(const Value& value, const QString& format);

} // namespace vx::printing
