/*
 * Turns the text of a template field into a tree of ExprNode and evaluates that tree against an
 * EvalContext, then formats the result. Parser is a recursive descent whose levels set the
 * precedence, from or (loosest) through and, comparison, + and -, * and /, and unary, down to
 * primary. Evaluator walks the tree. Aggregates copy the context and step one data set's current
 * row through its scope. FieldText cuts a text into literal parts and bracketed expressions,
 * parsing each expression once so that evaluate can run many times. FormatNumber and FormatValue
 * shape each result.
 */
#include "printing/engine/Expression.h"

#include "common/Text.h"

#include <QRegularExpression>

namespace vx::printing {

// Linear search that ignores case, so when two data sets share a name the first one wins. With no
// list it returns -1, as it does for an unknown name.
int EvalContext::dataSetIndex(const QString& name) const {
    if (!dataSets)
        return -1;
    for (int i = 0; i < dataSets->size(); ++i)
        if ((*dataSets)[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {

enum class Op { Add, Sub, Mul, Div, Eq, Ne, Lt, Le, Gt, Ge, And, Or };

// Callers pass the name already uppercased, so sum(...) and Sum(...) are also aggregates.
bool isAggregateName(const QString& upper) {
    return upper == u"SUM" || upper == u"COUNT" || upper == u"AVG" || upper == u"MIN" || upper == u"MAX";
}

} // namespace

// The kind says which fields count. Unary keeps its one operand in args[0] and Binary keeps left
// and right in args[0] and args[1]. Call and Aggregate keep their arguments in order.
struct ExprNode {
    enum class Kind { Literal, Name, Column, Call, Aggregate, Unary, Binary } kind = Kind::Literal;
    Value literal;
    QString first, second; // Name: first; Column/qualified variable: first.second; Call: first
    Op op = Op::Add;
    char unary = '-';
    QList<std::shared_ptr<ExprNode>> args;
};

namespace {

using NodePtr = std::shared_ptr<ExprNode>;

// Prefix shared by parse and evaluation errors, so every message quotes the whole expression text.
QString where(const QString& source) {
    return QStringLiteral("表达式“%1”有错：").arg(source);
}

// Recursive descent over the text; every error names the expression and the place.
class Parser {
public:
    // Keeps only a reference to the text, so the string must outlive the parser. Expression::parse
    // meets this by using the parser only within that call.
    explicit Parser(const QString& text) : m_s(text) {}

    // The whole text must be consumed. For "1 2" the parse stops after 1 and fails at character 3,
    // which is "2".
    NodePtr parseAll() {
        auto n = parseOr();
        skipBlanks();
        if (m_pos < m_s.size())
            fail(QStringLiteral("第%1个字符“%2”多余").arg(m_pos + 1).arg(m_s[m_pos]));
        return n;
    }

private:
    [[noreturn]] void fail(const QString& what) const { throw ExpressionError(where(m_s) + what); }

    void skipBlanks() {
        while (m_pos < m_s.size() && m_s[m_pos].isSpace())
            ++m_pos;
    }
    // Plain prefix match with no word boundary. Where one token begins another, callers must try
    // the longer token first.
    bool eat(QStringView token) {
        skipBlanks();
        if (QStringView(m_s).mid(m_pos).startsWith(token)) {
            m_pos += token.size();
            return true;
        }
        return false;
    }
    static bool identStart(QChar c) { return c.isLetter() || c == u'_'; }
    static bool identPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#'; }
    // Ignores case and needs a non-identifier character (or the end) after the word. So "order" is
    // not read as or followed by "der", and "Not" matches the same as "not".
    bool eatWord(QStringView word) {
        skipBlanks();
        const int end = m_pos + word.size();
        if (QStringView(m_s).mid(m_pos, word.size()).compare(word, Qt::CaseInsensitive) == 0 &&
            (end >= m_s.size() || !identPart(m_s[end]))) {
            m_pos = end;
            return true;
        }
        return false;
    }

    NodePtr binary(Op op, NodePtr a, NodePtr b) {
        auto n = std::make_shared<ExprNode>();
        n->kind = ExprNode::Kind::Binary;
        n->op = op;
        n->args = {std::move(a), std::move(b)};
        return n;
    }

    // Each loop builds to the left, so "a or b or c" becomes (a or b) or c.
    NodePtr parseOr() {
        auto n = parseAnd();
        while (eatWord(u"or"))
            n = binary(Op::Or, n, parseAnd());
        return n;
    }
    NodePtr parseAnd() {
        auto n = parseCompare();
        while (eatWord(u"and"))
            n = binary(Op::And, n, parseCompare());
        return n;
    }
    // Only one comparison is taken. In "a<b<c" the leftover "<c" makes parseAll fail.
    // Two-character operators come first in the table, because otherwise "<=" would be eaten as
    // "<" and leave "=" behind.
    NodePtr parseCompare() {
        auto n = parseAdd();
        static const std::pair<const char16_t*, Op> ops[] = {{u"<>", Op::Ne}, {u"<=", Op::Le},
                                                             {u">=", Op::Ge}, {u"=", Op::Eq},
                                                             {u"<", Op::Lt},  {u">", Op::Gt}};
        for (const auto& [tok, op] : ops)
            if (eat(tok))
                return binary(op, n, parseAdd());
        return n;
    }
    // Left-associative, so "10-2-3" is (10-2)-3 = 5.
    NodePtr parseAdd() {
        auto n = parseMul();
        for (;;) {
            if (eat(u"+"))
                n = binary(Op::Add, n, parseMul());
            else if (eat(u"-"))
                n = binary(Op::Sub, n, parseMul());
            else
                return n;
        }
    }
    NodePtr parseMul() {
        auto n = parseUnary();
        for (;;) {
            if (eat(u"*"))
                n = binary(Op::Mul, n, parseUnary());
            else if (eat(u"/"))
                n = binary(Op::Div, n, parseUnary());
            else
                return n;
        }
    }
    // Every parenthesis level passes through here once more, so this counter caps nesting at 200.
    // After a throw the count is not restored, but the parser is then discarded.
    NodePtr parseUnary() {
        if (++m_depth > 200)
            fail(QStringLiteral("嵌套太深"));
        NodePtr n;
        // Number literals carry no sign, so "-5" is unary minus applied to 5, and "--5" is two
        // nested minus nodes.
        if (eat(u"-") || eatWord(u"not")) {
            // After eat("-") the character just consumed is '-'. After eatWord("not") it is 't' or
            // 'T'. This tells the two cases apart.
            const bool minus = m_s[m_pos - 1] == u'-';
            n = std::make_shared<ExprNode>();
            n->kind = ExprNode::Kind::Unary;
            n->unary = minus ? '-' : '!';
            n->args = {parseUnary()};
        } else {
            n = parsePrimary();
        }
        --m_depth;
        return n;
    }

    // Double quotes allow any characters, including spaces, dots and brackets, up to the next '"',
    // with no escape for a quote inside. A bare identifier starts with a letter (CJK included) or
    // '_' and may go on with digits, '_' and '#', as in PAGE#.
    QString identifier() {
        skipBlanks();
        if (m_pos < m_s.size() && m_s[m_pos] == u'"') {
            const int end = m_s.indexOf(u'"', m_pos + 1);
            if (end < 0)
                fail(QStringLiteral("引号没有结束"));
            QString name = m_s.mid(m_pos + 1, end - m_pos - 1);
            m_pos = end + 1;
            return name;
        }
        if (m_pos >= m_s.size() || !identStart(m_s[m_pos]))
            fail(m_pos >= m_s.size() ? QStringLiteral("表达式不完整")
                                     : QStringLiteral("第%1个字符处应为名称").arg(m_pos + 1));
        const int start = m_pos;
        while (m_pos < m_s.size() && identPart(m_s[m_pos]))
            ++m_pos;
        return m_s.mid(start, m_pos - start);
    }

    NodePtr parsePrimary() {
        skipBlanks();
        if (m_pos >= m_s.size())
            fail(QStringLiteral("表达式不完整"));
        const QChar c = m_s[m_pos];
        auto n = std::make_shared<ExprNode>();
        if (c == u'(') {
            ++m_pos;
            n = parseOr();
            if (!eat(u")"))
                fail(QStringLiteral("缺少右括号“)”"));
            return n;
        }
        // Collects digits and dots together and leaves validation to Currency::parse. So "1.2.3"
        // is one token and fails as a whole, and ".5" is accepted.
        if (c.isDigit() || (c == u'.' && m_pos + 1 < m_s.size() && m_s[m_pos + 1].isDigit())) {
            const int start = m_pos;
            while (m_pos < m_s.size() && (m_s[m_pos].isDigit() || m_s[m_pos] == u'.'))
                ++m_pos;
            const auto num = Currency::parse(QStringView(m_s).mid(start, m_pos - start));
            if (!num)
                fail(QStringLiteral("“%1”不是数字").arg(m_s.mid(start, m_pos - start)));
            n->literal = Value(*num);
            return n;
        }
        // Single-quoted text in which a doubled quote stands for one quote, so 'it''s' yields
        // it's.
        if (c == u'\'') {
            QString text;
            for (++m_pos;; ++m_pos) {
                if (m_pos >= m_s.size())
                    fail(QStringLiteral("字符串没有结束"));
                if (m_s[m_pos] == u'\'') {
                    if (m_pos + 1 < m_s.size() && m_s[m_pos + 1] == u'\'') {
                        text += u'\'';
                        ++m_pos;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                text += m_s[m_pos];
            }
            n->literal = Value(text);
            return n;
        }
        const bool quoted = c == u'"';
        const QString name = identifier();
        // Only bare words are boolean literals; a quoted "true" is a name. The name is either true
        // or false, so a length of 4 means true.
        if (!quoted && (name.compare(u"true", Qt::CaseInsensitive) == 0 ||
                        name.compare(u"false", Qt::CaseInsensitive) == 0)) {
            n->literal = Value::fromBool(name.size() == 4);
            return n;
        }
        skipBlanks();
        // A call needs a bare name followed by '(' with optional blanks between, as in "SUM (x)".
        // An immediate ')' gives an empty argument list, as in NOW().
        if (!quoted && m_pos < m_s.size() && m_s[m_pos] == u'(') {
            ++m_pos;
            n->kind = isAggregateName(name.toUpper()) ? ExprNode::Kind::Aggregate : ExprNode::Kind::Call;
            n->first = name;
            if (!eat(u")")) {
                do
                    n->args.append(parseOr());
                while (eat(u","));
                if (!eat(u")"))
                    fail(QStringLiteral("函数“%1”缺少右括号“)”").arg(name));
            }
            return n;
        }
        n->kind = ExprNode::Kind::Name;
        n->first = name;
        // A dot makes the name qualified. Whether the qualifier is a data set or a variable group
        // is only decided during evaluation.
        if (eat(u".")) {
            n->kind = ExprNode::Kind::Column;
            n->second = identifier();
        }
        return n;
    }

    // Reference to the text being parsed; see the constructor.
    const QString& m_s;
    int m_pos = 0;
    int m_depth = 0;
};

struct Evaluator {
    const EvalContext& ctx;
    const QString& source;
    // True only in the evaluator an aggregate creates for its rows, so that a second aggregate
    // inside is refused.
    bool inAggregate = false;

    [[noreturn]] void fail(const QString& what) const { throw ExpressionError(where(source) + what); }

    Currency number(const Value& v) const {
        const auto n = v.toNumber();
        if (!n)
            fail(QStringLiteral("“%1”不是数字").arg(v.toDisplay()));
        return *n;
    }

    // An unknown column fails even when there is no current row. A padding row (-1), a row out of
    // range, or a row shorter than the column index all give a null Value.
    Value column(int set, const QString& col) const {
        const DataSet& ds = (*ctx.dataSets)[set];
        const int c = ds.columnIndex(col);
        if (c < 0)
            fail(QStringLiteral("数据集“%1”没有列“%2”").arg(ds.name, col));
        const int row = set < ctx.currentRow.size() ? ctx.currentRow[set] : -1;
        if (row < 0 || row >= ds.rows.size())
            return {};
        const auto& r = ds.rows[row];
        return c < r.size() ? r[c] : Value();
    }

    // The page and line counters are checked before variables, so a variable named Page can only
    // be reached through its group. Unqualified variables are looked up under an empty group.
    Value name(const ExprNode& n) const {
        const QString upper = n.first.toUpper();
        if (upper == u"PAGE" || upper == u"PAGE#")
            return Value::fromInt(ctx.page);
        if (upper == u"TOTALPAGES" || upper == u"TOTALPAGES#")
            return Value::fromInt(ctx.totalPages);
        if (upper == u"LINE" || upper == u"LINE#")
            return Value::fromInt(ctx.line);
        if (ctx.variables)
            if (const Value* v = ctx.variables->find({}, n.first))
                return *v;
        fail(QStringLiteral("未知的变量“%1”").arg(n.first));
    }

    Value eval(const ExprNode& n) {
        switch (n.kind) {
        case ExprNode::Kind::Literal:
            return n.literal;
        case ExprNode::Kind::Name:
            return name(n);
        // A data set takes precedence over a variable group of the same name.
        case ExprNode::Kind::Column: {
            const int set = ctx.dataSetIndex(n.first);
            if (set >= 0)
                return column(set, n.second);
            if (ctx.variables)
                if (const Value* v = ctx.variables->find(n.first, n.second))
                    return *v;
            fail(QStringLiteral("未知的数据集或变量“%1.%2”").arg(n.first, n.second));
        }
        case ExprNode::Kind::Unary: {
            const Value v = eval(*n.args[0]);
            if (n.unary == '!')
                return Value::fromBool(!v.truthy());
            return Value(-number(v));
        }
        case ExprNode::Kind::Binary:
            return binary(n);
        case ExprNode::Kind::Call:
            return call(n);
        case ExprNode::Kind::Aggregate:
            return aggregate(n);
        }
        return {};
    }

    // The C++ && and || short-circuit, so a right side that would fail (say a division by zero) is
    // never evaluated when the left side already decides. Both operators always yield a boolean.
    Value binary(const ExprNode& n) {
        if (n.op == Op::And)
            return Value::fromBool(eval(*n.args[0]).truthy() && eval(*n.args[1]).truthy());
        if (n.op == Op::Or)
            return Value::fromBool(eval(*n.args[0]).truthy() || eval(*n.args[1]).truthy());
        const Value a = eval(*n.args[0]);
        const Value b = eval(*n.args[1]);
        switch (n.op) {
        case Op::Add:
            // If either side is text, + joins the display forms, so 'No.' + 5 gives "No.5". The
            // other arithmetic operators demand numbers on both sides.
            if (a.kind() == Value::Kind::Text || b.kind() == Value::Kind::Text)
                return Value(a.toDisplay() + b.toDisplay());
            return Value(number(a) + number(b));
        case Op::Sub:
            return Value(number(a) - number(b));
        case Op::Mul:
            return Value(number(a) * number(b));
        case Op::Div: {
            const Currency d = number(b);
            if (d.isZero())
                fail(QStringLiteral("除数为零"));
            return Value(number(a) / d);
        }
        case Op::Eq:
            return Value::fromBool(Value::compare(a, b) == 0);
        case Op::Ne:
            return Value::fromBool(Value::compare(a, b) != 0);
        case Op::Lt:
            return Value::fromBool(Value::compare(a, b) < 0);
        case Op::Le:
            return Value::fromBool(Value::compare(a, b) <= 0);
        case Op::Gt:
            return Value::fromBool(Value::compare(a, b) > 0);
        case Op::Ge:
            return Value::fromBool(Value::compare(a, b) >= 0);
        default:
            return {};
        }
    }

    void wantArgs(const ExprNode& n, int min, int max) const {
        if (n.args.size() < min || n.args.size() > max)
            fail(QStringLiteral("函数“%1”的参数个数不对").arg(n.first));
    }

    // Rounds to whole units, then takes the raw fixed-point value over Scale to get a plain int.
    int integer(const Value& v) const {
        const Currency c = number(v);
        return int(c.round(0).raw() / Currency::Scale);
    }

    // Every argument is evaluated before dispatch. So IIF computes both branches, and an error in
    // the branch it does not choose still fails the expression.
    Value call(const ExprNode& n) {
        const QString upper = n.first.toUpper();
        QList<Value> args;
        for (const auto& a : n.args)
            args.append(eval(*a));
        // The program's own functions first: they may stand in for a built-in.
        if (ctx.functions)
            if (const Function* f = ctx.functions->find(n.first)) {
                try {
                    return (*f)(args);
                } catch (const std::exception& e) {
                    fail(QStringLiteral("函数“%1”：%2").arg(n.first, ErrorText(e)));
                }
            }
        if (upper == u"IIF") {
            wantArgs(n, 3, 3);
            return args[0].truthy() ? args[1] : args[2];
        }
        // FORMATNUMBER(value, format) and FORMATFLOAT(format, value) only swap the argument order.
        if (upper == u"FORMATNUMBER" || upper == u"FORMATFLOAT") {
            wantArgs(n, 2, 2);
            // FormatFloat takes the format first, as templates from elsewhere write it.
            const bool formatFirst = upper == u"FORMATFLOAT";
            return Value(
                FormatNumber(number(args[formatFirst ? 1 : 0]), args[formatFirst ? 0 : 1].toDisplay()));
        }
        if (upper == u"FORMATDATE" || upper == u"FORMATDATETIME") {
            wantArgs(n, 2, 2);
            const bool formatFirst = upper == u"FORMATDATETIME";
            return Value(FormatValue(args[formatFirst ? 1 : 0], args[formatFirst ? 0 : 1].toDisplay()));
        }
        if (upper == u"ROUND") {
            wantArgs(n, 1, 2);
            // A missing second argument means 0 places. Rounding is half-up.
            const int places = args.size() > 1 ? integer(args[1]) : 0;
            return Value(number(args[0]).roundHalfUp(places));
        }
        if (upper == u"ABS") {
            wantArgs(n, 1, 1);
            return Value(number(args[0]).abs());
        }
        if (upper == u"TRIM") {
            wantArgs(n, 1, 1);
            return Value(args[0].toDisplay().trimmed());
        }
        if (upper == u"STR") {
            wantArgs(n, 1, 1);
            return Value(args[0].toDisplay());
        }
        if (upper == u"COPY") {
            wantArgs(n, 3, 3);
            // Start is 1-based. COPY('abcdef', 2, 3) is mid(1, 3), which gives "bcd". A start
            // below 1 is clamped to the first character and a negative count gives an empty text.
            return Value(args[0].toDisplay().mid(qMax(0, integer(args[1]) - 1), qMax(0, integer(args[2]))));
        }
        if (upper == u"LENGTH") {
            wantArgs(n, 1, 1);
            return Value::fromInt(args[0].toDisplay().size());
        }
        if (upper == u"DATE") {
            wantArgs(n, 0, 0);
            // Today at midnight, whereas NOW keeps the current time of day.
            return Value(QDateTime(QDate::currentDate(), QTime(0, 0)));
        }
        if (upper == u"NOW") {
            wantArgs(n, 0, 0);
            return Value(QDateTime::currentDateTime());
        }
        fail(QStringLiteral("未知的函数“%1”").arg(n.first));
    }

    // The data set an aggregate runs over: that of the first column its argument names.
    int aggregateSet(const ExprNode& n) const {
        if (n.kind == ExprNode::Kind::Column) {
            const int s = ctx.dataSetIndex(n.first);
            if (s >= 0)
                return s;
        }
        for (const auto& a : n.args) {
            const int s = aggregateSet(*a);
            if (s >= 0)
                return s;
        }
        return -1;
    }

    Value aggregate(const ExprNode& n) {
        const QString upper = n.first.toUpper();
        // Set only in the inner evaluator below, so SUM(MAX(x)) fails when the inner aggregate is
        // reached.
        if (inAggregate)
            fail(QStringLiteral("汇总函数“%1”不能嵌套").arg(n.first));
        if (upper == u"COUNT")
            wantArgs(n, 0, 1);
        else
            wantArgs(n, 1, 1);
        // The fallback order is: the argument's data set, then the band's default, then the data
        // set named 从表.
        int set = n.args.isEmpty() ? -1 : aggregateSet(*n.args[0]);
        if (set < 0)
            set = ctx.defaultDataSet >= 0 ? ctx.defaultDataSet : ctx.dataSetIndex(QStringLiteral("从表"));
        if (set < 0)
            fail(QStringLiteral("汇总函数“%1”找不到数据集").arg(n.first));
        // Without a scope entry the aggregate covers every row of the set.
        const auto [first, last] =
            set < ctx.scope.size() ? ctx.scope[set] : qMakePair(0, int((*ctx.dataSets)[set].rows.size()));
        // Counts rows, nulls included. A scope of (3, 7) gives 4.
        if (upper == u"COUNT" && n.args.isEmpty())
            return Value::fromInt(qMax(0, last - first));

        // Works on a copy so the caller's current rows stay as they were. currentRow is padded
        // with -1 so that the index set is valid even when the caller supplied fewer entries.
        EvalContext rowCtx = ctx;
        while (rowCtx.currentRow.size() < ctx.dataSets->size())
            rowCtx.currentRow.append(-1);
        // Columns of other data sets inside the argument keep reading the caller's current rows;
        // only set moves.
        Evaluator inner{rowCtx, source, true};
        Currency sum;
        qint64 count = 0;
        Value best;
        for (int row = first; row < last; ++row) {
            rowCtx.currentRow[set] = row;
            const Value v = inner.eval(*n.args[0]);
            if (upper == u"COUNT") {
                if (!v.isNull())
                    ++count;
            } else if (upper == u"SUM" || upper == u"AVG") {
                // Nulls are skipped both in the sum and in the AVG divisor. For the values 10,
                // null, 20, SUM gives 30 and AVG gives 15.
                if (!v.isNull()) {
                    sum += number(v);
                    ++count;
                }
            } else if (!v.isNull()) {
                // best starts null and takes the first non-null value. After that, MIN replaces it
                // on a smaller value and MAX on a larger one, so ties keep the earliest row.
                const int c = Value::compare(v, best);
                if (best.isNull() || (upper == u"MIN" ? c < 0 : c > 0))
                    best = v;
            }
        }
        if (upper == u"COUNT")
            return Value::fromInt(count);
        if (upper == u"SUM")
            return Value(sum);
        if (upper == u"AVG")
            return count == 0 ? Value(Currency()) : Value(sum / Currency::fromInt(count));
        return best;
    }
};

} // namespace

Expression Expression::parse(const QString& text) {
    Expression e;
    e.m_source = text;
    e.m_root = Parser(text).parseAll();
    return e;
}

// The context is copied and an empty list stands in when it has no data sets. Column lookups and
// aggregates then dereference a list in every case and report unknown data sets as errors.
Value Expression::evaluate(const EvalContext& ctx) const {
    static const QList<DataSet> none;
    EvalContext safe = ctx;
    if (!safe.dataSets)
        safe.dataSets = &none;
    Evaluator ev{safe, m_source};
    return ev.eval(*m_root);
}

FieldText FieldText::parse(const QString& text) {
    FieldText out;
    out.m_source = text;
    QString literal;
    int i = 0;
    while (i < text.size()) {
        if (text[i] != u'[') {
            literal += text[i++];
            continue;
        }
        // The field runs to the ']' that closes it, skipping brackets inside quotes.
        int depth = 0, j = i;
        QChar quote;
        for (; j < text.size(); ++j) {
            const QChar c = text[j];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'\'' || c == u'"') {
                quote = c;
            } else if (c == u'[') {
                ++depth;
            } else if (c == u']' && --depth == 0) {
                break;
            }
        }
        // Reached only when no matching ']' was found before the end. The message quotes the whole
        // text.
        if (j >= text.size())
            throw ExpressionError(QStringLiteral("文本“%1”中的“[”没有对应的“]”").arg(text));
        if (!literal.isEmpty())
            out.m_parts.append({literal, nullptr});
        literal.clear();
        // Each field is parsed here, so a bad expression fails at parse time and not when the text
        // is printed.
        out.m_parts.append({{}, std::make_shared<Expression>(Expression::parse(text.mid(i + 1, j - i - 1)))});
        i = j + 1;
    }
    if (!literal.isEmpty())
        out.m_parts.append({literal, nullptr});
    return out;
}

// The same format applies to every field, while literal parts pass through unchanged.
QString FieldText::evaluate(const EvalContext& ctx, const QString& format) const {
    QString out;
    for (const auto& p : m_parts)
        out += p.expr ? FormatValue(p.expr->evaluate(ctx), format) : p.literal;
    return out;
}

// A substring test on each field's source text. It matches a word anywhere in the expression,
// including inside longer names or quoted strings.
bool FieldText::mentions(const QString& word) const {
    for (const auto& p : m_parts)
        if (p.expr && p.expr->source().contains(word, Qt::CaseInsensitive))
            return true;
    return false;
}

// Only the part after the dot and a comma before it matter. Each '0' there is a decimal always
// shown, each '#' an optional one, and the total is capped at Currency::Decimals. For "#,##0.0#",
// 1234.567 rounds to 1234.57 and gives "1,234.57", while 1234.5 gives "1234.50", trimmed to
// "1,234.5".
QString FormatNumber(Currency value, const QString& format) {
    if (format.isEmpty())
        return value.toString();
    const int dot = format.indexOf(u'.');
    const QString decimals = dot < 0 ? QString() : format.mid(dot + 1);
    const int minDecimals = int(decimals.count(u'0'));
    const int maxDecimals = qMin(Currency::Decimals, minDecimals + int(decimals.count(u'#')));
    const bool grouping = format.left(dot < 0 ? format.size() : dot).contains(u',');

    QString digits = value.roundHalfUp(maxDecimals).abs().format(maxDecimals);
    // The digits come from the absolute value and the sign is added at the end, so the minus sits
    // before any grouping commas.
    const bool negative = value.roundHalfUp(maxDecimals).isNegative();
    QString intPart = digits, fracPart;
    if (const int p = digits.indexOf(u'.'); p >= 0) {
        intPart = digits.left(p);
        fracPart = digits.mid(p + 1);
    }
    // Trailing zeros are dropped only down to the count of '0' places; with "0.##" the value 2.50
    // becomes "2.5" and 2.00 becomes "2".
    while (fracPart.size() > minDecimals && fracPart.endsWith(u'0'))
        fracPart.chop(1);
    // Commas are inserted from the right, in steps of three. "1234567" becomes "1234,567" and then
    // "1,234,567".
    if (grouping)
        for (int p = int(intPart.size()) - 3; p > 0; p -= 3)
            intPart.insert(p, u',');
    QString out = intPart;
    if (!fracPart.isEmpty())
        out += u'.' + fracPart;
    return negative ? u'-' + out : out;
}

// A date pattern is applied only to dates, and only when the format holds date letters. A number
// format is applied only to numbers, and only when it holds none. Anything else falls back to the
// display form; for example, the number 5 with "yyyy" prints as 5.
QString FormatValue(const Value& value, const QString& format) {
    if (format.isEmpty())
        return value.toDisplay();
    static const QRegularExpression dateLetters(QStringLiteral("[yMdHhms]"));
    if (value.kind() == Value::Kind::DateTime)
        return format.contains(dateLetters) ? value.dateTime().toString(format) : value.toDisplay();
    if (value.kind() == Value::Kind::Number && !format.contains(dateLetters))
        return FormatNumber(value.number(), format);
    return value.toDisplay();
}

} // namespace vx::printing
