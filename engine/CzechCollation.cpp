#include "CzechCollation.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>
#include <QVarLengthArray>
#include <QVariant>
#include <array>
#include <cstring>
#include <sqlite3.h>

namespace lerk::CzechCollation {

namespace {

// Primary weights. Every weight is above zero, so a two-byte zero ends the primary level of a key
// below any further letter.
enum : quint16 {
    BlankWeight = 0x0010,
    ControlWeight = 0x0011,
    AsciiSymbolBase = 0x0020, // + the code point: ASCII punctuation keeps its code order
    SymbolBase = 0x0100,      // other punctuation and symbols, up to 0x0FFF
    DigitBase = 0x1000,       // + the digit's value
    LetterBase = 0x2000,      // + the index in the Czech alphabet
    OtherLetterBase = 0x3000, // letters of other scripts, by code point
};

enum : quint8 { NoAccent = 1, Acute = 2, Caron = 3, Ring = 4, OtherAccent = 5 };
enum : quint8 { Lower = 1, Upper = 2 };

// a b c č d e f g h ch i j k l m n o p q r ř s š t u v w x y z ž
enum : quint16 {
    A = 0,
    B,
    C,
    CCaron,
    D,
    E,
    F,
    G,
    H,
    CH,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    RCaron,
    S,
    SCaron,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    ZCaron
};

// One collation element: a letter ("ch" is one) or another character. Lossy elements share their
// first three levels with other characters, so a text holding one needs the fourth level in its key.
struct Element
{
    quint16 primary = 0;
    quint8 secondary = NoAccent;
    quint8 tertiary = Lower;
    bool lossy = false;
};

constexpr Element letter(quint16 l, quint8 accent, bool upper)
{
    return Element{quint16(quint16(LetterBase) + l), accent, upper ? Upper : Lower, false};
}

struct Tables
{
    std::array<Element, 128> ascii{};
    // Latin-1 Supplement and Latin Extended-A: the Czech letters are exact, others go by decomposition.
    std::array<Element, 0x180 - 0xC0> latin{};
    std::array<bool, 0x180 - 0xC0> latinKnown{};

