/*
 * Turns template XML into a ReportTemplate and throws TemplateError, with file and line, at the
 * first mistake. A private Parser walks a QXmlStreamReader from the top down. run reads the
 * <report> root, then hands each child to readPage, readStyle, a once-only band, or readData,
 * which reads groups, the master band and details in turn. Looks cascade: the root's attributes
 * give the default look, a style starts from that default or from a named base, and an object
 * starts from the default or its style before its own attributes apply. A style must come before
 * anything that names it, because names are resolved while reading.
 */
#include "ReportTemplate.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

namespace lerk {

// m_utf8 is built last, following the header's declaration order, so text() can already read the
// file, line and message; what() then returns a UTF-8 copy that lives as long as the exception.
TemplateError::TemplateError(QString file, int line, QString message)
    : m_file(std::move(file)), m_line(line), m_message(std::move(message)), m_utf8(text().toUtf8())
{}

QString TemplateError::text() const
{
    const QString file = QDir::toNativeSeparators(m_file);
    // A line of 0 or below, as when the file cannot be opened, leaves the line number out of the
    // message.
    if (m_line > 0)
        return QStringLiteral("Chyba v šabloně sestavy %1 na řádku %2: %3")
            .arg(file)
            .arg(m_line)
            .arg(m_message);
    return QStringLiteral("Chyba v šabloně sestavy %1: %2").arg(file, m_message);
}

QSizeF PageSetup::sizeMm() const
{
    // QPageSize gives the portrait size, so landscape swaps the two sides: A4 becomes 297 × 210
    // mm.
    const QSizeF s = QPageSize(size).size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? s.transposed() : s;
}

namespace {

// The attributes readLook understands; each element that takes a look adds them to its allowed
// list, so checkAttributes accepts them there.
const QStringList LookAttributes = {
    QStringLiteral("font"),       QStringLiteral("size"),       QStringLiteral("bold"),
    QStringLiteral("italic"),     QStringLiteral("underline"),  QStringLiteral("align"),
    QStringLiteral("valign"),     QStringLiteral("wrap"),       QStringLiteral("frame"),
    QStringLiteral("frameWidth"), QStringLiteral("frameColor"), QStringLiteral("color"),
    QStringLiteral("fill"),       QStringLiteral("padding"),    QStringLiteral("lineWidth")};

class Parser
{
public:
    // m_xml is held by reference, so the byte array must outlive the Parser; parse keeps it only
    // for the single run call.
    Parser(const QByteArray &xml, const QString &file) : m_xml(xml), m_file(file) {}

