/*
 * Parses report expressions into trees of ExprNode and evaluates them. A Lexer cuts the text into
 * numbers, quoted strings, identifiers and symbols. ExprParser descends through the levels OR,
 * AND, NOT, one comparison, plus and minus, times and divide, unary minus and primary, with each
 * lower level binding tighter. evaluate walks the tree, asks the ExprEnvironment for names,
 * aggregates and IN, and lets null pass through most operations. parseText splits a text with
 * bracketed expressions into literal parts and parsed expression parts.
 */
#include "ReportExpression.h"

#include "Calendar.h"
#include "Value.h"

#include <QDate>
#include <QTime>
#include <cmath>
#include <optional>

namespace lerk {

// True only for a bare name with no field that equals builtin in any case: date and Date match,
// but X.date does not.
bool ExprNode::isName(const char *builtin) const
{
    return kind == Kind::Name && field.isEmpty() &&
           name.compare(QLatin1String(builtin), Qt::CaseInsensitive) == 0;
}

namespace {

struct Token
{
    enum Type { End, Number, String, Ident, Symbol };
    Type type = End;
    QString text;
    // value holds the converted number or the string's content without quotes. pos is the offset
    // where the token starts, after leading spaces.
    QVariant value;
    int pos = 0;
};

class Lexer
{
public:
    explicit Lexer(const QString &text) : m_text(text) {}

    Token next()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
        Token t;
        t.pos = m_pos;
        if (m_pos >= m_text.size())
            return t;
        const QChar c = m_text[m_pos];
        // Digits, then a fraction only when a point is followed by a digit. "12.5" is one real,
        // while "12." is the integer 12 followed by the symbol ".". Integers become long long and
        // reals become double, and a sign is left to the parser.
        if (c.isDigit()) {
            const int start = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos].isDigit())
                ++m_pos;
            bool isReal = false;
            if (m_pos + 1 < m_text.size() && m_text[m_pos] == QLatin1Char('.') &&
                m_text[m_pos + 1].isDigit()) {
                isReal = true;
                ++m_pos;
                while (m_pos < m_text.size() && m_text[m_pos].isDigit())
                    ++m_pos;
            }
            t.type = Token::Number;
            t.text = m_text.mid(start, m_pos - start);
            t.value = isReal ? QVariant(t.text.toDouble()) : QVariant(t.text.toLongLong());
            return t;
        }
        // Either quote opens a string that only the same quote closes, and a doubled quote stands
        // for one: 'it''s' reads it's. There are no other escapes, and a string may span line
        // breaks.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const QChar quote = c;
            ++m_pos;
            QString s;
            for (;;) {
                if (m_pos >= m_text.size())
                    throw ExprError(QStringLiteral("neukončený řetězec"));
                if (m_text[m_pos] == quote) {
                    if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == quote) {
                        s += quote;
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                s += m_text[m_pos++];
            }
            t.type = Token::String;
            t.text = s;
            t.value = s;
            return t;
        }
        // Identifiers start with a letter or underscore and continue with letters, digits or
        // underscores. Keywords such as AND are identifiers that the parser recognises.
        if (c.isLetter() || c == QLatin1Char('_')) {
            const int start = m_pos;
            while (m_pos < m_text.size() &&
                   (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == QLatin1Char('_')))
                ++m_pos;
            t.type = Token::Ident;
            t.text = m_text.mid(start, m_pos - start);
            return t;
        }
        // Two-character operators are tried before single ones, so "<=" is not read as "<" then
        // "=".
        static const QString twoChar[] = {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">=")};
        for (const QString &s : twoChar) {
            if (QStringView(m_text).mid(m_pos, 2) == s) {
                m_pos += 2;
                t.type = Token::Symbol;
                t.text = s;
                return t;
            }
        }
        if (QStringLiteral("=<>+-*/().,").contains(c)) {
            ++m_pos;
            t.type = Token::Symbol;
            t.text = c;
            return t;
        }
        // Any other character, such as "[" or ";", is an error naming that character.
        throw ExprError(QStringLiteral("nečekaný znak \"%1\"").arg(c));
    }

private:
    // Holds a reference to the text, so the string given to the constructor must outlive the
    // lexer.
    const QString &m_text;
    int m_pos = 0;
};

class ExprParser
{
public:
    // Reads the first token, so m_tok always holds the current token that has not yet been
    // consumed.
    explicit ExprParser(const QString &text) : m_lexer(text) { advance(); }

