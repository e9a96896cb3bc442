/*
 * Turns filter text into a tree of FilterNode conditions and back. The Parser first cuts the whole
 * text into tokens, so a bad character is reported before any grammar error. It then descends by
 * precedence: OR over AND over NOT over a parenthesis or a single field condition, and each error
 * is thrown as FilterSyntax with a one-based position. The filter namespace builds, copies and
 * compares trees in code, and nodeText writes a tree as text that parses back to the same shape.
 * FilterExpr keeps the text with its root and hands both to filterToSql.
 */
#include "FilterExpr.h"

#include "EngineError.h"
#include "FilterNode.h"
#include "FilterSql.h"

#include <QList>
#include <QLocale>
#include <utility>

namespace lerk {

namespace {

// start and length locate the token in the filter text, so messages can quote it as typed and
// report its position.
struct Token
{
    enum class Type { Name, Keyword, Text, Number, Operator, LeftParen, RightParen, Comma, End };

    Type type = Type::End;
    QString value; // Name: without brackets; Keyword: upper case; Text: unescaped; Operator: as written
    int start = 0; // index into the filter text
    int length = 0;
};

// Words with a meaning of their own; a field with such a name has to be written in square brackets.
const QStringList &keywords()
{
    // Compared against the upper-cased word, so keywords are recognised without case: "and", "And"
    // and "AND" give the same token.
    static const QStringList words = {
        QStringLiteral("AND"),  QStringLiteral("OR"),    QStringLiteral("NOT"), QStringLiteral("IS"),
        QStringLiteral("NULL"), QStringLiteral("LIKE"),  QStringLiteral("IN"),  QStringLiteral("BETWEEN"),
        QStringLiteral("TRUE"), QStringLiteral("FALSE"),
    };
    return words;
}

bool isNameStart(QChar c)
{
    // QChar::isLetter accepts letters beyond ASCII, so a name such as "Název" needs no brackets.
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

bool isDigit(QChar c)
{
    // Only ASCII digits count here, although isNamePart still accepts other Unicode digits inside
    // a name.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text) {}

    // Parses the whole text or throws. Text left over after a complete condition fails too: "a=1
    // b=2" stops at "b" with a hint to use AND or OR.
    std::unique_ptr<const FilterNode> parse()
    {
        tokenize();
        auto root = parseOr();
        if (current().type != Token::Type::End)
            failTrailing();
        return root;
    }

private:
    // Positions are zero-based indexes into the text and the message shows them one-based, so a
    // fault at the first character reads as position 1.
    [[noreturn]] void fail(const QString &what, int index) const
    {
        throw EngineError(ErrorCode::FilterSyntax,
                          QStringLiteral("Chybný filtr \"%1\": %2 (pozice %3).")
                              .arg(excerpt(m_text), what, QString::number(index + 1)));
    }

    [[noreturn]] void fail(const QString &what, const Token &at) const { fail(what, at.start); }

    // The token as typed, with its brackets, apostrophes and original case, for use in messages.
    QString written(const Token &t) const { return m_text.mid(t.start, t.length); }

    QString quoted(const Token &t) const
    {
        return t.type == Token::Type::End ? QStringLiteral("konec filtru")
                                          : QLatin1Char('"') + excerpt(written(t)) + QLatin1Char('"');
    }

    // --- lexing ---

    void tokenize()
    {
        int i = 0;
        const int n = int(m_text.size());
        while (true) {
            // Whitespace only separates tokens, so "a>=5" and "a >= 5" give the same tokens.
            while (i < n && m_text.at(i).isSpace())
                ++i;
            if (i >= n)
                break;
            const QChar c = m_text.at(i);
            Token t;
            t.start = i;
            if (c == QLatin1Char('\'')) {
                i = readText(i, t);
            } else if (c == QLatin1Char('[')) {
                i = readBracketedName(i, t);
            } else if (isDigit(c) || startsNumber(i)) {
                i = readNumber(i, t);
            } else if (isNameStart(c)) {
                int end = i + 1;
                while (end < n && isNamePart(m_text.at(end)))
                    ++end;
                t.value = m_text.mid(i, end - i);
                const QString upper = t.value.toUpper();
                // A keyword's value is stored upper case, while a name's value keeps the case as
                // written.
                if (keywords().contains(upper)) {
                    t.type = Token::Type::Keyword;
                    t.value = upper;
                } else {
                    t.type = Token::Type::Name;
                }
                i = end;
            } else if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('=')) {
                // "<" may take a following "=" or ">", and ">" may take "=". "=" always stands
                // alone, so "==" gives two Operator tokens and fails later where a value is
                // expected.
                t.type = Token::Type::Operator;
                int end = i + 1;
                if (c == QLatin1Char('<') && end < n &&
                    (m_text.at(end) == QLatin1Char('=') || m_text.at(end) == QLatin1Char('>')))
                    ++end;
                else if (c == QLatin1Char('>') && end < n && m_text.at(end) == QLatin1Char('='))
                    ++end;
                t.value = m_text.mid(i, end - i);
                i = end;
            } else if (c == QLatin1Char('(')) {
                t.type = Token::Type::LeftParen;
                ++i;
            } else if (c == QLatin1Char(')')) {
                t.type = Token::Type::RightParen;
                ++i;
            } else if (c == QLatin1Char(',')) {
                t.type = Token::Type::Comma;
                ++i;
            } else if (c == QLatin1Char('"')) {
                // A double quote gets its own message, since text values go in apostrophes.
                fail(QStringLiteral("nepovolený znak \"\"\"; text se píše do apostrofů ('…')"), i);
            } else {
                fail(QStringLiteral("nepovolený znak \"%1\"").arg(c), i);
            }
            t.length = i - t.start;
            m_tokens.append(t);
        }
        // The End token sits at the text's length, so errors about a missing piece point just past
        // the last character.
        Token end;
        end.start = n;
        m_tokens.append(end);
    }

    // [name] with ]] standing for a ] inside.
    int readBracketedName(int i, Token &t) const
    {
        const int n = int(m_text.size());
        t.type = Token::Type::Name;
        // For example, "[a]]b]" gives the name "a]b", and "[ Cena ]" gives "Cena" because the
        // result is trimmed.
        for (int j = i + 1; j < n; ++j) {
            if (m_text.at(j) != QLatin1Char(']')) {
                t.value += m_text.at(j);
            } else if (j + 1 < n && m_text.at(j + 1) == QLatin1Char(']')) {
                t.value += QLatin1Char(']');
                ++j;
            } else {
                t.value = t.value.trimmed();
                if (t.value.isEmpty())
                    fail(QStringLiteral("prázdný název pole v hranatých závorkách"), i);
                return j + 1;
            }
        }
        fail(QStringLiteral("neukončený název pole v hranatých závorkách"), i);
    }

    int readText(int i, Token &t) const
    {
        const int n = int(m_text.size());
        t.type = Token::Type::Text;
        // Doubled apostrophes stand for one: "'it''s'" yields it's. The contents are not trimmed,
        // and "''" is an empty text.
        for (int j = i + 1; j < n; ++j) {
            if (m_text.at(j) != QLatin1Char('\'')) {
                t.value += m_text.at(j);
            } else if (j + 1 < n && m_text.at(j + 1) == QLatin1Char('\'')) {
                t.value += QLatin1Char('\'');
                ++j;
            } else {
                return j + 1;
            }
        }
        fail(QStringLiteral("neukončený text v apostrofech"), i);
    }

    bool startsNumber(int i) const
    {
        // A minus belongs to the number only when it is glued to it: "-5", "-.5".
        const auto digitAt = [this](int k) { return k < m_text.size() && isDigit(m_text.at(k)); };
        const QChar c = m_text.at(i);
        // A dot starts a number only before a digit; a lone "." is rejected as a character.
        if (c == QLatin1Char('.'))
            return digitAt(i + 1);
        if (c == QLatin1Char('-'))
            return digitAt(i + 1) ||
                   (i + 1 < m_text.size() && m_text.at(i + 1) == QLatin1Char('.') && digitAt(i + 2));
        return false;
    }

    int readNumber(int i, Token &t) const
    {
        const int n = int(m_text.size());
        int end = i;
        if (m_text.at(end) == QLatin1Char('-'))
            ++end;
        while (end < n && isDigit(m_text.at(end)))
            ++end;
        if (end < n && m_text.at(end) == QLatin1Char('.')) {
            ++end;
            while (end < n && isDigit(m_text.at(end)))
                ++end;
        }
        // An exponent: 1e20, 1.5E-3. A lone "e" stays part of a bad number below.
        if (end < n && (m_text.at(end) == QLatin1Char('e') || m_text.at(end) == QLatin1Char('E'))) {
            // "1.5E-3" takes the sign and the digits. In "1e" or "1e+" no digit follows, so end
            // stays at the e and the check below reports the whole word as a bad number.
            int digits = end + 1;
            if (digits < n &&
                (m_text.at(digits) == QLatin1Char('+') || m_text.at(digits) == QLatin1Char('-')))
                ++digits;
            if (digits < n && isDigit(m_text.at(digits))) {
                end = digits;
                while (end < n && isDigit(m_text.at(end)))
                    ++end;
            }
        }
        // "12ab" or "1.2.3" is neither a number nor a name; saying so beats a puzzling later error.
        if (end < n && (isNamePart(m_text.at(end)) || m_text.at(end) == QLatin1Char('.'))) {
            // The bad word runs up to the first character that is neither a name part nor a dot,
            // so "12ab c" reports "12ab".
            int bad = end;
            while (bad < n && (isNamePart(m_text.at(bad)) || m_text.at(bad) == QLatin1Char('.')))
                ++bad;
            fail(QStringLiteral("chybné číslo \"%1\"").arg(excerpt(m_text.mid(i, bad - i))), i);
        }
        t.type = Token::Type::Number;
        // The value keeps the written text, such as "-.5" or "1E3"; no conversion happens here.
        t.value = m_text.mid(i, end - i);
        return end;
    }

    // --- parsing ---

    const Token &current() const { return m_tokens.at(m_pos); }
    // At position 0 it returns the first token rather than reading before the list.
    const Token &previous() const { return m_tokens.at(m_pos > 0 ? m_pos - 1 : 0); }
    const Token &advance() { return m_tokens.at(m_pos++); }

    bool isKeyword(const Token &t, const char *word) const
    {
        return t.type == Token::Type::Keyword && t.value == QLatin1String(word);
    }

    // Consumes the token only on a match, so callers can try several keywords in turn.
    bool accept(const char *word)
    {
        if (!isKeyword(current(), word))
            return false;
        ++m_pos;
        return true;
    }

    // Parentheses and NOT nest by recursion; the limit keeps the stack, and the SQL made of the tree,
    // within bounds whatever was typed or pasted.
    void enterNesting(const Token &at)
    {
        // Depth counts open parentheses and pending NOTs. AND/OR chains do not raise it, since
        // parseChain loops instead of recursing.
        if (++m_depth > FilterExpr::MaxNesting)
            fail(QStringLiteral("příliš mnoho vnořených závorek nebo NOT, nejvýše %1 úrovní")
                     .arg(FilterExpr::MaxNesting),
                 at);
    }

    [[noreturn]] void failTrailing() const
    {
        const Token &t = current();
        // Covers what is left over after a full condition: a stray ")" as in "a=1)", a name as in
        // "a=1 b=2", or anything else.
        if (t.type == Token::Type::RightParen)
            fail(QStringLiteral("přebývá pravá závorka \")\""), t);
        if (t.type == Token::Type::Name)
            fail(QStringLiteral("neznámé slovo %1, očekává se AND nebo OR").arg(quoted(t)), t);
        fail(QStringLiteral("nečekané %1 za koncem podmínky, očekává se AND nebo OR").arg(quoted(t)), t);
    }

    std::unique_ptr<const FilterNode> parseOr() { return parseChain(FilterNode::Kind::Or, "OR"); }

    std::unique_ptr<const FilterNode> parseAnd() { return parseChain(FilterNode::Kind::And, "AND"); }

    // a OR b OR c as one node with three children, so the SQL stays flat.
    std::unique_ptr<const FilterNode> parseChain(FilterNode::Kind kind, const char *word)
    {
        // OR chains are made of AND chains, and AND chains of NOT terms, so AND binds tighter:
        // "a=1 OR b=2 AND c=3" gives Or[a=1, And[b=2, c=3]].
        auto first = kind == FilterNode::Kind::Or ? parseAnd() : parseNot();
        // A single term is returned without a chain node around it.
        if (!isKeyword(current(), word))
            return first;
        auto node = std::make_unique<FilterNode>();
        node->kind = kind;
        node->children.push_back(std::move(first));
        while (accept(word))
            node->children.push_back(kind == FilterNode::Kind::Or ? parseAnd() : parseNot());
        return node;
    }

    std::unique_ptr<const FilterNode> parseNot()
    {
        // Saved and restored so that a run of NOTs counts against the limit only while its operand
        // is parsed. "NOT NOT (a=1)" reaches depth 3 inside the parentheses and leaves at the
        // depth it entered with.
        const int depth = m_depth;
        int nots = 0;
        while (isKeyword(current(), "NOT")) {
            enterNesting(current());
            advance();
            ++nots;
        }
        // The NOTs are consumed first, then each adds one Not node around the operand, giving
        // Not(Not(a=1)) for "NOT NOT a=1".
        std::unique_ptr<const FilterNode> node = parsePrimary();
        for (; nots > 0; --nots) {
            auto outer = std::make_unique<FilterNode>();
            outer->kind = FilterNode::Kind::Not;
            outer->children.push_back(std::move(node));
            node = std::move(outer);
        }
        m_depth = depth;
        return node;
    }

    std::unique_ptr<const FilterNode> parsePrimary()
    {
        const Token &t = current();
        switch (t.type) {
        case Token::Type::LeftParen: {
            const Token &open = advance();
            // "()" is rejected before descending, with the error placed at the open parenthesis.
            if (current().type == Token::Type::RightParen)
                fail(QStringLiteral("prázdné závorky"), open);
            enterNesting(open);
            // Parentheses only group: the inner tree is returned as it is and gets no node of its
            // own.
            auto inner = parseOr();
            --m_depth;
            // Running out of tokens is reported at the unmatched "(" rather than at the end of the
            // text.
            if (current().type == Token::Type::End)
                fail(QStringLiteral("chybí pravá závorka k levé závorce"), open);
            if (current().type != Token::Type::RightParen)
                fail(QStringLiteral("očekává se AND, OR nebo \")\", nalezeno %1").arg(quoted(current())),
                     current());
            advance();
            return inner;
        }
        case Token::Type::Name:
            return parseCondition();
        // fail never returns, so these cases do not fall through to one another.
        case Token::Type::End:
            if (m_pos == 0)
                fail(QStringLiteral("chybí podmínka"), t);
            fail(QStringLiteral("chybí podmínka za %1").arg(quoted(previous())), t);
        case Token::Type::RightParen:
            fail(QStringLiteral("chybí podmínka před \")\""), t);
        case Token::Type::Operator:
            fail(QStringLiteral("chybí název pole před %1").arg(quoted(t)), t);
        // A keyword here is either a misplaced AND/OR or a keyword used as a field name. For
        // example, "NULL = 1" has to be written "[NULL] = 1".
        case Token::Type::Keyword:
            if (t.value == QLatin1String("AND") || t.value == QLatin1String("OR"))
                fail(QStringLiteral("chybí podmínka před %1").arg(quoted(t)), t);
            fail(QStringLiteral("%1 nemůže být název pole; název pole shodný s klíčovým slovem se píše do "
                                "hranatých závorek")
                     .arg(quoted(t)),
                 t);
        default:
            fail(QStringLiteral("očekává se název pole, nalezeno %1").arg(quoted(t)), t);
        }
    }

    std::unique_ptr<const FilterNode> parseCondition()
    {
        const Token &fieldToken = advance();
        auto node = std::make_unique<FilterNode>();
        node->field = fieldToken.value;
        // One-based; for a bracketed name it points at the "[".
        node->fieldPosition = fieldToken.start + 1;
        const Token &t = current();

        if (t.type == Token::Type::Operator) {
            advance();
            node->op = operatorOf(t.value);
            // "x <> NULL" becomes an IsNull node with negated set and op reset to Equal. That is
            // the same node "x IS NOT NULL" gives, so both write back as "x IS NOT NULL".
            if (isKeyword(current(), "NULL")) {
                // field = NULL reads naturally as "is empty"; ordering against NULL means nothing.
                if (node->op != FilterOp::Equal && node->op != FilterOp::NotEqual)
                    fail(QStringLiteral("NULL lze porovnat jen pomocí = nebo <>"), current());
                advance();
                node->kind = FilterNode::Kind::IsNull;
                node->negated = node->op == FilterOp::NotEqual;
                node->op = FilterOp::Equal; // the same node as IS [NOT] NULL
                return node;
            }
            node->kind = FilterNode::Kind::Compare;
            node->values.push_back(parseValue());
            return node;
        }
        if (accept("IS")) {
            node->kind = FilterNode::Kind::IsNull;
            node->negated = accept("NOT");
            if (!accept("NULL"))
                fail(QStringLiteral("za %1 má být NULL").arg(quoted(previous())), current());
            return node;
        }
        // NOT after a field negates only LIKE, BETWEEN or IN, and the node's negated flag carries
        // it rather than a Not node.
        if (accept("NOT")) {
            node->negated = true;
            if (!isKeyword(current(), "LIKE") && !isKeyword(current(), "BETWEEN") &&
                !isKeyword(current(), "IN"))
                fail(QStringLiteral("za \"NOT\" má být LIKE, BETWEEN nebo IN"), current());
        }
        if (accept("LIKE")) {
            node->kind = FilterNode::Kind::Like;
            if (current().type != Token::Type::Text)
                fail(QStringLiteral("za %1 má být vzor v apostrofech").arg(quoted(previous())), current());
            // The limit counts the unescaped pattern, so a "''" in the text counts as one
            // character.
            if (current().value.size() > FilterExpr::MaxLikePattern)
                fail(QStringLiteral("vzor za LIKE je příliš dlouhý, nejvýše %1 znaků")
                         .arg(FilterExpr::MaxLikePattern),
                     current());
            node->values.push_back(parseValue());
            return node;
        }
        if (accept("BETWEEN")) {
            node->kind = FilterNode::Kind::Between;
            node->values.push_back(parseValue());
            // BETWEEN takes the first AND after its low value, so in "x BETWEEN 1 AND 5 AND y=2"
            // the second AND joins the chain.
            if (!accept("AND"))
                fail(QStringLiteral("v podmínce BETWEEN chybí AND"), current());
            node->values.push_back(parseValue());
            return node;
        }
        if (accept("IN")) {
            node->kind = FilterNode::Kind::In;
            if (current().type != Token::Type::LeftParen)
                fail(QStringLiteral("za %1 má být seznam hodnot v závorkách").arg(quoted(previous())),
                     current());
            const Token &open = advance();
            // At least one value is needed: "IN ()" and a trailing comma as in "IN (1,)" both fail
            // in parseValue on the ")".
            while (true) {
                node->values.push_back(parseValue());
                if (current().type == Token::Type::RightParen)
                    break;
                if (current().type == Token::Type::End)
                    fail(QStringLiteral("neukončený seznam hodnot za IN"), open);
                if (current().type != Token::Type::Comma)
                    fail(QStringLiteral("v seznamu hodnot chybí \",\" nebo \")\""), current());
                advance();
            }
            advance();
            return node;
        }

        // Reached when nothing after the field name starts a condition. A following name, as in "x
        // CONTAINS 'a'", is reported as an unknown operator.
        const QString field = QLatin1Char('"') + excerpt(written(fieldToken)) + QLatin1Char('"');
        if (t.type == Token::Type::Name)
            fail(QStringLiteral("neznámý operátor %1 za polem %2").arg(quoted(t), field), t);
        fail(QStringLiteral("za polem %1 chybí operátor (=, <>, <, <=, >, >=, IS, LIKE, BETWEEN, IN)")
                 .arg(field),
             t);
    }

    FilterValue parseValue()
    {
        const Token &t = current();
        FilterValue v;
        // The one-based position of the value's first character, which for a text is the
        // apostrophe.
        v.position = t.start + 1;
        if (t.type == Token::Type::Text) {
            v.kind = FilterValue::Kind::Text;
            v.text = t.value;
        } else if (t.type == Token::Type::Number) {
            v.kind = FilterValue::Kind::Number;
            v.text = t.value;
        } else if (isKeyword(t, "TRUE") || isKeyword(t, "FALSE")) {
            v.kind = FilterValue::Kind::Logical;
            v.logical = t.value == QLatin1String("TRUE");
            // The text keeps the spelling as typed, such as "true", while the flag holds the
            // value.
            v.text = written(t);
        } else if (t.type == Token::Type::End) {
            fail(QStringLiteral("chybí hodnota za %1").arg(quoted(previous())), t);
        } else if (t.type == Token::Type::Name) {
            fail(QStringLiteral("neplatná hodnota %1 za %2; text se píše do apostrofů")
                     .arg(quoted(t), quoted(previous())),
                 t);
        } else {
            fail(QStringLiteral("chybí hodnota za %1").arg(quoted(previous())), t);
        }
        advance();
        return v;
    }

    static FilterOp operatorOf(const QString &op)
    {
        if (op == QLatin1String("<>"))
            return FilterOp::NotEqual;
        if (op == QLatin1String("<"))
            return FilterOp::Less;
        if (op == QLatin1String("<="))
            return FilterOp::LessEqual;
        if (op == QLatin1String(">"))
            return FilterOp::Greater;
        if (op == QLatin1String(">="))
            return FilterOp::GreaterEqual;
        // Only the tokenizer's operator strings reach here, so the fallback serves "=".
        return FilterOp::Equal;
    }

    // A reference, so the Parser must not outlive its text; in FilterExpr::parse it is a
    // temporary.
    const QString &m_text;
    QList<Token> m_tokens;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

void collectFieldNames(const FilterNode &node, QStringList &names)
{
    // Walks depth-first in tree order and keeps the first spelling of each name without case, so
    // "A=1 OR a=2 OR B=3" gives A and B.
    if (node.isCondition() && !names.contains(node.field, Qt::CaseInsensitive))
        names.append(node.field);
    for (const auto &child : node.children)
        collectFieldNames(*child, names);
}

// Without recursion, so that any tree handed in can be measured before anything recurses over it.
int treeHeight(const FilterNode &root)
{
    int height = 0;
    // Each entry pairs a node with its depth, the root being 1; a Not over one comparison has
    // height 2.
    std::vector<std::pair<const FilterNode *, int>> pending{{&root, 1}};
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        height = std::max(height, level);
        // Stops once the limit is passed, so a huge tree is not walked in full. The returned
        // height then already exceeds the limit, which is all the caller checks.
        if (height > MaxFilterTreeHeight)
            break;
        for (const auto &child : node->children)
            pending.emplace_back(child.get(), level + 1);
    }
    return height;
}

// --- writing a tree as text ---

bool isBareName(const QString &name)
{
    if (name.isEmpty() || !isNameStart(name.front()))
        return false;
    for (const QChar c : name)
        if (!isNamePart(c))
            return false;
    // The name must also tokenize back as one Name: a letter or underscore, then letters, digits
    // or underscores, and no keyword in any case. So "and" and "Pole 1" get brackets.
    return !keywords().contains(name.toUpper());
}

QString fieldText(const QString &name)
{
    if (isBareName(name))
        return name;
    QString escaped = name;
    // Doubling "]" matches what readBracketedName reads back as one "]".
    escaped.replace(QLatin1Char(']'), QStringLiteral("]]"));
    return QLatin1Char('[') + escaped + QLatin1Char(']');
}

QString valueText(const FilterValue &v)
{
    switch (v.kind) {
    case FilterValue::Kind::Number:
        // Numbers are written as their stored text, so "1.50" stays "1.50".
        return v.text;
    case FilterValue::Kind::Logical:
        // Logical values are written in a fixed spelling whatever was typed; the parser reads them
        // back without case.
        return v.logical ? QStringLiteral("True") : QStringLiteral("False");
    case FilterValue::Kind::Text:
        break;
    }
    QString doubled = v.text;
    // Apostrophes are doubled, as readText expects.
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString operatorText(FilterOp op)
{
    switch (op) {
    case FilterOp::Equal:
        return QStringLiteral("=");
    case FilterOp::NotEqual:
        return QStringLiteral("<>");
    case FilterOp::Less:
        return QStringLiteral("<");
    case FilterOp::LessEqual:
        return QStringLiteral("<=");
    case FilterOp::Greater:
        return QStringLiteral(">");
    case FilterOp::GreaterEqual:
        return QStringLiteral(">=");
    }
    // Reached only for a value outside the enum.
    return QStringLiteral("=");
}

bool isChain(const FilterNode &n)
{
    return n.kind == FilterNode::Kind::And || n.kind == FilterNode::Kind::Or;
}

QString nodeText(const FilterNode &n);

// A chain inside a chain or under NOT keeps its parentheses, so the text parses to the same shape.
QString operandText(const FilterNode &n)
{
    // Parentheses are written even where precedence would not need them. Or[a=1, And[b=2, c=3]]
    // gives "a=1 OR (b=2 AND c=3)", which parses back to the same shape because parentheses leave
    // no node.
    return isChain(n) ? QLatin1Char('(') + nodeText(n) + QLatin1Char(')') : nodeText(n);
}

QString nodeText(const FilterNode &n)
{
    const QString field = fieldText(n.field);
    // The negated flag is written this way only for LIKE, BETWEEN and IN. IsNull writes its own IS
    // NOT, and Compare ignores the flag.
    const QString no = n.negated ? QStringLiteral("NOT ") : QString();
    switch (n.kind) {
    case FilterNode::Kind::And:
    case FilterNode::Kind::Or: {
        QStringList parts;
        for (const auto &child : n.children)
            parts.append(operandText(*child));
        return parts.join(n.kind == FilterNode::Kind::And ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
    }
    case FilterNode::Kind::Not:
        return QStringLiteral("NOT ") + operandText(*n.children.front());
    case FilterNode::Kind::Compare:
        // No spaces are put around the operator, as in "Cena>=100".
        return field + operatorText(n.op) + valueText(n.values.front());
    case FilterNode::Kind::IsNull:
        return field + (n.negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
    case FilterNode::Kind::Like:
        return field + QLatin1Char(' ') + no + QStringLiteral("LIKE ") + valueText(n.values.front());
    case FilterNode::Kind::Between:
        return field + QLatin1Char(' ') + no + QStringLiteral("BETWEEN ") + valueText(n.values.at(0)) +
               QStringLiteral(" AND ") + valueText(n.values.at(1));
    case FilterNode::Kind::In: {
        QStringList items;
        for (const FilterValue &v : n.values)
            items.append(valueText(v));
        return field + QLatin1Char(' ') + no + QStringLiteral("IN (") + items.join(QStringLiteral(", ")) +
               QLatin1Char(')');
    }
    }
    return {};
}

bool sameValue(const FilterValue &a, const FilterValue &b)
{
    if (a.kind != b.kind)
        return false;
    // Numbers compare by their text, so "1" and "1.0" differ; logicals compare by value, so "TRUE"
    // and "true" match.
    return a.kind == FilterValue::Kind::Logical ? a.logical == b.logical : a.text == b.text;
}

std::unique_ptr<FilterNode> condition(FilterNode::Kind kind, const QString &field, bool negated)
{
    auto node = std::make_unique<FilterNode>();
    node->kind = kind;
    node->field = field;
    node->negated = negated;
    return node;
}

std::unique_ptr<const FilterNode> chain(FilterNode::Kind kind,
                                        std::vector<std::unique_ptr<const FilterNode>> parts)
{
    // Null parts are dropped. If none are left, the result is null, meaning no condition; a single
    // part is returned without a chain around it.
    std::erase(parts, nullptr);
    if (parts.empty())
        return nullptr;
    if (parts.size() == 1)
        return std::move(parts.front());
    auto node = std::make_unique<FilterNode>();
    node->kind = kind;
    node->children = std::move(parts);
    return node;
}

} // namespace

namespace filter {

FilterValue text(const QString &text)
{
    FilterValue v;
    v.kind = FilterValue::Kind::Text;
    v.text = text;
    return v;
}

FilterValue number(double value)
{
    FilterValue v;
    v.kind = FilterValue::Kind::Number;
    // The C locale keeps the decimal point a dot whatever the user's locale, so the tokenizer
    // reads the text back. The shortest form turns 0.5 into "0.5" and 2.0 into "2".
    v.text = QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest);
    return v;
}

FilterValue integer(qlonglong value)
{
    FilterValue v;
    v.kind = FilterValue::Kind::Number;
    // A negative value such as -5 is written "-5", which the tokenizer reads as one number because
    // the minus is glued to it.
    v.text = QString::number(value);
    return v;
}

FilterValue logical(bool value)
{
    FilterValue v;
    v.kind = FilterValue::Kind::Logical;
    v.logical = value;
    // The same spelling valueText writes.
    v.text = value ? QStringLiteral("True") : QStringLiteral("False");
    return v;
}

std::unique_ptr<FilterNode> compare(const QString &field, FilterOp op, FilterValue value)
{
    auto node = condition(FilterNode::Kind::Compare, field, false);
    node->op = op;
    node->values.push_back(std::move(value));
    return node;
}

std::unique_ptr<FilterNode> isNull(const QString &field, bool negated)
{
    return condition(FilterNode::Kind::IsNull, field, negated);
}

std::unique_ptr<FilterNode> like(const QString &field, const QString &pattern, bool negated)
{
    auto node = condition(FilterNode::Kind::Like, field, negated);
    // The pattern is stored as given; text that should match literally can be passed through
    // likeEscaped first.
    node->values.push_back(text(pattern));
    return node;
}

std::unique_ptr<FilterNode> between(const QString &field, FilterValue low, FilterValue high, bool negated)
{
    auto node = condition(FilterNode::Kind::Between, field, negated);
    node->values.push_back(std::move(low));
    node->values.push_back(std::move(high));
    return node;
}

std::unique_ptr<FilterNode> in(const QString &field, std::vector<FilterValue> values, bool negated)
{
    auto node = condition(FilterNode::Kind::In, field, negated);
    node->values = std::move(values);
    return node;
}

std::unique_ptr<FilterNode> negate(std::unique_ptr<const FilterNode> child)
{
    auto node = std::make_unique<FilterNode>();
    node->kind = FilterNode::Kind::Not;
    node->children.push_back(std::move(child));
    return node;
}

// Copies everything but values and children, so the caller can give the copy new ones.
std::unique_ptr<FilterNode> sameHead(const FilterNode &n)
{
    auto out = std::make_unique<FilterNode>();
    out->kind = n.kind;
    out->field = n.field;
    out->fieldPosition = n.fieldPosition;
    out->op = n.op;
    out->negated = n.negated;
    return out;
}

// A deep copy: the values, and every child recursively.
std::unique_ptr<FilterNode> copyOf(const FilterNode &n)
{
    auto out = sameHead(n);
    out->values = n.values;
    for (const auto &child : n.children)
        out->children.push_back(copyOf(*child));
    return out;
}

std::unique_ptr<const FilterNode> all(std::vector<std::unique_ptr<const FilterNode>> parts)
{
    return chain(FilterNode::Kind::And, std::move(parts));
}

std::unique_ptr<const FilterNode> any(std::vector<std::unique_ptr<const FilterNode>> parts)
{
    return chain(FilterNode::Kind::Or, std::move(parts));
}

// Puts a backslash before each backslash, percent sign and underscore, so "5%_a\b" becomes
// "5\%\_a\\b".
QString likeEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

bool sameTree(const FilterNode &a, const FilterNode &b)
{
    // Field names compare with case and positions are ignored, so "x=1" and "x = 1" are the same
    // tree, but "X=1" and "x=1" are not.
    if (a.kind != b.kind || a.field != b.field || a.negated != b.negated ||
        a.values.size() != b.values.size() || a.children.size() != b.children.size())
        return false;
    // op matters only for comparisons; other kinds leave it as parsed or at its default.
    if (a.kind == FilterNode::Kind::Compare && a.op != b.op)
        return false;
    for (size_t i = 0; i < a.values.size(); ++i)
        if (!sameValue(a.values[i], b.values[i]))
            return false;
    for (size_t i = 0; i < a.children.size(); ++i)
        if (!sameTree(*a.children[i], *b.children[i]))
            return false;
    return true;
}

} // namespace filter

FilterExpr::FilterExpr() = default;
FilterExpr::~FilterExpr() = default;
FilterExpr::FilterExpr(const FilterExpr &) = default;
FilterExpr &FilterExpr::operator=(const FilterExpr &) = default;

FilterExpr FilterExpr::parse(const QString &text)
{
    FilterExpr expr;
    expr.m_text = text;
    // A blank or whitespace-only text gives an expression with no root that still keeps the text
    // as typed.
    if (!text.trimmed().isEmpty())
        expr.m_root = Parser(text).parse();
    return expr;
}

FilterExpr FilterExpr::fromTree(std::unique_ptr<const FilterNode> root)
{
    FilterExpr expr;
    if (!root)
        return expr;
    // Measured without recursion before anything else walks the tree, since toText, copying and
    // comparing all recurse.
    if (treeHeight(*root) > MaxFilterTreeHeight)
        throw EngineError(
            ErrorCode::FilterSyntax,
            QStringLiteral("Filtr je vnořený příliš hluboko, nejvýše %1 úrovní.").arg(MaxNesting));
    expr.m_root = std::move(root);
    // The text is rendered from the tree, so it is the canonical form rather than anything typed.
    expr.m_text = expr.toText();
    return expr;
}

QString FilterExpr::toText() const
{
    return m_root ? nodeText(*m_root) : QString();
}

bool FilterExpr::operator==(const FilterExpr &other) const
{
    // Two empty filters are equal, while an empty and a non-empty one are not; the stored texts
    // play no part.
    if (!m_root || !other.m_root)
        return !m_root && !other.m_root;
    return filter::sameTree(*m_root, *other.m_root);
}

QStringList FilterExpr::fieldNames() const
{
    QStringList names;
    if (m_root)
        collectFieldNames(*m_root, names);
    return names;
}

SqlFragment FilterExpr::toSql(const ColumnResolver &columns, const Formats &formats) const
{
    if (!m_root)
        return {};
    // The text travels with the tree to filterToSql.
    return filterToSql(*m_root, m_text, columns, formats);
}

} // namespace lerk