    Tables()
    {
        static constexpr quint16 asciiLetters[26] = {A, B, C, D, E, F, G, H, I, J, K, L, M,
                                                     N, O, P, Q, R, S, T, U, V, W, X, Y, Z};
        for (int c = 0; c < 128; ++c) {
            Element &e = ascii[size_t(c)];
            if (c >= 'a' && c <= 'z')
                e = letter(asciiLetters[c - 'a'], NoAccent, false);
            else if (c >= 'A' && c <= 'Z')
                e = letter(asciiLetters[c - 'A'], NoAccent, true);
            else if (c >= '0' && c <= '9')
                e = Element{quint16(DigitBase + (c - '0')), NoAccent, Lower, false};
            else if (c == ' ')
                e = Element{BlankWeight, NoAccent, Lower, false};
            else if (c < 0x20 || c == 0x7F)
                e = Element{ControlWeight, NoAccent, Lower, true};
            else
                e = Element{quint16(AsciiSymbolBase + c), NoAccent, Lower, false};
        }
        auto set = [this](char16_t lower, char16_t upper, quint16 l, quint8 accent) {
            latin[size_t(lower - 0xC0)] = letter(l, accent, false);
            latin[size_t(upper - 0xC0)] = letter(l, accent, true);
            latinKnown[size_t(lower - 0xC0)] = latinKnown[size_t(upper - 0xC0)] = true;
        };
        set(u'á', u'Á', A, Acute);
        set(u'č', u'Č', CCaron, NoAccent);
        set(u'ď', u'Ď', D, Caron);
        set(u'é', u'É', E, Acute);
        set(u'ě', u'Ě', E, Caron);
        set(u'í', u'Í', I, Acute);
        set(u'ň', u'Ň', N, Caron);
        set(u'ó', u'Ó', O, Acute);
        set(u'ř', u'Ř', RCaron, NoAccent);
        set(u'š', u'Š', SCaron, NoAccent);
        set(u'ť', u'Ť', T, Caron);
        set(u'ú', u'Ú', U, Acute);
        set(u'ů', u'Ů', U, Ring);
        set(u'ý', u'Ý', Y, Acute);
        set(u'ž', u'Ž', ZCaron, NoAccent);
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

// Characters outside ASCII and the Czech letters: rare, so the Unicode tables may be slow.
Element otherElement(char32_t cp)
{
    const bool upper = QChar::isUpper(cp) || QChar::isTitleCase(cp);
    if (QChar::isSpace(cp))
        return Element{BlankWeight, NoAccent, Lower, true};
    if (QChar::category(cp) == QChar::Other_Control)
        return Element{ControlWeight, NoAccent, Lower, true};
    if (QChar::isDigit(cp))
        return Element{quint16(DigitBase + QChar::digitValue(cp)), NoAccent, Lower, true};
    if (QChar::isLetter(cp)) {
        // A Latin letter with a diacritic we have no place for sorts with its base letter.
        if (QChar::decompositionTag(cp) == QChar::Canonical) {
            const QString parts = QChar::decomposition(cp);
            if (!parts.isEmpty() && parts.front().unicode() < 128 && parts.front().isLetter()) {
                Element e = tables().ascii[parts.front().unicode()];
                e.secondary = OtherAccent;
                e.tertiary = upper ? Upper : Lower;
                e.lossy = true;
                return e;
            }
        }
        return Element{quint16(OtherLetterBase + QChar::toLower(cp) % 0xCFFF), NoAccent,
                       upper ? Upper : Lower, true};
    }
    return Element{quint16(SymbolBase + cp % 0x0F00), NoAccent, Lower, true};
}

// Walks the collation elements of a text.
class Elements
{
public:
    explicit Elements(QStringView text) : m_text(text) {}

    bool next(Element &e)
    {
        const qsizetype n = m_text.size();
        if (m_pos >= n)
            return false;
        const char16_t c = m_text[m_pos].unicode();
        if (c < 128) {
            if ((c | 0x20) == 'c' && m_pos + 1 < n && (m_text[m_pos + 1].unicode() | 0x20) == 'h') {
                const bool upperC = c == 'C';
                const bool upperH = m_text[m_pos + 1].unicode() == 'H';
                e = Element{quint16(quint16(LetterBase) + quint16(CH)), NoAccent,
                            quint8(1 + (upperC ? 2 : 0) + (upperH ? 1 : 0)), false};
                m_pos += 2;
                return true;
            }
            e = tables().ascii[c];
            ++m_pos;
            return true;
        }
        if (c >= 0xC0 && c < 0x180 && tables().latinKnown[c - 0xC0]) {
            e = tables().latin[c - 0xC0];
            ++m_pos;
            return true;
        }
        char32_t cp = c;
        if (QChar::isHighSurrogate(c) && m_pos + 1 < n && m_text[m_pos + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, m_text[m_pos + 1].unicode());
            ++m_pos;
        }
        ++m_pos;
        e = otherElement(cp);
        return true;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

void appendWeight(QByteArray &key, quint16 w)
{
    key.append(char(w >> 8));
    key.append(char(w & 0xFF));
}

int compareBytes(const QByteArray &a, const QByteArray &b)
{
    const int c = std::memcmp(a.constData(), b.constData(), size_t(std::min(a.size(), b.size())));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// One character of UTF-8 at p[i]; len gets its length. A malformed sequence is U+FFFD of one byte.
char32_t decodeOne(const unsigned char *p, int n, int i, int &len)
{
    const unsigned char b = p[i];
    len = 1;
    if (b < 0x80)
        return b;
    auto cont = [&](int k) { return i + k < n && (p[i + k] & 0xC0) == 0x80; };
    if ((b & 0xE0) == 0xC0 && cont(1)) {
        len = 2;
        return char32_t(b & 0x1F) << 6 | (p[i + 1] & 0x3F);
    }
    if ((b & 0xF0) == 0xE0 && cont(1) && cont(2)) {
        len = 3;
        return char32_t(b & 0x0F) << 12 | char32_t(p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
    }
    if ((b & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
        len = 4;
        const char32_t cp = char32_t(b & 0x07) << 18 | char32_t(p[i + 1] & 0x3F) << 12 |
                            char32_t(p[i + 2] & 0x3F) << 6 | (p[i + 3] & 0x3F);
        return cp > 0x10FFFF ? 0xFFFD : cp;
    }
    return 0xFFFD;
}

void decodeUtf8(const unsigned char *p, int n, QVarLengthArray<char16_t, 256> &out)
{
    out.clear();
    for (int i = 0, len = 0; i < n; i += len) {
        const char32_t cp = decodeOne(p, n, i, len);
        if (cp > 0xFFFF) {
            out.append(QChar::highSurrogate(cp));
            out.append(QChar::lowSurrogate(cp));
        } else {
            out.append(char16_t(cp));
        }
    }
}

// The elements of UTF-8 text as SQLite hands it over, read only as far as a comparison needs them:
// the same elements as Elements over the decoded text.
class Utf8Elements
{
public:
    Utf8Elements(const unsigned char *text, int size, int from) : m_text(text), m_size(size), m_pos(from) {}

    bool next(Element &e)
    {
        if (m_pos >= m_size)
            return false;
        const unsigned char c = m_text[m_pos];
        if (c < 128) {
            if ((c | 0x20) == 'c' && m_pos + 1 < m_size && (m_text[m_pos + 1] | 0x20) == 'h') {
                e = Element{quint16(quint16(LetterBase) + quint16(CH)), NoAccent,
                            quint8(1 + (c == 'C' ? 2 : 0) + (m_text[m_pos + 1] == 'H' ? 1 : 0)), false};
                m_pos += 2;
                return true;
            }
            e = tables().ascii[c];
            ++m_pos;
            return true;
        }
        int len = 0;
        const char32_t cp = decodeOne(m_text, m_size, m_pos, len);
        m_pos += len;
        e = cp >= 0xC0 && cp < 0x180 && tables().latinKnown[cp - 0xC0] ? tables().latin[cp - 0xC0]
                                                                       : otherElement(cp);
        return true;
    }

private:
    const unsigned char *m_text;
    int m_size;
    int m_pos;
};

int compareKeys(QStringView a, QStringView b);

// The first level alone: letters without accents or case; 0 when the texts are equal there.
template <typename Walker> int comparePrimary(Walker &x, Walker &y)
{
    Element ea, eb;
    for (;;) {
        const bool hasA = x.next(ea);
        const bool hasB = y.next(eb);
        if (!hasA || !hasB)
            return hasA == hasB ? 0 : (hasA ? 1 : -1);
        if (ea.primary != eb.primary)
            return ea.primary < eb.primary ? -1 : 1;
    }
}

int sqliteCompare(void *, int n1, const void *p1, int n2, const void *p2)
{
    const auto *a = static_cast<const unsigned char *>(p1);
    const auto *b = static_cast<const unsigned char *>(p2);
    // Letters of a common beginning are the same in both; the comparison starts where the texts part,
    // at the start of that character, and before a "c" that may begin "ch" with what follows.
    int k = 0;
    const int common = std::min(n1, n2);
    while (k < common && a[k] == b[k])
        ++k;
    if (k == n1 && k == n2)
        return 0;
    while (k > 0 && ((k < n1 && (a[k] & 0xC0) == 0x80) || (k < n2 && (b[k] & 0xC0) == 0x80)))
        --k;
    if (k > 0 && (a[k - 1] | 0x20) == 'c')
        --k;
    Utf8Elements x(a, n1, k), y(b, n2, k);
    if (const int c = comparePrimary(x, y); c != 0)
        return c;
    QVarLengthArray<char16_t, 256> wa, wb;
    decodeUtf8(a, n1, wa);
    decodeUtf8(b, n2, wb);
    return compareKeys(QStringView(wa.constData(), wa.size()), QStringView(wb.constData(), wb.size()));
}

int compareKeys(QStringView a, QStringView b)
{
    return compareBytes(sortKey(a), sortKey(b));
}

} // namespace

int compare(QStringView a, QStringView b)
{
    if (a.size() == b.size() &&
        (a.isEmpty() || std::memcmp(a.data(), b.data(), size_t(a.size()) * sizeof(QChar)) == 0))
        return 0;
    Elements x(a), y(b);
    if (const int c = comparePrimary(x, y); c != 0)
        return c;
    // Equal letters: accents, case and the characters decide, exactly as the keys do.
    return compareKeys(a, b);
}

QByteArray sortKey(QStringView text)
{
    QByteArray key;
    appendSortKey(key, text);
    return key;
}

void appendSortKey(QByteArray &key, QStringView text)
{
    key.reserve(key.size() + text.size() * 4 + 4);
    QVarLengthArray<quint8, 128> secondary;
    QVarLengthArray<quint8, 128> tertiary;
    bool lossy = false;
    Elements elements(text);
    Element e;
    while (elements.next(e)) {
        appendWeight(key, e.primary);
        secondary.append(e.secondary);
        tertiary.append(e.tertiary);
        lossy = lossy || e.lossy;
    }
    appendWeight(key, 0);
    // Trailing lowest weights are left out: a key that stops sorts where that weight would.
    while (!secondary.isEmpty() && secondary.back() == NoAccent)
        secondary.removeLast();
    while (!tertiary.isEmpty() && tertiary.back() == Lower)
        tertiary.removeLast();
    key.append(reinterpret_cast<const char *>(secondary.constData()), secondary.size());
    key.append('\0');
    key.append(reinterpret_cast<const char *>(tertiary.constData()), tertiary.size());
    if (lossy) {
        key.append('\0');
        for (const QChar c : text)
            appendWeight(key, c.unicode());
    }
}

QByteArray primaryKey(QStringView text)
{
    QByteArray key;
    key.reserve(text.size() * 2);
    Elements elements(text);
    Element e;
    while (elements.next(e))
        appendWeight(key, e.primary);
    return key;
}

bool registerWith(sqlite3 *handle)
{
    if (!handle)
        return false;
    return sqlite3_create_collation_v2(handle, SqlName, SQLITE_UTF8, nullptr, &sqliteCompare, nullptr) ==
           SQLITE_OK;
}

bool registerWith(QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return false;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return false;
    return registerWith(*static_cast<sqlite3 *const *>(v.constData()));
}

} // namespace lerk::CzechCollation