    ExprPtr parse()
    {
        // A blank text is refused, and so is anything left after a whole expression: "1 2" fails
        // at "2".
        if (m_tok.type == Token::End)
            throw ExprError(QStringLiteral("prázdný výraz"));
        ExprPtr e = parseOr();
        if (m_tok.type != Token::End)
            throw ExprError(QStringLiteral("nečekané \"%1\"").arg(m_tok.text));
        return e;
    }

private:
    void advance() { m_tok = m_lexer.next(); }
    bool isSymbol(const char *s) const
    {
        return m_tok.type == Token::Symbol && m_tok.text == QLatin1String(s);
    }
    bool isKeyword(const char *k) const
    {
        return m_tok.type == Token::Ident && m_tok.text.compare(QLatin1String(k), Qt::CaseInsensitive) == 0;
    }
    void expect(const char *s)
    {
        if (!isSymbol(s))
            throw ExprError(
                m_tok.type == Token::End
                    ? QStringLiteral("chybí \"%1\"").arg(QLatin1String(s))
                    : QStringLiteral("čekal jsem \"%1\", ne \"%2\"").arg(QLatin1String(s), m_tok.text));
        advance();
    }

    static ExprPtr node(ExprNode::Kind kind, std::vector<ExprPtr> args = {}, const QString &op = {})
    {
        auto n = std::make_shared<ExprNode>();
        n->kind = kind;
        n->args = std::move(args);
        n->op = op;
        return n;
    }

    // Both binary levels fold to the left: a OR b OR c is (a OR b) OR c. AND binds tighter, so a
    // OR b AND c is a OR (b AND c).
    ExprPtr parseOr()
    {
        ExprPtr left = parseAnd();
        while (isKeyword("OR")) {
            advance();
            left = node(ExprNode::Kind::Or, {left, parseAnd()});
        }
        return left;
    }

    ExprPtr parseAnd()
    {
        ExprPtr left = parseNot();
        while (isKeyword("AND")) {
            advance();
            left = node(ExprNode::Kind::And, {left, parseNot()});
        }
        return left;
    }

    ExprPtr parseNot()
    {
        // NOT binds looser than comparison, so NOT A = 1 means NOT (A = 1). It may repeat, as in
        // NOT NOT x.
        if (isKeyword("NOT")) {
            advance();
            return node(ExprNode::Kind::Not, {parseNot()});
        }
        return parseCompare();
    }

    ExprPtr parseCompare()
    {
        ExprPtr left = parseAdd();
        // Parses at most one comparison. In 1 < 2 < 3 the second "<" is left unread and parse
        // rejects it. The order of the list does not matter, because each operator arrives as one
        // whole token.
        for (const char *op : {"=", "<>", "<=", ">=", "<", ">"}) {
            if (isSymbol(op)) {
                advance();
                return node(ExprNode::Kind::Compare, {left, parseAdd()}, QLatin1String(op));
            }
        }
        return left;
    }

    ExprPtr parseAdd()
    {
        ExprPtr left = parseMul();
        // Same-level operators fold to the left: 10 - 3 - 2 is (10 - 3) - 2 = 5.
        while (isSymbol("+") || isSymbol("-")) {
            const QString op = m_tok.text;
            advance();
            left = node(ExprNode::Kind::Arith, {left, parseMul()}, op);
        }
        return left;
    }

    ExprPtr parseMul()
    {
        ExprPtr left = parseUnary();
        while (isSymbol("*") || isSymbol("/")) {
            const QString op = m_tok.text;
            advance();
            left = node(ExprNode::Kind::Arith, {left, parseUnary()}, op);
        }
        return left;
    }

    ExprPtr parseUnary()
    {
        // Unary minus binds tightest: -2 * 3 is (-2) * 3. It may repeat, as in --1.
        if (isSymbol("-")) {
            advance();
            return node(ExprNode::Kind::Negate, {parseUnary()});
        }
        return parsePrimary();
    }