    ReportTemplate run()
    {
        ReportTemplate t;
        t.file = m_file;
        // nextElement skips the prolog, comments and whitespace to reach the first start element.
        if (!nextElement())
            fail(QStringLiteral("soubor neobsahuje žádný prvek <report>"));
        if (name() != QLatin1String("report"))
            fail(QStringLiteral("kořenový prvek musí být <report>, ne <%1>").arg(name()));
        checkAttributes(QStringList{QStringLiteral("name"), QStringLiteral("version")} + LookAttributes);
        t.name = attr(QStringLiteral("name"));
        const QString version = attr(QStringLiteral("version"));
        // A missing version is accepted as version 1.
        if (!version.isEmpty() && version != QLatin1String("1"))
            fail(QStringLiteral("neznámá verze šablony \"%1\"").arg(version));
        // The root's look attributes, applied over ObjectLook's defaults, become the base of every
        // style and object.
        m_defaultLook = readLook(ObjectLook());

        // nextChild returns false at </report>, so the loop sees only direct children; each reader
        // below consumes its element through its end tag before returning.
        while (nextChild()) {
            const QString n = name();
            // A second <page> silently replaces the first, whereas the bands go through once,
            // which rejects a repeat.
            if (n == QLatin1String("page"))
                t.page = readPage();
            else if (n == QLatin1String("style"))
                readStyle();
            else if (n == QLatin1String("reportTitle"))
                once(t.reportTitle, Band::Type::ReportTitle);
            else if (n == QLatin1String("pageHeader"))
                once(t.pageHeader, Band::Type::PageHeader);
            else if (n == QLatin1String("pageFooter"))
                once(t.pageFooter, Band::Type::PageFooter);
            else if (n == QLatin1String("summary"))
                once(t.summary, Band::Type::Summary);
            else if (n == QLatin1String("data"))
                t.data << readData();
            else
                unknownElement();
        }
        if (m_reader.hasError())
            xmlFail();
        return t;
    }

private:
    [[noreturn]] void fail(const QString &message, int line = -1) const
    {
        // Without an explicit line the reader's current line is used; readData and readDetail pass
        // their element's start line when an error is found only at its end tag.
        throw TemplateError(m_file, line < 0 ? int(m_reader.lineNumber()) : line, message);
    }
    [[noreturn]] void xmlFail() const
    {
        // Qt words its XML errors in English; the line number tells where.
        QString why;
        switch (m_reader.error()) {
        case QXmlStreamReader::PrematureEndOfDocumentError:
            why = QStringLiteral("soubor končí předčasně, některý prvek není uzavřen");
            break;
        case QXmlStreamReader::UnexpectedElementError:
            why = QStringLiteral("nečekaný prvek");
            break;
        case QXmlStreamReader::NotWellFormedError:
            why = QStringLiteral(
                "nesprávný zápis (neuzavřená nebo nepárová značka, chybné uvozovky nebo znak)");
            break;
        default:
            why = QStringLiteral("soubor nelze přečíst");
            break;
        }
        fail(QStringLiteral("chybný zápis XML: %1").arg(why));
    }
    [[noreturn]] void unknownElement() const { fail(QStringLiteral("neznámý prvek <%1>").arg(name())); }

    QString name() const { return m_reader.name().toString(); }
    int line() const { return int(m_reader.lineNumber()); }

    // The next start element anywhere; false at the end of the document.
    bool nextElement()
    {
        // Reads tokens until a start element appears; at the end it checks for an XML error first,
        // so a broken file is reported as broken rather than as empty.
        while (!m_reader.atEnd()) {
            m_reader.readNext();
            if (m_reader.isStartElement())
                return true;
        }
        if (m_reader.hasError())
            xmlFail();
        return false;
    }

    // The next child element of the current one; false at its end tag.
    bool nextChild()
    {
        // readNextStartElement skips text and comments between children and returns false both at
        // the current element's end tag and on an error; the error check tells the two apart.
        if (!m_reader.readNextStartElement()) {
            if (m_reader.hasError())
                xmlFail();
            return false;
        }
        return true;
    }

    void checkAttributes(const QStringList &allowed) const
    {
        // Names are matched with case, so font="…" passes but Font="…" fails as unknown.
        for (const QXmlStreamAttribute &a : m_reader.attributes())
            if (!allowed.contains(a.name().toString()))
                fail(QStringLiteral("prvek <%1> nezná atribut \"%2\"").arg(name(), a.name().toString()));
    }

    // A missing attribute yields an empty string, so callers treat absent and empty alike unless
    // they ask has first.
    QString attr(const QString &key) const { return m_reader.attributes().value(key).toString(); }
    bool has(const QString &key) const { return m_reader.attributes().hasAttribute(key); }

    double number(const QString &key, double fallback, bool required = false) const
    {
        if (!has(key)) {
            if (required)
                fail(QStringLiteral("prvek <%1> potřebuje atribut \"%2\"").arg(name(), key));
            return fallback;
        }
        bool ok = false;
        const double v = attr(key).trimmed().toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("atribut \"%1\" má být číslo v milimetrech, ne \"%2\"").arg(key, attr(key)));
        return v;
    }