    ExprPtr parsePrimary()
    {
        // Numbers and strings keep the value the lexer has already converted.
        if (m_tok.type == Token::Number || m_tok.type == Token::String) {
            ExprPtr n = node(ExprNode::Kind::Literal);
            n->value = m_tok.value;
            advance();
            return n;
        }
        if (isSymbol("(")) {
            advance();
            ExprPtr e = parseOr();
            expect(")");
            return e;
        }
        if (m_tok.type != Token::Ident)
            throw ExprError(m_tok.type == Token::End ? QStringLiteral("výraz nečekaně končí")
                                                     : QStringLiteral("nečekané \"%1\"").arg(m_tok.text));
        const QString ident = m_tok.text;
        advance();
        // TRUE and FALSE in any case are boolean literals, not names.
        if (ident.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
            ident.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
            ExprPtr n = node(ExprNode::Kind::Literal);
            n->value = ident.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
            return n;
        }
        // An identifier followed by "(" is a call. Its name is upper-cased so that call() and
        // isAggregate can compare it exactly. The arguments are full expressions separated by
        // commas, and an empty list is allowed.
        if (isSymbol("(")) {
            advance();
            ExprPtr call = node(ExprNode::Kind::Call);
            call->name = ident.toUpper();
            if (!isSymbol(")")) {
                call->args.push_back(parseOr());
                while (isSymbol(",")) {
                    advance();
                    call->args.push_back(parseOr());
                }
            }
            expect(")");
            return call;
        }
        // Otherwise the identifier is a name with its case kept, optionally followed by a field
        // after a dot. The field may be quoted to hold any characters, as in X.'MY FIELD'.
        ExprPtr n = node(ExprNode::Kind::Name);
        n->name = ident;
        if (isSymbol(".")) {
            advance();
            if (m_tok.type != Token::Ident && m_tok.type != Token::String)
                throw ExprError(QStringLiteral("za tečkou čekám jméno pole"));
            n->field = m_tok.text;
            advance();
        }
        return n;
    }

    Lexer m_lexer;
    Token m_tok;
};

// Bool does not count as a number here.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

bool isInteger(const QVariant &v)
{
    return isNumber(v) && v.typeId() != QMetaType::Double;
}

// Produces the text form used for concatenation, mixed-type comparisons and keys. A whole double
// under 1e15 prints without decimals (3.0 gives "3"), and other doubles print with up to 15
// significant digits. Dates print in ISO form, booleans as 1 or 0, and null as empty.
QString plainText(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(qlonglong(d));
        return QString::number(d, 'g', 15);
    }
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v.toString();
}

// <0, 0, >0, or nullopt when the two cannot be compared (an empty number or date).
std::optional<int> compareValues(const QVariant &a, const QVariant &b)
{
    auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    const bool aText = a.typeId() == QMetaType::QString, bText = b.typeId() == QMetaType::QString;
    // A null compared with a text or with another null is compared as an empty text. A null
    // against a number, date, time or boolean cannot be compared, and then every comparison
    // operator yields false, <> included.
    if (a.isNull() || b.isNull()) {
        // An empty text field reads as an empty text, so that [X.NAME] <> '' works on empty fields.
        if ((a.isNull() && (bText || b.isNull())) || (b.isNull() && aText))
            return Value::compare(a.toString(), b.toString(), FieldType::Text, Collation::Czech);
        return std::nullopt;
    }
    // Numbers of any kind compare as doubles, so the integer 2 equals the real 2.0.
    if (isNumber(a) && isNumber(b))
        return sign(a.toDouble(), b.toDouble());
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate)
        return sign(a.toDate(), b.toDate());
    if (a.typeId() == QMetaType::QTime && b.typeId() == QMetaType::QTime)
        return sign(a.toTime(), b.toTime());
    if (a.typeId() == QMetaType::Bool && b.typeId() == QMetaType::Bool)
        return sign(int(a.toBool()), int(b.toBool()));
    // Texts in the order a person reads them; equal only when identical.
    return Value::compare(plainText(a), plainText(b), FieldType::Text, Collation::Czech);
}

QVariant arith(const QString &op, const QVariant &a, const QVariant &b)
{
    // Null makes the result null, except for "+" with a text on either side, which concatenates
    // with the null read as empty text.
    if (a.isNull() || b.isNull()) {
        if (op == QLatin1String("+") &&
            (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString))
            return a.toString() + b.toString();
        return {};
    }
    const QChar o = op.at(0);
    // Adding a number to a date, or subtracting one, moves it by whole days with the number
    // rounded: date + 2.6 adds 3 days.
    if (a.typeId() == QMetaType::QDate && isNumber(b) && (o == QLatin1Char('+') || o == QLatin1Char('-')))
        return a.toDate().addDays((o == QLatin1Char('+') ? 1 : -1) * qlonglong(std::llround(b.toDouble())));
    // Date minus date gives the number of days from b to a, positive when a is later.
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate && o == QLatin1Char('-'))
        return qlonglong(b.toDate().daysTo(a.toDate()));
    if (isNumber(a) && isNumber(b)) {
        // Two integers add, subtract and multiply as long long. Division always goes through
        // double, so 7 / 2 is 3.5, and dividing by zero yields null.
        if (isInteger(a) && isInteger(b) && o != QLatin1Char('/')) {
            const qlonglong x = a.toLongLong(), y = b.toLongLong();
            return o == QLatin1Char('+') ? x + y : o == QLatin1Char('-') ? x - y : x * y;
        }
        const double x = a.toDouble(), y = b.toDouble();
        switch (o.unicode()) {
        case '+':
            return x + y;
        case '-':
            return x - y;
        case '*':
            return x * y;
        default:
            return y == 0 ? QVariant() : QVariant(x / y);
        }
    }
    // Any other pair is concatenated through plainText by "+" ('A' + 1 gives "A1"), and gives null
    // for every other operator.
    if (o == QLatin1Char('+'))
        return plainText(a) + plainText(b);
    return {};
}

void needArgs(const ExprNode &n, int count)
{
    // Rejects a call whose argument count differs from count, before any argument is evaluated.
    if (int(n.args.size()) != count)
        throw ExprError(QStringLiteral("funkce %1 má %2 argumenty").arg(n.name).arg(count));
}

QVariant call(const ExprNode &n, ExprEnvironment &env)
{
    // IN(value, Dataset.FIELD) looks through every row of a dataset, which only the binder can do.
    if (isAggregate(n.name) || n.name == QLatin1String("IN"))
        return env.aggregateValue(n);
    // IF evaluates the condition first, then only the chosen branch.
    if (n.name == QLatin1String("IF")) {
        needArgs(n, 3);
        return isTrue(evaluate(*n.args[0], env)) ? evaluate(*n.args[1], env) : evaluate(*n.args[2], env);
    }
    if (n.name == QLatin1String("YEAR") || n.name == QLatin1String("MONTH") ||
        n.name == QLatin1String("DAY")) {
        needArgs(n, 1);
        // A value that does not convert to a valid date, including null, gives null.
        const QDate d = evaluate(*n.args[0], env).toDate();
        if (!d.isValid())
            return {};
        return qlonglong(n.name == QLatin1String("YEAR")    ? d.year()
                         : n.name == QLatin1String("MONTH") ? d.month()
                                                            : d.day());
    }
    if (n.name == QLatin1String("DATE")) {
        // DATE() with no arguments is handed to the environment as a name.
        if (n.args.empty())
            return env.nameValue(n);
        needArgs(n, 3);
        // Each part is truncated to an integer. A combination that is no real day, such as month
        // 13, gives null.
        const QDate d(int(evaluate(*n.args[0], env).toLongLong()),
                      int(evaluate(*n.args[1], env).toLongLong()),
                      int(evaluate(*n.args[2], env).toLongLong()));
        return d.isValid() ? QVariant(d) : QVariant();
    }
    if (n.name == QLatin1String("WEEKSTART") || n.name == QLatin1String("WEEKEND")) {
        // WEEKSTART(year, week), WEEKEND(year, week): null for a week with no day in the year.
        needArgs(n, 2);
        const QVariant year = evaluate(*n.args[0], env);
        const QVariant week = evaluate(*n.args[1], env);
        if (year.isNull() || week.isNull())
            return {};
        // The year is truncated and the week rounded, so week 2.6 counts as week 3.
        const int y = int(year.toLongLong());
        const int w = int(std::lround(week.toDouble()));
        const QDate d = n.name == QLatin1String("WEEKSTART") ? FirstDayOfWeek(y, w) : LastDayOfWeek(y, w);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    if (n.name == QLatin1String("TRIM")) {
        needArgs(n, 1);
        // TRIM works on any value through its text form, so TRIM(3.0) gives "3".
        return plainText(evaluate(*n.args[0], env)).trimmed();
    }
    // Unknown function names fail only when evaluated, not when parsed.
    throw ExprError(QStringLiteral("neznámá funkce %1").arg(n.name));
}

} // namespace

bool isAggregate(const QString &function)
{
    // The names must be in upper case, as the parser makes them.
    return function == QLatin1String("COUNT") || function == QLatin1String("SUM") ||
           function == QLatin1String("AVG") || function == QLatin1String("MIN") ||
           function == QLatin1String("MAX");
}

QString keyText(const QVariant &value)
{
    // Keys use the same text form as concatenation, so 2 and 2.0 give the same key "2".
    return plainText(value);
}

bool isTrue(const QVariant &v)
{
    // Null is false, a number is true unless it is zero, and a text is true unless it is empty.
    // Any other value, such as a date, is true.
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumber(v))
        return v.toDouble() != 0;
    if (v.typeId() == QMetaType::QString)
        return !v.toString().isEmpty();
    return true;
}