    // Accepts true/1/yes and false/0/no in any case after trimming; anything else throws, so
    // bold="" is an error, not the fallback.
    bool boolean(const QString &key, bool fallback) const
    {
        if (!has(key))
            return fallback;
        const QString v = attr(key).trimmed().toLower();
        if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes"))
            return true;
        if (v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no"))
            return false;
        fail(QStringLiteral("atribut \"%1\" má být true nebo false, ne \"%2\"").arg(key, attr(key)));
    }

    // An empty value or "none" gives an invalid QColor, which ObjectLook reads as no colour;
    // anything else must satisfy QColor::fromString, such as "red" or "#336699".
    QColor color(const QString &key, const QColor &fallback) const
    {
        if (!has(key))
            return fallback;
        const QString v = attr(key).trimmed();
        if (v.isEmpty() || v == QLatin1String("none"))
            return QColor();
        const QColor c = QColor::fromString(v);
        if (!c.isValid())
            fail(QStringLiteral("atribut \"%1\": \"%2\" není barva").arg(key, v));
        return c;
    }

    PageSetup readPage()
    {
        checkAttributes({QStringLiteral("size"), QStringLiteral("orientation"), QStringLiteral("left"),
                         QStringLiteral("top"), QStringLiteral("right"), QStringLiteral("bottom")});
        PageSetup p;
        // Only A4 and A3 are accepted, in any case; a missing size gives A4.
        const QString size = attr(QStringLiteral("size")).trimmed().toUpper();
        if (size == QLatin1String("A3"))
            p.size = QPageSize::A3;
        else if (size.isEmpty() || size == QLatin1String("A4"))
            p.size = QPageSize::A4;
        else
            fail(QStringLiteral("neznámý formát papíru \"%1\" (A4 nebo A3)")
                     .arg(attr(QStringLiteral("size"))));
        const QString o = attr(QStringLiteral("orientation")).trimmed().toLower();
        if (o == QLatin1String("landscape"))
            p.orientation = QPageLayout::Landscape;
        else if (o.isEmpty() || o == QLatin1String("portrait"))
            p.orientation = QPageLayout::Portrait;
        else
            fail(QStringLiteral("orientace má být portrait nebo landscape, ne \"%1\"").arg(o));
        // Margins that are not given keep PageSetup's defaults: 15 mm left and 10 mm on the other
        // sides.
        p.left = number(QStringLiteral("left"), p.left);
        p.top = number(QStringLiteral("top"), p.top);
        p.right = number(QStringLiteral("right"), p.right);
        p.bottom = number(QStringLiteral("bottom"), p.bottom);
        // Margins are checked against the oriented paper: on A4 portrait (210 mm wide), left 100
        // plus right 110 reaches 210 and fails, because some printable width must remain.
        const QSizeF s = p.sizeMm();
        if (p.left < 0 || p.top < 0 || p.right < 0 || p.bottom < 0 || p.left + p.right >= s.width() ||
            p.top + p.bottom >= s.height())
            fail(QStringLiteral("okraje stránky se na papír nevejdou"));
        // Anything inside <page> is skipped unread.
        m_reader.skipCurrentElement();
        return p;
    }

    void readStyle()
    {
        checkAttributes(QStringList{QStringLiteral("name"), QStringLiteral("base")} + LookAttributes);
        const QString styleName = attr(QStringLiteral("name")).trimmed();
        if (styleName.isEmpty())
            fail(QStringLiteral("styl potřebuje jméno (atribut \"name\")"));
        // A style starts from the root look unless base names an earlier style; a base declared
        // later fails as unknown.
        ObjectLook base = m_defaultLook;
        if (has(QStringLiteral("base")))
            base = style(attr(QStringLiteral("base")));
        // A later style with the same name replaces the earlier one, but styles already built on
        // it keep their copy of the old look.
        m_styles.insert(styleName, readLook(base));
        m_reader.skipCurrentElement();
    }

    ObjectLook style(const QString &styleName) const
    {
        // Names are trimmed here and in readStyle but still compared with case.
        const auto it = m_styles.constFind(styleName.trimmed());
        if (it == m_styles.constEnd())
            fail(QStringLiteral("neznámý styl \"%1\"").arg(styleName));
        return *it;
    }

    ObjectLook readLook(ObjectLook look) const
    {
        if (has(QStringLiteral("font")))
            look.fontFamily = attr(QStringLiteral("font"));
        // The fallback is the base's size, so a style's size carries over to objects that don't
        // set one; any size of 0 or below, or above 200 points, fails.
        look.fontSize = number(QStringLiteral("size"), look.fontSize);
        if (look.fontSize <= 0 || look.fontSize > 200)
            fail(QStringLiteral("velikost písma musí být mezi 0 a 200 body"));
        look.bold = boolean(QStringLiteral("bold"), look.bold);
        look.italic = boolean(QStringLiteral("italic"), look.italic);
        look.underline = boolean(QStringLiteral("underline"), look.underline);
        look.wrap = boolean(QStringLiteral("wrap"), look.wrap);
        if (has(QStringLiteral("align"))) {
            const QString a = attr(QStringLiteral("align")).trimmed().toLower();
            Qt::Alignment h;
            if (a == QLatin1String("left"))
                h = Qt::AlignLeft;
            else if (a == QLatin1String("center"))
                h = Qt::AlignHCenter;
            else if (a == QLatin1String("right"))
                h = Qt::AlignRight;
            else if (a == QLatin1String("justify"))
                h = Qt::AlignJustify;
            else
                fail(QStringLiteral("zarovnání má být left, center, right nebo justify, ne \"%1\"").arg(a));
            // Only the horizontal bits change and the vertical ones stay: align="right" over
            // left|top gives right|top.
            look.align = (look.align & Qt::AlignVertical_Mask) | h;
        }
        if (has(QStringLiteral("valign"))) {
            const QString a = attr(QStringLiteral("valign")).trimmed().toLower();
            Qt::Alignment v;
            if (a == QLatin1String("top"))
                v = Qt::AlignTop;
            else if (a == QLatin1String("center"))
                v = Qt::AlignVCenter;
            else if (a == QLatin1String("bottom"))
                v = Qt::AlignBottom;
            else
                fail(QStringLiteral("svislé zarovnání má být top, center nebo bottom, ne \"%1\"").arg(a));
            look.align = (look.align & Qt::AlignHorizontal_Mask) | v;
        }
        // Words apply left to right and "none" clears what came before: "all none top" gives Top
        // only, and "top left" gives Top|Left (3).
        if (has(QStringLiteral("frame"))) {
            int sides = 0;
            const QStringList words =
                attr(QStringLiteral("frame")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString &w : words) {
                const QString s = w.toLower();
                if (s == QLatin1String("all"))
                    sides |= ObjectLook::AllSides;
                else if (s == QLatin1String("none"))
                    sides = 0;
                else if (s == QLatin1String("left"))
                    sides |= ObjectLook::Left;
                else if (s == QLatin1String("top"))
                    sides |= ObjectLook::Top;
                else if (s == QLatin1String("right"))
                    sides |= ObjectLook::Right;
                else if (s == QLatin1String("bottom"))
                    sides |= ObjectLook::Bottom;
                else
                    fail(
                        QStringLiteral("rámeček: neznámá strana \"%1\" (all, none, left, top, right, bottom)")
                            .arg(w));
            }
            // The frame attribute replaces the base's sides rather than adding to them.
            look.frame = sides;
        }
        look.frameWidth = number(QStringLiteral("frameWidth"), look.frameWidth);
        look.lineWidth = number(QStringLiteral("lineWidth"), look.lineWidth);
        look.frameColor = color(QStringLiteral("frameColor"), look.frameColor);
        look.color = color(QStringLiteral("color"), look.color);
        look.fill = color(QStringLiteral("fill"), look.fill);
        // One number sets the horizontal padding and keeps the base's vertical one; two numbers
        // set horizontal, then vertical: "1 0.5" gives padH 1 and padV 0.5. Three or more parts,
        // or a non-number, fail.
        if (has(QStringLiteral("padding"))) {
            const QStringList parts =
                attr(QStringLiteral("padding")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // ok1 starts false for an empty or over-long list, which also keeps parts[0] from
            // being read when there is none.
            bool ok1 = !parts.isEmpty() && parts.size() <= 2, ok2 = true;
            const double h = ok1 ? parts[0].toDouble(&ok1) : 0;
            const double v = parts.size() == 2 ? parts[1].toDouble(&ok2) : look.padV;
            if (!ok1 || !ok2)
                fail(QStringLiteral("odsazení má být jedno nebo dvě čísla v milimetrech"));
            look.padH = h;
            look.padV = v;
        }
        return look;
    }

    // Allows at most one of each optional band per parent element.
    void once(std::optional<Band> &slot, Band::Type type)
    {
        if (slot)
            fail(QStringLiteral("prvek <%1> smí být v šabloně jen jednou").arg(name()));
        slot = readBand(type);
    }

    Band readBand(Band::Type type)
    {
        // repeat is allowed only on a list's Header, and firstPage only on the page header; other
        // bands keep the defaults false and true.
        QStringList allowed = {QStringLiteral("height"), QStringLiteral("visible")};
        if (type == Band::Type::Header)
            allowed << QStringLiteral("repeat");
        if (type == Band::Type::PageHeader)
            allowed << QStringLiteral("firstPage");
        checkAttributes(allowed);
        Band b;
        b.type = type;
        b.line = line();
        // height is required; 0 is accepted.
        b.height = number(QStringLiteral("height"), 0, true);
        if (b.height < 0)
            fail(QStringLiteral("výška pásu nesmí být záporná"));
        b.repeat = boolean(QStringLiteral("repeat"), false);
        b.firstPage = boolean(QStringLiteral("firstPage"), true);
        // visible is stored as written, unparsed.
        b.visible = attr(QStringLiteral("visible"));
        // Every child of a band must be an object; readObject rejects any other element name.
        while (nextChild())
            b.objects << readObject();
        return b;
    }

    ReportObject readObject()
    {
        ReportObject o;
        const QString n = name();
        QStringList allowed = {QStringLiteral("x"),       QStringLiteral("y"),     QStringLiteral("w"),
                               QStringLiteral("h"),       QStringLiteral("style"), QStringLiteral("visible"),
                               QStringLiteral("stretch"), QStringLiteral("format")};
        allowed += LookAttributes;
        // <text> and <field> both become Text objects; a field differs only in that its expression
        // is wrapped in brackets below.
        if (n == QLatin1String("text")) {
            o.type = ReportObject::Type::Text;
        } else if (n == QLatin1String("field")) {
            o.type = ReportObject::Type::Text;
            allowed << QStringLiteral("expr");
        } else if (n == QLatin1String("checkbox")) {
            o.type = ReportObject::Type::CheckBox;
            allowed << QStringLiteral("expr");
        } else if (n == QLatin1String("line")) {
            o.type = ReportObject::Type::Line;
        } else if (n == QLatin1String("rect")) {
            o.type = ReportObject::Type::Rect;
        } else {
            // unknownElement throws, so o.type is always set past this point.
            unknownElement();
        }
        checkAttributes(allowed);
        o.line = line();
        o.x = number(QStringLiteral("x"), 0, true);
        o.y = number(QStringLiteral("y"), 0, true);
        const bool isLine = o.type == ReportObject::Type::Line;
        // Lines need only x and y; w and h default to 0, and for a line their sign is not checked.
        o.w = number(QStringLiteral("w"), 0, !isLine);
        o.h = number(QStringLiteral("h"), 0, !isLine);
        if (!isLine && (o.w < 0 || o.h < 0))
            fail(QStringLiteral("šířka a výška objektu nesmí být záporné"));
        ObjectLook base = m_defaultLook;
        if (has(QStringLiteral("style")))
            base = style(attr(QStringLiteral("style")));
        // The object's own look attributes apply on top of its style, or on top of the root look.
        o.look = readLook(base);
        o.format = attr(QStringLiteral("format"));
        o.visible = attr(QStringLiteral("visible"));
        const QString stretch = attr(QStringLiteral("stretch")).trimmed().toLower();
        if (stretch == QLatin1String("grow"))
            o.stretch = ReportObject::Stretch::Grow;
        else if (stretch == QLatin1String("band"))
            o.stretch = ReportObject::Stretch::Band;
        else if (!stretch.isEmpty() && stretch != QLatin1String("none"))
            fail(QStringLiteral("roztažení má být none, grow nebo band, ne \"%1\"").arg(stretch));
        // Set after readLook, so a growing object wraps even when its style says wrap="false".
        if (o.stretch == ReportObject::Stretch::Grow)
            o.look.wrap = true;

        // elementText consumes the end tag, so <text> skips the no-text check below.
        if (n == QLatin1String("text")) {
            o.text = elementText();
            return o;
        }
        if (n == QLatin1String("field") || n == QLatin1String("checkbox")) {
            QString expr = attr(QStringLiteral("expr")).trimmed();
            if (expr.isEmpty())
                fail(QStringLiteral("prvek <%1> potřebuje výraz (atribut \"expr\")").arg(n));
            // Outer brackets are stripped once, so expr="[Cena]" and expr="Cena" give the same
            // result: a field stores "[Cena]" as a text with a single expression, and a checkbox
            // stores "Cena".
            if (expr.startsWith(QLatin1Char('[')) && expr.endsWith(QLatin1Char(']')))
                expr = expr.mid(1, expr.size() - 2);
            o.text = n == QLatin1String("field") ? QStringLiteral("[") + expr + QStringLiteral("]") : expr;
        }
        // Other objects may hold only whitespace; with ErrorOnUnexpectedElement a nested element
        // becomes a reader error, which the next check reports.
        if (!m_reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed().isEmpty())
            fail(QStringLiteral("prvek <%1> nemá mít text").arg(n));
        if (m_reader.hasError())
            xmlFail();
        return o;
    }

    // The text of a <text> element: each line trimmed, so that the template can be indented freely.
    QString elementText()
    {
        // A child element inside <text> is an error rather than being flattened into the text.
        const QString raw = m_reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_reader.hasError())
            xmlFail();
        // Example: "\n    Celkem\n      [Suma]\n  " becomes "Celkem\n[Suma]"; blank lines between
        // text lines are kept.
        QStringList lines = raw.split(QLatin1Char('\n'));
        for (QString &l : lines)
            l = l.trimmed();
        while (!lines.isEmpty() && lines.first().isEmpty())
            lines.removeFirst();
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines.join(QLatin1Char('\n'));
    }

    DataDef readData()
    {
        checkAttributes({QStringLiteral("dataset"), QStringLiteral("filter"), QStringLiteral("optional")});
        DataDef d;
        d.line = line();
        // dataset is trimmed, while filter is kept exactly as written.
        d.dataset = attr(QStringLiteral("dataset")).trimmed();
        if (d.dataset.isEmpty())
            fail(QStringLiteral("prvek <data> potřebuje datovou sadu (atribut \"dataset\")"));
        d.filter = attr(QStringLiteral("filter"));
        d.optional = boolean(QStringLiteral("optional"), false);
        // haveData enforces exactly one <masterData> with every <group> before it; header, footer,
        // empty and detail may come in any place.
        bool haveData = false;
        while (nextChild()) {
            const QString n = name();
            if (n == QLatin1String("header"))
                once(d.header, Band::Type::Header);
            else if (n == QLatin1String("footer"))
                once(d.footer, Band::Type::Footer);
            else if (n == QLatin1String("empty"))
                once(d.empty, Band::Type::Empty);
            else if (n == QLatin1String("group")) {
                if (haveData)
                    fail(QStringLiteral("skupiny patří před pás <masterData>"));
                d.groups << readGroup();
            } else if (n == QLatin1String("masterData")) {
                if (haveData)
                    fail(QStringLiteral("prvek <data> smí mít jen jeden pás <masterData>"));
                d.data = readBand(Band::Type::MasterData);
                haveData = true;
            } else if (n == QLatin1String("detail")) {
                d.details << readDetail();
            } else {
                unknownElement();
            }
        }
        // The error points at the <data> start line, since the reader already stands at its end
        // tag.
        if (!haveData)
            fail(QStringLiteral("prvek <data> potřebuje pás <masterData>"), d.line);
        return d;
    }

    GroupDef readGroup()
    {
        checkAttributes(
            {QStringLiteral("condition"), QStringLiteral("newPage"), QStringLiteral("repeatHeader")});
        GroupDef g;
        g.line = line();
        g.condition = attr(QStringLiteral("condition"));
        // The condition must not be blank but is stored untrimmed.
        if (g.condition.trimmed().isEmpty())
            fail(QStringLiteral("skupina potřebuje podmínku (atribut \"condition\")"));
        g.newPage = boolean(QStringLiteral("newPage"), false);
        g.repeatHeader = boolean(QStringLiteral("repeatHeader"), false);
        while (nextChild()) {
            const QString n = name();
            if (n == QLatin1String("groupHeader"))
                once(g.header, Band::Type::GroupHeader);
            else if (n == QLatin1String("groupFooter"))
                once(g.footer, Band::Type::GroupFooter);
            else
                unknownElement();
        }
        return g;
    }

    DetailDef readDetail()
    {
        checkAttributes({QStringLiteral("dataset"), QStringLiteral("key"), QStringLiteral("masterKey"),
                         QStringLiteral("filter")});
        DetailDef d;
        d.line = line();
        d.dataset = attr(QStringLiteral("dataset")).trimmed();
        if (d.dataset.isEmpty())
            fail(QStringLiteral("prvek <detail> potřebuje datovou sadu (atribut \"dataset\")"));
        d.key = attr(QStringLiteral("key"));
        d.masterKey = attr(QStringLiteral("masterKey"));
        // key and masterKey are both blank or both given; one without the other fails.
        if (d.key.trimmed().isEmpty() != d.masterKey.trimmed().isEmpty())
            fail(QStringLiteral("atributy \"key\" a \"masterKey\" se zadávají spolu"));
        d.filter = attr(QStringLiteral("filter"));
        bool haveData = false;
        while (nextChild()) {
            const QString n = name();
            if (n == QLatin1String("header"))
                once(d.header, Band::Type::Header);
            else if (n == QLatin1String("footer"))
                once(d.footer, Band::Type::Footer);
            else if (n == QLatin1String("empty"))
                once(d.empty, Band::Type::Empty);
            else if (n == QLatin1String("detailData")) {
                if (haveData)
                    fail(QStringLiteral("prvek <detail> smí mít jen jeden pás <detailData>"));
                d.data = readBand(Band::Type::DetailData);
                haveData = true;
            } else {
                unknownElement();
            }
        }
        // As in readData, the error points at the element's start line.
        if (!haveData)
            fail(QStringLiteral("prvek <detail> potřebuje pás <detailData>"), d.line);
        return d;
    }

    // m_xml is declared before m_reader, so the reference is bound before m_reader is constructed
    // from it.
    const QByteArray &m_xml;
    QString m_file;
    QXmlStreamReader m_reader{m_xml};
    ObjectLook m_defaultLook;
    QHash<QString, ObjectLook> m_styles;
};

} // namespace

ReportTemplate ReportTemplate::load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw TemplateError(path, 0, QStringLiteral("soubor nelze otevřít pro čtení"));
    return parse(f.readAll(), path);
}

// Each call builds a fresh Parser, so styles never carry over from one template to another.
ReportTemplate ReportTemplate::parse(const QByteArray &xml, const QString &file)
{
    return Parser(xml, file).run();
}

} // namespace lerk