ExprPtr parseExpression(const QString &text)
{
    // Each call builds a fresh lexer and parser over text, and errors come out as ExprError.
    return ExprParser(text).parse();
}

QVariant evaluate(const ExprNode &n, ExprEnvironment &env)
{
    switch (n.kind) {
    case ExprNode::Kind::Literal:
        return n.value;
    case ExprNode::Kind::Name:
        return env.nameValue(n);
    case ExprNode::Kind::Call:
        return call(n, env);
    case ExprNode::Kind::Negate: {
        // Negation keeps null as null and an integer as an integer. Any other value is negated as
        // a double.
        const QVariant v = evaluate(*n.args[0], env);
        if (v.isNull())
            return {};
        if (isInteger(v))
            return -v.toLongLong();
        return -v.toDouble();
    }
    case ExprNode::Kind::Not:
        return !isTrue(evaluate(*n.args[0], env));
    case ExprNode::Kind::And:
        // AND and OR use C++'s own short circuit, so the right side is not evaluated when the left
        // side decides the result.
        return isTrue(evaluate(*n.args[0], env)) && isTrue(evaluate(*n.args[1], env));
    case ExprNode::Kind::Or:
        return isTrue(evaluate(*n.args[0], env)) || isTrue(evaluate(*n.args[1], env));
    case ExprNode::Kind::Compare: {
        // When the two values cannot be compared, the result is false for every operator.
        const auto c = compareValues(evaluate(*n.args[0], env), evaluate(*n.args[1], env));
        if (!c)
            return false;
        const QString &op = n.op;
        if (op == QLatin1String("="))
            return *c == 0;
        if (op == QLatin1String("<>"))
            return *c != 0;
        if (op == QLatin1String("<"))
            return *c < 0;
        if (op == QLatin1String("<="))
            return *c <= 0;
        if (op == QLatin1String(">"))
            return *c > 0;
        return *c >= 0;
    }
    case ExprNode::Kind::Arith:
        return arith(n.op, evaluate(*n.args[0], env), evaluate(*n.args[1], env));
    }
    // Reached only for a kind not handled above, and gives null.
    return {};
}

QList<TextPart> parseText(const QString &text)
{
    QList<TextPart> parts;
    QString literal;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        // A doubled "[" is an escaped literal bracket. "[[x]" prints "[x]" because a lone "]" is
        // ordinary text.
        if (c == QLatin1Char('[') && i + 1 < text.size() && text[i + 1] == QLatin1Char('[')) {
            literal += QLatin1Char('[');
            i += 2;
            continue;
        }
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // Find the closing bracket outside quotes.
        int j = i + 1;
        QChar quote;
        int bar = -1;
        // Scans for the closing bracket, skipping "]" and "|" inside quotes. The first "|" outside
        // quotes separates the expression from a format text that runs to the bracket. For
        // "a[X.N|F]b" the parts are "a", then X.N with format F, then "b".
        for (; j < text.size(); ++j) {
            const QChar d = text[j];
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
            } else if (d == QLatin1Char('\'') || d == QLatin1Char('"')) {
                quote = d;
            } else if (d == QLatin1Char('|') && bar < 0) {
                bar = j;
            } else if (d == QLatin1Char(']')) {
                break;
            }
        }
        // A bracket left open is an error that quotes up to 40 characters starting at the "[".
        if (j >= text.size())
            throw ExprError(QStringLiteral("chybí \"]\" za \"%1\"").arg(text.mid(i, 40)));
        // Pending literal text is flushed first so the parts keep their order. Literal parts have
        // a null expr.
        if (!literal.isEmpty()) {
            parts.append(TextPart{literal, nullptr, {}, {}});
            literal.clear();
        }
        const QString inner = text.mid(i + 1, (bar < 0 ? j : bar) - i - 1);
        TextPart p;
        p.source = inner.trimmed();
        p.format = bar < 0 ? QString() : text.mid(bar + 1, j - bar - 1);
        try {
            // Parse errors are rethrown with the trimmed source, so the message shows which
            // bracket failed.
            p.expr = parseExpression(inner);
        } catch (const ExprError &e) {
            throw ExprError(QStringLiteral("výraz [%1]: %2").arg(p.source, e.message()));
        }
        parts.append(p);
        // Scanning resumes just after the closing "]".
        i = j + 1;
    }
    if (!literal.isEmpty())
        parts.append(TextPart{literal, nullptr, {}, {}});
    return parts;
}

} // namespace lerk
