/*
 * Lays a report template out onto pages. The constructor binds everything once: each dataset name
 * becomes a slot, which is opened when inactive. Each section and each detail gets an iteration
 * over its slot's rows, and each band set gets a scope whose aggregates it resets. Every
 * expression is parsed and resolved to field indexes, variables, lookups or accumulators; anything
 * unknown throws TemplateError. run then works through the report title, each section row by row
 * with its groups and details, and the summary, starting a new page when a band and what must stay
 * with it would pass the body's bottom. Rows are addressed through Slot::row, which the engine
 * moves and restores around evaluations. restart clears all run state so that run can begin again.
 */
#include "ReportEngine.h"

#include "ValueFormat.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace lerk {

namespace {

// Tolerance for comparing positions, used both in the page-fit checks and when deciding which
// objects lie above others.
constexpr double Epsilon = 0.01; // mm
// Marks a name bound to a caller's variable; such nodes never count as a dataset read in slotsOf,
// whose test is slot >= 0.
constexpr int VariableSlot = -2; // a bare name the caller handed over: ExprNode::index is its number

// Dates compare as dates only when both are dates. When either side is a string both compare as
// text, so the string "10" is less than the number 9, because "10" < "9". Everything else compares
// as double.
bool lessThan(const QVariant &a, const QVariant &b)
{
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate)
        return a.toDate() < b.toDate();
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString() < b.toString();
    return a.toDouble() < b.toDouble();
}

// One pair of enclosing brackets is removed only when the text holds a single '[': "[Sada.POLE]"
// becomes "Sada.POLE", while "[A] + [B]" is left as it is.
QString stripBrackets(QString text)
{
    text = text.trimmed();
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')) &&
        text.count(QLatin1Char('[')) == 1)
        text = text.mid(1, text.size() - 2);
    return text;
}

// Only these names may be called; any other call fails in bindNode.
const QStringList KnownFunctions = {
    QStringLiteral("COUNT"),     QStringLiteral("SUM"),    QStringLiteral("AVG"),  QStringLiteral("MIN"),
    QStringLiteral("MAX"),       QStringLiteral("IF"),     QStringLiteral("YEAR"), QStringLiteral("MONTH"),
    QStringLiteral("DAY"),       QStringLiteral("DATE"),   QStringLiteral("TRIM"), QStringLiteral("IN"),
    QStringLiteral("WEEKSTART"), QStringLiteral("WEEKEND")};
// Bare names that need no dataset. PAGES is listed so that the name is recognised, but bindNode
// rejects it inside an expression.
const QStringList Builtins = {QStringLiteral("PAGE"), QStringLiteral("PAGES"), QStringLiteral("DATE"),
                              QStringLiteral("TIME"), QStringLiteral("LINE")};

} // namespace

// Sizes the font in hundredths of a millimetre: 10 pt gives 10 × 25.4 / 72 = 3.528 mm, so 353
// pixels. The size is never below 1, and hinting is off.
QFont reportFont(const ObjectLook &look)
{
    QFont f(look.fontFamily);
    // Hundredths of a millimetre per pixel: the same font measures and paints alike at every scale.
    f.setPixelSize(std::max(1, int(std::lround(look.fontSize * 25.4 / 72.0 * 100.0))));
    f.setBold(look.bold);
    f.setItalic(look.italic);
    f.setUnderline(look.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// m_setup starts as the template's page and can be replaced by setPageSetup. m_pageCountText is
// what every [PAGES] part prints.
ReportEngine::ReportEngine(const ReportTemplate &tmpl, const ReportSources &sources, ReportPages &pages)
    : m_tmpl(tmpl), m_sources(sources), m_pages(pages), m_setup(tmpl.page),
      m_pageCountText(QString(ReportPages::PageCountMark))
{
    // The page scope is reset at each beginPage. The report scope is reset only by restart, so its
    // aggregates run over the whole report.
    m_pageScope = newScope();
    m_reportScope = newScope();

    // Iterations first, so that aggregates anywhere can find the band that runs over their rows.
    for (const DataDef &d : m_tmpl.data) {
        Section s;
        s.def = &d;
        const int slot = slotFor(d.dataset, d.line);
        s.iteration = int(m_iterations.size());
        m_iterations.push_back(Iteration{slot, {}, 0});
        // The first iteration over a dataset owns it: aggregates that read that dataset elsewhere
        // are fed by this iteration, and later sections over the same dataset do not take it over.
        if (m_slots[size_t(slot)].iteratedBy < 0)
            m_slots[size_t(slot)].iteratedBy = s.iteration;
        s.scope = newScope();
        for (const DetailDef &dd : d.details) {
            DetailState ds;
            ds.def = &dd;
            const int dslot = slotFor(dd.dataset, dd.line);
            ds.iteration = int(m_iterations.size());
            m_iterations.push_back(Iteration{dslot, {}, 0});
            if (m_slots[size_t(dslot)].iteratedBy < 0)
                m_slots[size_t(dslot)].iteratedBy = ds.iteration;
            ds.scope = newScope();
            s.details.push_back(std::move(ds));
        }
        for (const GroupDef &g : d.groups) {
            GroupState gs;
            gs.def = &g;
            gs.scope = newScope();
            s.groups.push_back(std::move(gs));
        }
        m_sections.push_back(std::move(s));
    }

    // The report and page bands bind against the first section's iteration, so a bare LINE or
    // COUNT() in them refers to that section, or to nothing (-1) when there are no sections.
    const int firstIteration = m_sections.empty() ? -1 : m_sections.front().iteration;
    m_reportTitle = bindBand(m_tmpl.reportTitle, Scope{m_reportScope, firstIteration});
    m_summary = bindBand(m_tmpl.summary, Scope{m_reportScope, firstIteration});
    m_pageHeader = bindBand(m_tmpl.pageHeader, Scope{m_pageScope, firstIteration});
    m_pageFooter = bindBand(m_tmpl.pageFooter, Scope{m_pageScope, firstIteration});

    for (Section &s : m_sections) {
        const DataDef &d = *s.def;
        const Scope own{s.scope, s.iteration};
        // A blank filter leaves s.filter empty, and nextRow then accepts every row.
        if (!d.filter.trimmed().isEmpty())
            s.filter = bindExpression(d.filter, d.line, own);
        s.header = bindBand(d.header, own);
        s.footer = bindBand(d.footer, own);
        s.empty = bindBand(d.empty, own);
        s.data = bindBand(d.data, own);
        for (GroupState &g : s.groups) {
            // Group bands share the section's iteration but have their own scope, which openGroups
            // resets each time the group opens.
            const Scope gs{g.scope, s.iteration};
            g.condition = bindExpression(g.def->condition, g.def->line, gs);
            g.header = bindBand(g.def->header, gs);
            g.footer = bindBand(g.def->footer, gs);
        }
        for (DetailState &ds : s.details) {
            const DetailDef &dd = *ds.def;
            const Scope dscope{ds.scope, ds.iteration};
            const int dslot = m_iterations[size_t(ds.iteration)].slot;
            // The index of a detail is built once, so its key and filter may read only the detail's rows.
            auto onlyDetail = [&](const ExprPtr &e, const char *what) {
                // Current-record slots are allowed because their value does not depend on the row
                // being indexed.
                for (int slot : slotsOf(e))
                    if (slot != dslot && !m_slots[size_t(slot)].currentOnly)
                        fail(dd.line, QStringLiteral("%1 podrobností smí číst jen datovou sadu %2; vazbu na "
                                                     "hlavní řádek zapište atributy key a masterKey")
                                          .arg(QString::fromUtf8(what), dd.dataset));
            };
            if (!dd.filter.trimmed().isEmpty()) {
                ds.filter = bindExpression(dd.filter, dd.line, dscope);
                onlyDetail(ds.filter, "filtr");
            }
            if (!dd.key.trimmed().isEmpty()) {
                ds.key = bindExpression(dd.key, dd.line, dscope);
                onlyDetail(ds.key, "klíč");
                // The master key is bound in the section's own scope, because it is evaluated at
                // each master row to pick that row's bucket in detailRows. Without a key, every
                // filtered detail row appears under every master row.
                ds.masterKey = bindExpression(dd.masterKey, dd.line, own);
            }
            ds.header = bindBand(dd.header, dscope);
            ds.footer = bindBand(dd.footer, dscope);
            ds.empty = bindBand(dd.empty, dscope);
            ds.data = bindBand(dd.data, dscope);
        }
    }
    // The constructor ends in the same state restart leaves, ready for run.
    restart();
}

ReportEngine::~ReportEngine() = default;

// ---------------------------------------------------------------------------------------------------
// binding

void ReportEngine::fail(int line, const QString &message) const
{
    // fail always throws, so nothing after it on the same path runs; for example, src is not null
    // past the check in slotFor.
    throw TemplateError(m_tmpl.file, line, message);
}

int ReportEngine::newScope()
{
    // A scope is a list of accumulator indexes, and its id is its position here.
    m_scopeAccumulators.emplace_back();
    return int(m_scopeAccumulators.size()) - 1;
}

// Names match case-insensitively, so "zavadyq" and "ZavadyQ" share one slot. An unknown name, or a
// source without a dataset, fails with the list of known source names.
int ReportEngine::slotFor(const QString &name, int line)
{
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    const ReportSources::Source *src = m_sources.find(name);
    if (!src || !src->dataSet) {
        QStringList known;
        for (const ReportSources::Source &s : m_sources.sources())
            known << s.name;
        fail(line, QStringLiteral("neznámá datová sada \"%1\" (sestava zná: %2)")
                       .arg(name, known.join(QStringLiteral(", "))));
    }
    if (!src->dataSet->isActive())
        src->dataSet->open();
    // The new slot is iterated by nothing (-1) and has no row yet (-1).
    m_slots.push_back(Slot{src->name, src->dataSet, src->currentRecordOnly, -1, -1});
    return int(m_slots.size()) - 1;
}

// -1 when no section or detail walks the slot.
int ReportEngine::iterationFor(int slot) const
{
    return m_slots[size_t(slot)].iteratedBy;
}

QSet<int> ReportEngine::slotsOf(const ExprPtr &e) const
{
    QSet<int> out;
    if (e)
        e->walk([&](ExprNode &n) {
            // Only field references count, so variables and builtins such as LINE never make an
            // expression read a dataset.
            if (n.kind == ExprNode::Kind::Name && !n.field.isEmpty() && n.slot >= 0)
                out.insert(n.slot);
        });
    return out;
}

// bindNode fills the parsed tree in place; a parse error is reported with the template line.
ExprPtr ReportEngine::bindExpression(const QString &text, int line, const Scope &scope)
{
    ExprPtr e;
    const QString source = stripBrackets(text);
    try {
        e = parseExpression(source);
    } catch (const ExprError &err) {
        fail(line, QStringLiteral("výraz \"%1\": %2").arg(source, err.message()));
    }
    bindNode(e, line, scope);
    return e;
}

void ReportEngine::bindNode(const ExprPtr &n, int line, const Scope &scope)
{
    switch (n->kind) {
    case ExprNode::Kind::Name: {
        // A Sada.POLE reference is resolved once to a slot and a field index, so evaluating it
        // needs no name lookup.
        if (!n->field.isEmpty()) {
            n->slot = slotFor(n->name, line);
            const Slot &s = m_slots[size_t(n->slot)];
            Field *f = s.dataSet->findField(n->field);
            if (!f)
                fail(line, QStringLiteral("datová sada %1 nemá pole \"%2\"").arg(s.name, n->field));
            n->index = f->index();
            return;
        }
        const QString upper = n->name.toUpper();
        // A builtin name wins over a variable of the same name. The variable's value is taken
        // here, at bind time.
        if (!Builtins.contains(upper) && m_sources.hasVariable(n->name)) {
            n->slot = VariableSlot;
            n->index = int(m_variables.size());
            m_variables.push_back(m_sources.variable(n->name));
            return;
        }
        if (!Builtins.contains(upper))
            fail(line, QStringLiteral("neznámé jméno \"%1\" (pole se píše jako Sada.POLE)").arg(n->name));
        // PAGES is known only once the last page is laid out; text parts handle it separately in
        // bindBand.
        if (upper == QLatin1String("PAGES"))
            fail(line, QStringLiteral(
                           "[PAGES] smí stát jen samostatně v textu, například Strana [PAGE] / [PAGES]"));
        n->name = upper;
        // LINE remembers the iteration of its scope; in report and page bands that is the first
        // section's.
        if (upper == QLatin1String("LINE"))
            n->slot = scope.iteration;
        return;
    }
    case ExprNode::Kind::Call: {
        if (!KnownFunctions.contains(n->name))
            fail(line, QStringLiteral("neznámá funkce %1").arg(n->name));
        // The second argument must be a field reference. Its values are collected into the lookup
        // the first time IN is evaluated, and the node's slot becomes the lookup's index.
        if (n->name == QLatin1String("IN")) {
            if (n->args.size() != 2 || n->args[1]->kind != ExprNode::Kind::Name ||
                n->args[1]->field.isEmpty())
                fail(line, QStringLiteral("IN má dva argumenty: hodnotu a pole datové sady, například "
                                          "IN(Protokol.Tyden, Tyden.Tyden)"));
            bindNode(n->args[0], line, scope);
            bindNode(n->args[1], line, scope);
            m_lookups.push_back(Lookup{n->args[1]->slot, n->args[1]->index, false, {}});
            n->slot = int(m_lookups.size()) - 1;
            return;
        }
        if (!isAggregate(n->name)) {
            for (const ExprPtr &a : n->args)
                bindNode(a, line, scope);
            return;
        }
        // band is the iteration whose rows feed the aggregate. directSlot is used when no
        // iteration walks the dataset; the value is then computed by one pass over its rows on
        // first use.
        Accumulator acc;
        acc.function = n->name;
        // Page-scoped accumulators are fed in the page phase of accumulate, which printBand runs
        // after any page break, so they cover only rows printed on the current page.
        acc.pageScope = scope.id == m_pageScope;
        if (n->name == QLatin1String("COUNT")) {
            // COUNT() counts the rows of its scope's iteration. COUNT(Sada) counts the rows of the
            // iteration over that dataset, or counts the rows directly when none walks it.
            if (n->args.empty()) {
                acc.band = scope.iteration;
            } else if (n->args.size() == 1 && n->args[0]->kind == ExprNode::Kind::Name &&
                       n->args[0]->field.isEmpty()) {
                const int slot = slotFor(n->args[0]->name, line);
                acc.band = iterationFor(slot);
                if (acc.band < 0)
                    acc.directSlot = slot;
            } else {
                fail(line,
                     QStringLiteral("COUNT má být bez argumentu, nebo s názvem datové sady: COUNT(ZavadyQ)"));
            }
        } else {
            if (n->args.size() != 1)
                fail(line, QStringLiteral("funkce %1 má jeden argument").arg(n->name));
            acc.arg = n->args[0];
            bindNode(acc.arg, line, scope);
            const QSet<int> used = slotsOf(acc.arg);
            // SUM(ZavadyQ.X) in a section over ZavadyQ is fed by that section. Otherwise a walked
            // slot of the argument sets the band (with several, the last in the set's order). A
            // single unwalked slot gives a direct pass, and a constant argument falls back to the
            // scope's iteration. Several unwalked slots fail.
            if (scope.iteration >= 0 && used.contains(m_iterations[size_t(scope.iteration)].slot)) {
                acc.band = scope.iteration;
            } else {
                for (int slot : used)
                    if (iterationFor(slot) >= 0)
                        acc.band = iterationFor(slot);
                if (acc.band < 0 && used.size() == 1)
                    acc.directSlot = *used.begin();
                else if (acc.band < 0 && used.isEmpty())
                    acc.band = scope.iteration;
                else if (acc.band < 0)
                    fail(line,
                         QStringLiteral("u funkce %1 nelze určit, přes které řádky počítat").arg(n->name));
            }
        }
        // The index is recorded in its feeding iteration and in its scope, and the call node's
        // slot becomes the accumulator's index.
        const int index = int(m_accumulators.size());
        m_accumulators.push_back(acc);
        if (acc.band >= 0)
            m_iterations[size_t(acc.band)].accumulators.push_back(index);
        m_scopeAccumulators[size_t(scope.id)].push_back(index);
        n->slot = index;
        return;
    }
    default:
        for (const ExprPtr &a : n->args)
            bindNode(a, line, scope);
    }
}

ItemStyle::Origin ReportEngine::originOf(Band::Type type) const
{
    switch (type) {
    case Band::Type::PageHeader:
    case Band::Type::PageFooter:
        return ItemStyle::Origin::Page;
    case Band::Type::ReportTitle:
        return ItemStyle::Origin::Title;
    case Band::Type::Header:
    case Band::Type::GroupHeader:
        return ItemStyle::Origin::Header;
    case Band::Type::MasterData:
    case Band::Type::DetailData:
        return ItemStyle::Origin::Data;
    default:
        return ItemStyle::Origin::Other;
    }
}

std::optional<ReportEngine::BoundBand> ReportEngine::bindBand(const std::optional<Band> &band,
                                                              const Scope &scope)
{
    // An absent band stays absent, and printBand and nominal heights then skip it.
    if (!band)
        return std::nullopt;
    return bindBand(*band, scope);
}

ReportEngine::BoundBand ReportEngine::bindBand(const Band &band, const Scope &scope)
{
    BoundBand b;
    b.def = &band;
    if (!band.visible.trimmed().isEmpty())
        b.visible = bindExpression(band.visible, band.line, scope);
    for (const ReportObject &o : band.objects) {
        BoundObject bo;
        bo.def = &o;
        if (!o.visible.trimmed().isEmpty())
            bo.visible = bindExpression(o.visible, o.line, scope);
        ItemStyle style;
        style.look = o.look;
        style.origin = originOf(band.type);
        style.font = reportFont(o.look);
        switch (o.type) {
        case ReportObject::Type::Text: {
            style.kind = ItemStyle::Kind::Text;
            QList<TextPart> parts;
            try {
                parts = parseText(o.text);
            } catch (const ExprError &err) {
                fail(o.line, err.message());
            }
            for (const TextPart &p : parts) {
                BoundPart bp;
                bp.literal = p.literal;
                // A format written in the text part overrides the object's own format.
                bp.format = p.format.isEmpty() ? o.format : p.format;
                // [PAGES] parts are marked, not bound; hasPageCount tells the pages that this
                // style prints the count.
                if (p.expr && p.expr->isName("PAGES")) {
                    bp.pageCount = true;
                    style.hasPageCount = true;
                } else if (p.expr) {
                    bp.expr = p.expr;
                    bindNode(bp.expr, o.line, scope);
                    // A part that is only a field with no format takes the field's display format.
                    if (bp.format.isEmpty() && bp.expr->kind == ExprNode::Kind::Name &&
                        !bp.expr->field.isEmpty())
                        bp.format =
                            m_slots[size_t(bp.expr->slot)].dataSet->field(bp.expr->index).displayFormat();
                }
                bo.parts.push_back(bp);
            }
            break;
        }
        case ReportObject::Type::CheckBox:
            style.kind = ItemStyle::Kind::CheckBox;
            bo.check = bindExpression(o.text, o.line, scope);
            break;
        case ReportObject::Type::Line:
            style.kind = ItemStyle::Kind::Line;
            break;
        case ReportObject::Type::Rect:
            style.kind = ItemStyle::Kind::Rect;
            break;
        }
        // An object that reads PAGE or a page-scoped aggregate is evaluated again after a page
        // break in printBand, so it shows the page it lands on.
        auto pageDependent = [&](const ExprPtr &e) {
            bool dep = false;
            if (e)
                e->walk([&](ExprNode &n) {
                    if (n.isName("PAGE") || (n.kind == ExprNode::Kind::Call && isAggregate(n.name) &&
                                             n.slot >= 0 && m_accumulators[size_t(n.slot)].pageScope))
                        dep = true;
                });
            return dep;
        };
        for (const BoundPart &p : bo.parts)
            bo.pageDependent = bo.pageDependent || pageDependent(p.expr);
        bo.pageDependent = bo.pageDependent || pageDependent(bo.check) || pageDependent(bo.visible);
        b.pageDependent = b.pageDependent || bo.pageDependent;
        // Each object gets its own style entry. m_metrics, indexed by style id, is grown to reach
        // this id, and the entry is then set.
        bo.style = m_pages.addStyle(style);
        m_metrics.resize(size_t(bo.style) + 1, QFontMetricsF(style.font));
        m_metrics[size_t(bo.style)] = QFontMetricsF(style.font);
        b.objects.push_back(std::move(bo));
    }
    // i lies above j when i ends at or above j's top (within Epsilon) and their widths overlap by
    // more than Epsilon. With i at x 19.995–30 and j at x 10–20, the test is 19.995 < 20 − 0.01,
    // which is false, so i is not above j.
    for (size_t j = 0; j < b.objects.size(); ++j) {
        const ReportObject &o = *b.objects[j].def;
        for (size_t i = 0; i < b.objects.size(); ++i) {
            const ReportObject &other = *b.objects[i].def;
            const bool ends = other.y + other.h <= o.y + Epsilon;
            const bool shares = other.x < o.x + o.w - Epsilon && o.x < other.x + other.w - Epsilon;
            if (i != j && ends && shares)
                b.objects[j].above.push_back(int(i));
        }
        // Only objects with something above them can move, so only they enter byTop.
        if (!b.objects[j].above.empty())
            b.byTop.push_back(int(j));
    }
    // An object above ends no lower than this one's top, so with positive heights it sorts earlier
    // and its shift is known before it is read.
    std::stable_sort(b.byTop.begin(), b.byTop.end(),
                     [&](int l, int r) { return b.objects[size_t(l)].def->y < b.objects[size_t(r)].def->y; });
    return b;
}

// Built on first use for each style and kept for the rest of the engine's life.
const QRawFont &ReportEngine::rawFont(int style)
{
    if (size_t(style) >= m_rawFonts.size())
        m_rawFonts.resize(size_t(style) + 1);
    std::optional<QRawFont> &raw = m_rawFonts[size_t(style)];
    if (!raw)
        raw = QRawFont::fromFont(m_pages.style(style).font);
    return *raw;
}

double ReportEngine::oneLineHeight(int style)
{
    if (size_t(style) >= m_lineHeights.size())
        m_lineHeights.resize(size_t(style) + 1, -1);
    double &h = m_lineHeights[size_t(style)];
    // -1 marks a style not yet measured. "Xg" in a very wide box gives the height of one line with
    // ascender and descender.
    if (h < 0)
        h = m_metrics[size_t(style)]
                .boundingRect(QRectF(0, 0, 1e6, 1e7), int(m_pages.style(style).look.align) | Qt::TextWordWrap,
                              QStringLiteral("Xg"))
                .height();
    return h;
}

// ---------------------------------------------------------------------------------------------------
// values

QVariant ReportEngine::slotValue(int slot, int field)
{
    // In an iterated slot with a row set, the row is read by index, and an index past the end
    // gives null. Otherwise the dataset's current record is read; an empty dataset gives null
    // unless it is inserting a record.
    Slot &s = m_slots[size_t(slot)];
    DataSet *ds = s.dataSet;
    if (!ds || !ds->isActive())
        return {};
    if (!s.currentOnly && s.row >= 0)
        return s.row < ds->recordCount() ? ds->rowAt(s.row).value(field) : QVariant();
    if (ds->recordCount() == 0 && ds->state() != DataSetState::Insert)
        return {};
    return ds->field(field).value();
}

QVariant ReportEngine::nameValue(const ExprNode &n)
{
    if (!n.field.isEmpty())
        return slotValue(n.slot, n.index);
    if (n.name == QLatin1String("PAGE"))
        return qlonglong(m_page);
    if (n.name == QLatin1String("DATE"))
        return m_sources.now().date();
    if (n.name == QLatin1String("TIME"))
        return m_sources.now().time();
    // LINE is the running row number of its iteration; processRow and runDetails increase it
    // before printing, so the first row shows 1.
    if (n.name == QLatin1String("LINE"))
        return n.slot >= 0 ? QVariant(qlonglong(m_iterations[size_t(n.slot)].line)) : QVariant();
    if (n.slot == VariableSlot)
        return m_variables[size_t(n.index)];
    return {};
}

QVariant ReportEngine::aggregateValue(const ExprNode &n)
{
    // The key set is built on the first evaluation after restart; a current-record slot adds only
    // its current value. A null value never matches, and values compare as keyText.
    if (n.name == QLatin1String("IN")) {
        Lookup &l = m_lookups[size_t(n.slot)];
        if (!l.built) {
            Slot &s = m_slots[size_t(l.slot)];
            DataSet *ds = s.dataSet;
            const int rows = ds && ds->isActive() ? ds->recordCount() : 0;
            if (s.currentOnly) {
                if (rows > 0)
                    l.keys.insert(keyText(ds->field(l.field).value()));
            } else {
                for (int r = 0; r < rows; ++r)
                    l.keys.insert(keyText(ds->rowAt(r).value(l.field)));
            }
            l.built = true;
        }
        const QVariant v = eval(n.args[0]);
        return !v.isNull() && l.keys.contains(keyText(v));
    }
    Accumulator &acc = m_accumulators[size_t(n.slot)];
    // AVG, MIN and MAX are null when no value was added, while COUNT and SUM are then 0.
    auto result = [&acc]() -> QVariant {
        if (acc.function == QLatin1String("COUNT"))
            return acc.count;
        if (acc.function == QLatin1String("SUM"))
            return acc.sum;
        if (acc.function == QLatin1String("AVG"))
            return acc.count > 0 ? QVariant(acc.sum / double(acc.count)) : QVariant();
        return acc.function == QLatin1String("MIN") ? acc.min : acc.max;
    };
    // A band-fed accumulator returns its running value at the moment of evaluation.
    if (acc.band >= 0)
        return result();
    // A direct aggregate is computed once per run and cached until restart. The pass moves the
    // slot's row and then puts it back.
    if (!acc.directDone) {
        acc.count = 0;
        acc.sum = 0;
        acc.min = acc.max = QVariant();
        if (acc.directSlot >= 0) {
            Slot &s = m_slots[size_t(acc.directSlot)];
            const int rows = s.dataSet ? s.dataSet->recordCount() : 0;
            const int n = s.currentOnly ? std::min(rows, 1) : rows;
            const int saved = s.row;
            for (int r = 0; r < n; ++r) {
                if (!s.currentOnly)
                    s.row = r;
                if (!acc.arg) {
                    ++acc.count;
                    continue;
                }
                acc.add(eval(acc.arg));
            }
            s.row = saved;
        }
        acc.directValue = result();
        acc.directDone = true;
    }
    return acc.directValue;
}

// Null values are neither counted nor summed: for 2, null and 4, AVG is 6 / 2 = 3.
void ReportEngine::Accumulator::add(const QVariant &v)
{
    if (v.isNull())
        return;
    ++count;
    sum += v.toDouble();
    if (min.isNull() || lessThan(v, min))
        min = v;
    if (max.isNull() || lessThan(max, v))
        max = v;
}

// Only the running values are cleared; the direct aggregates' cache stays until restart.
void ReportEngine::resetScope(int scope)
{
    for (int i : m_scopeAccumulators[size_t(scope)]) {
        Accumulator &acc = m_accumulators[size_t(i)];
        acc.count = 0;
        acc.sum = 0;
        acc.min = acc.max = QVariant();
    }
}

// Each printed data row is fed twice: once before printing for the section-side accumulators, and
// once more from printBand, after any page break, for the page-scoped ones.
void ReportEngine::accumulate(int iteration, bool pagePhase)
{
    for (int i : m_iterations[size_t(iteration)].accumulators) {
        Accumulator &acc = m_accumulators[size_t(i)];
        if (acc.pageScope != pagePhase)
            continue;
        if (!acc.arg) {
            ++acc.count;
            continue;
        }
        acc.add(eval(acc.arg));
    }
}

// ---------------------------------------------------------------------------------------------------
// layout

void ReportEngine::setPageSetup(const PageSetup &setup)
{
    m_setup = setup;
    // A new setup discards every laid-out page; run must start again.
    restart();
}

void ReportEngine::restart()
{
    m_pages.clear();
    for (size_t s = 0; s < m_scopeAccumulators.size(); ++s)
        resetScope(int(s));
    for (Accumulator &acc : m_accumulators)
        acc.directDone = false;
    for (Lookup &l : m_lookups) {
        l.built = false;
        l.keys.clear();
    }
    m_nextKeys.clear();
    // Walked, non-empty slots start at row 0. The others get -1, which makes slotValue read the
    // current record.
    for (Slot &s : m_slots)
        s.row = s.iteratedBy >= 0 && !s.currentOnly && s.dataSet && s.dataSet->recordCount() > 0 ? 0 : -1;
    for (Section &s : m_sections) {
        for (GroupState &g : s.groups) {
            g.open = false;
            g.key.clear();
        }
        for (DetailState &d : s.details) {
            d.indexed = false;
            d.byKey.clear();
            d.all.clear();
        }
    }
    m_phase = Phase::NotStarted;
    m_page = 0;
    m_complete = 0;
    m_y = 0;
    m_contentOnPage = false;
    m_section = -1;
    m_row = m_rowCount = m_rowsPrinted = 0;
    m_lastRow = -1;
    m_headerActive = false;
}

// Stops once completePages pages are complete (a negative value runs to the end). The state is
// kept, so a later call carries on from where this one stopped.
void ReportEngine::run(int completePages)
{
    if (m_phase == Phase::NotStarted) {
        beginPage();
        printBand(m_reportTitle);
        m_phase = Phase::Sections;
        m_section = 0;
        // Without sections, the title is followed directly by the summary.
        if (m_sections.empty())
            m_phase = Phase::Summary;
        else
            startSection();
    }
    while (m_phase != Phase::Done && (completePages < 0 || m_complete < completePages)) {
        if (m_phase == Phase::Sections) {
            if (m_row < m_rowCount) {
                processRow(m_row);
                continue;
            }
            endSection();
            if (++m_section < int(m_sections.size()))
                startSection();
            else
                m_phase = Phase::Summary;
        } else {
            printBand(m_summary);
            // The summary page gets its footer and completes, and the report is done.
            finishPage();
            m_phase = Phase::Done;
        }
    }
}

double ReportEngine::bodyBottom() const
{
    // For example, a page of 297 mm with a 10 mm bottom margin and an 8 mm footer gives a body
    // bottom of 279 mm.
    return m_setup.sizeMm().height() - m_setup.bottom - nominalHeight(m_pageFooter);
}

void ReportEngine::beginPage()
{
    m_pages.beginPage();
    ++m_page;
    m_y = m_setup.top;
    m_contentOnPage = false;
    resetScope(m_pageScope);
    // The page header skips page 1 unless firstPage is set. It prints fixed, with no fit check and
    // no content mark.
    if (m_pageHeader && (m_pageHeader->def->firstPage || m_page > 1))
        printBand(*m_pageHeader, PrintOptions{-1, true, false});
    if (m_phase != Phase::Sections || m_section < 0 || m_section >= int(m_sections.size()))
        return;
    Section &s = m_sections[size_t(m_section)];
    // Repeated headings are fixed as well, so a page holding only them still counts as empty, and
    // the next band cannot start another new page.
    if (m_headerActive && s.header && s.header->def->repeat)
        printBand(*s.header, PrintOptions{-1, true, true});
    for (GroupState &g : s.groups)
        if (g.open && g.def->repeatHeader && g.header)
            printBand(*g.header, PrintOptions{-1, true, true});
}

void ReportEngine::finishPage()
{
    if (m_pageFooter) {
        // The footer goes at a fixed distance from the page's bottom edge, wherever m_y stands.
        m_y = m_setup.sizeMm().height() - m_setup.bottom - m_pageFooter->def->height;
        printBand(*m_pageFooter, PrintOptions{-1, true, false});
    }
    m_pages.endPage();
    ++m_complete;
}

void ReportEngine::newPage()
{
    finishPage();
    beginPage();
}

ReportEngine::Evaluated ReportEngine::evaluateObject(const BoundObject &o)
{
    Evaluated ev;
    // A hidden object gives shown = false and is skipped in both layout and painting.
    if (o.visible && !isTrue(eval(o.visible)))
        return ev;
    ev.shown = true;
    const ReportObject &def = *o.def;
    if (def.type == ReportObject::Type::CheckBox) {
        ev.checked = isTrue(eval(o.check));
    } else if (def.type == ReportObject::Type::Text) {
        for (const BoundPart &p : o.parts) {
            if (p.pageCount)
                ev.text += m_pageCountText;
            else if (p.expr)
                ev.text += formatValue(eval(p.expr), p.format, m_sources.formats());
            else
                ev.text += p.literal;
        }
        if (def.stretch == ReportObject::Stretch::Grow && !ev.text.isEmpty()) {
            const ObjectLook &look = def.look;
            // The width is in the font's units of 0.01 mm: w = 50 and padH = 1 give 4800. The
            // result is converted back and the vertical padding added.
            const double inner = std::max(0.1, def.w - 2 * look.padH) * 100.0;
            // Most texts fit on one line, which the font's advances tell far quicker than a text layout.
            const std::optional<double> width = ReportPages::lineWidth(rawFont(o.style), ev.text);
            double height = 0;
            // When lineWidth gives no width, or the text is wider than the box, the full
            // word-wrapped layout is measured.
            if (width && *width <= inner) {
                height = oneLineHeight(o.style);
            } else {
                height =
                    m_metrics[size_t(o.style)]
                        .boundingRect(QRectF(0, 0, inner, 1e7), int(look.align) | Qt::TextWordWrap, ev.text)
                        .height();
            }
            ev.height = height / 100.0 + 2 * look.padV;
        }
    }
    return ev;
}

void ReportEngine::printBand(const std::optional<BoundBand> &band, double keep)
{
    if (band)
        printBand(*band, PrintOptions{-1, false, false, keep});
}

double ReportEngine::layoutBand(const BoundBand &band, std::vector<Evaluated> &evs,
                                std::vector<double> &shifts)
{
    evs.clear();
    evs.reserve(band.objects.size());
    // For example, a band of 10 with an object at y = 2, h = 5 that grows to 12 becomes 14 high.
    double height = band.def->height;
    bool grew = false;
    for (const BoundObject &o : band.objects) {
        evs.push_back(evaluateObject(o));
        const Evaluated &ev = evs.back();
        if (ev.shown && o.def->stretch == ReportObject::Stretch::Grow && ev.height > o.def->h + Epsilon) {
            height = std::max(height, o.def->y + ev.height);
            grew = true;
        }
    }
    shifts.assign(band.objects.size(), 0.0);
    // Without growth, or with nothing stacked, every shift stays 0.
    if (!grew || band.byTop.empty())
        return height;
    // What lies under a text that grew moves down by its growth, and so on down the band.
    auto bottomOf = [&](size_t i) {
        const ReportObject &def = *band.objects[i].def;
        double h = def.h;
        if (evs[i].shown && def.stretch == ReportObject::Stretch::Grow)
            h = std::max(h, evs[i].height);
        return shifts[i] + def.y + h;
    };
    for (int j : band.byTop) {
        const BoundObject &o = band.objects[size_t(j)];
        double shift = 0;
        // The shift is the largest growth among the objects directly above, including their own
        // shifts: one at y 0, h 5 that grows to 9 pushes this object down by 4.
        for (int i : o.above)
            shift = std::max(shift, bottomOf(size_t(i)) -
                                        (band.objects[size_t(i)].def->y + band.objects[size_t(i)].def->h));
        shifts[size_t(j)] = shift;
        // A hidden object is still shifted but does not lengthen the band.
        if (shift > 0 && evs[size_t(j)].shown)
            height = std::max(height, bottomOf(size_t(j)));
    }
    return height;
}

double ReportEngine::measureBand(const BoundBand &band)
{
    // The rows in place decide the result; a hidden band measures 0.
    if (band.visible && !isTrue(eval(band.visible)))
        return 0;
    std::vector<Evaluated> evs;
    std::vector<double> shifts;
    return layoutBand(band, evs, shifts);
}

void ReportEngine::printBand(const BoundBand &band, const PrintOptions &options)
{
    if (band.visible && !isTrue(eval(band.visible)))
        return;
    std::vector<Evaluated> evs;
    std::vector<double> shifts;
    const double height = layoutBand(band, evs, shifts);
    if (!options.fixed) {
        // A break happens only when the page already has content, so a band taller than the body
        // is printed anyway instead of breaking without end. keep reserves room for what must
        // follow on the same page.
        if (m_contentOnPage && m_y + height + options.keep > bodyBottom() + Epsilon)
            newPage();
        if (options.iteration >= 0)
            accumulate(options.iteration, true);
        // After a break, page-dependent objects are evaluated again for the new page, but the
        // heights from the first layout are kept.
        if (band.pageDependent)
            for (size_t i = 0; i < band.objects.size(); ++i)
                if (band.objects[i].pageDependent)
                    evs[i] = evaluateObject(band.objects[i]);
    }

    for (size_t i = 0; i < band.objects.size(); ++i) {
        const Evaluated &ev = evs[i];
        if (!ev.shown)
            continue;
        const BoundObject &o = band.objects[i];
        const ReportObject &def = *o.def;
        const double y = def.y + shifts[i];
        double h = def.h;
        // Band stretch fills to the band's bottom, and Grow uses the measured height; neither is
        // ever less than the template height.
        if (def.stretch == ReportObject::Stretch::Band)
            h = std::max(def.h, height - y);
        else if (def.stretch == ReportObject::Stretch::Grow)
            h = std::max(def.h, ev.height);
        const QRectF rect(m_setup.left + def.x, m_y + y, def.w, h);
        switch (def.type) {
        case ReportObject::Type::Text:
            // An empty text is emitted only when it has a frame or a fill to draw.
            if (!ev.text.isEmpty() || def.look.frame != 0 || def.look.fill.isValid())
                m_pages.addText(o.style, rect, ev.text, options.repeated);
            break;
        case ReportObject::Type::CheckBox:
            m_pages.addCheckBox(o.style, rect, ev.checked, options.repeated);
            break;
        case ReportObject::Type::Line:
        case ReportObject::Type::Rect:
            m_pages.addShape(o.style, rect, options.repeated);
            break;
        }
    }
    // Fixed bands also advance m_y, but only flowing bands mark the page as holding content.
    m_y += height;
    if (!options.fixed)
        m_contentOnPage = true;
}

// Returns the first row from `from` that passes the section filter, and leaves that row's group
// keys in m_nextKeys; m_rowCount, with the keys cleared, when none passes. The slot's row is left
// on the last row tried.
int ReportEngine::nextRow(int from)
{
    Section &s = m_sections[size_t(m_section)];
    Slot &slot = m_slots[size_t(m_iterations[size_t(s.iteration)].slot)];
    for (int r = from; r < m_rowCount; ++r) {
        if (!slot.currentOnly)
            slot.row = r;
        if (s.filter && !isTrue(eval(s.filter)))
            continue;
        m_nextKeys.clear();
        for (GroupState &g : s.groups)
            m_nextKeys << keyText(eval(g.condition));
        return r;
    }
    m_nextKeys.clear();
    return m_rowCount;
}

double ReportEngine::footersFrom(int group) const
{
    const Section &s = m_sections[size_t(m_section)];
    double h = 0;
    // A negative start counts from the first group.
    for (size_t g = size_t(std::max(group, 0)); g < s.groups.size(); ++g)
        h += nominalHeight(s.groups[g].footer);
    return h;
}

double ReportEngine::detailKeep(const Section &s) const
{
    if (s.details.empty())
        return 0;
    const DetailState &d = s.details.front();
    // 1e9 stands in when there is no empty band, so that min picks the data row's height. Only the
    // first detail is considered.
    return nominalHeight(d.header) + std::min(d.data.def->height, d.empty ? d.empty->def->height : 1e9);
}

void ReportEngine::startSection()
{
    Section &s = m_sections[size_t(m_section)];
    resetScope(s.scope);
    for (GroupState &g : s.groups) {
        g.open = false;
        g.key.clear();
    }
    Iteration &it = m_iterations[size_t(s.iteration)];
    it.line = 0;
    Slot &slot = m_slots[size_t(it.slot)];
    const int rows = slot.dataSet ? slot.dataSet->recordCount() : 0;
    // A current-record section prints at most one row.
    m_rowCount = slot.currentOnly ? std::min(rows, 1) : rows;
    m_rowsPrinted = 0;
    m_lastRow = -1;
    m_headerActive = false;
    // The column headings wait for the first row, so that they never stand alone at the foot of a page.
    m_row = nextRow(0);
}

void ReportEngine::processRow(int row)
{
    Section &s = m_sections[size_t(m_section)];
    Slot &slot = m_slots[size_t(m_iterations[size_t(s.iteration)].slot)];
    if (!slot.currentOnly)
        slot.row = row;
    // Copied because the nextRow call below overwrites m_nextKeys.
    const QStringList keys = m_nextKeys;
    const int groupCount = int(s.groups.size());
    int changed = 0;
    // Before the first printed row nothing closes and changed stays 0, so every group opens. With
    // previous keys ("A", "y") and new ("A", "x"), changed is 1: only group 1 closes and reopens.
    if (m_rowsPrinted > 0) {
        changed = groupCount;
        for (int g = 0; g < groupCount; ++g) {
            if (s.groups[size_t(g)].key != keys[g]) {
                changed = g;
                break;
            }
        }
        if (changed < groupCount) {
            // Footers show the last row of the group that ends.
            if (!slot.currentOnly)
                slot.row = m_lastRow;
            closeGroups(changed);
            if (!slot.currentOnly)
                slot.row = row;
        }
    }

    // What follows this row directly: the footers of the groups it ends, and of the list when it is the
    // last. The row does not part from them, so no footer stands alone under repeated headings.
    const int next = nextRow(row + 1);
    if (!slot.currentOnly)
        slot.row = row;
    double tail = 0;
    // After the last row come every group footer and the section footer. Otherwise only the
    // footers of the groups that end before the next row follow.
    if (next >= m_rowCount) {
        tail = footersFrom(0) + nominalHeight(s.footer);
    } else {
        int ends = groupCount;
        for (int g = 0; g < groupCount; ++g)
            if (keys[g] != m_nextKeys[g]) {
                ends = g;
                break;
            }
        tail = footersFrom(ends);
    }
    // With details, the row keeps the room for the first detail, and tail moves on to runDetails
    // for the last detail rows.
    const double keep = s.details.empty() ? tail : detailKeep(s);

    for (int g = changed; g < groupCount; ++g)
        s.groups[size_t(g)].key = keys[g];
    const bool opens = changed < groupCount || !m_headerActive;
    // The row height is needed only as keep for headings that print before it.
    const double rowHeight = opens ? measureBand(s.data) : 0;
    if (!m_headerActive) {
        double headers = 0;
        for (const GroupState &g : s.groups)
            headers += nominalHeight(g.header);
        // The section heading keeps the group headings, the first row and its keep, so it never
        // stands alone at a page's foot.
        printBand(s.header, headers + rowHeight + keep);
        m_headerActive = true;
    }
    if (changed < groupCount)
        openGroups(changed, rowHeight + keep);

    Iteration &it = m_iterations[size_t(s.iteration)];
    // Feeding before the row is printed means the data band sees totals including itself, and LINE
    // counts from 1.
    accumulate(s.iteration, false);
    ++it.line;
    printBand(s.data, PrintOptions{s.iteration, false, false, keep});
    runDetails(tail);
    m_lastRow = row;
    ++m_rowsPrinted;
    m_row = next;
}

void ReportEngine::closeGroups(int from)
{
    Section &s = m_sections[size_t(m_section)];
    // Footers close from the innermost group outwards.
    for (int g = int(s.groups.size()) - 1; g >= from; --g) {
        printBand(s.groups[size_t(g)].footer);
        s.groups[size_t(g)].open = false;
    }
}

// needed is the remaining headings plus after, shrinking as each heading prints. A group with
// newPage breaks the page except at the section's first row.
void ReportEngine::openGroups(int from, double after)
{
    Section &s = m_sections[size_t(m_section)];
    double needed = after;
    for (size_t g = size_t(from); g < s.groups.size(); ++g)
        needed += nominalHeight(s.groups[g].header);
    for (size_t g = size_t(from); g < s.groups.size(); ++g) {
        GroupState &gs = s.groups[g];
        const bool breakForGroup = gs.def->newPage && m_rowsPrinted > 0;
        if (m_contentOnPage && (breakForGroup || m_y + needed > bodyBottom() + Epsilon))
            newPage();
        needed -= nominalHeight(gs.header);
        // The group's aggregates restart as it opens.
        resetScope(gs.scope);
        printBand(gs.header);
        gs.open = true;
    }
}

// The index is built once per run. Rows are bucketed by the key's text, or collected all together
// without a key. The slot's row is restored, and an unknown master key gives an empty list.
const std::vector<int> &ReportEngine::detailRows(DetailState &d)
{
    static const std::vector<int> none;
    Slot &slot = m_slots[size_t(m_iterations[size_t(d.iteration)].slot)];
    if (!d.indexed) {
        const int saved = slot.row;
        const int rows = slot.dataSet ? slot.dataSet->recordCount() : 0;
        const int n = slot.currentOnly ? std::min(rows, 1) : rows;
        for (int r = 0; r < n; ++r) {
            if (!slot.currentOnly)
                slot.row = r;
            if (d.filter && !isTrue(eval(d.filter)))
                continue;
            if (d.key)
                d.byKey[keyText(eval(d.key))].push_back(r);
            else
                d.all.push_back(r);
        }
        slot.row = saved;
        d.indexed = true;
    }
    if (!d.key)
        return d.all;
    const auto it = d.byKey.constFind(keyText(eval(d.masterKey)));
    return it == d.byKey.constEnd() ? none : *it;
}

void ReportEngine::runDetails(double tail)
{
    Section &s = m_sections[size_t(m_section)];
    for (size_t k = 0; k < s.details.size(); ++k) {
        DetailState &d = s.details[k];
        const std::vector<int> rows = detailRows(d);
        Iteration &it = m_iterations[size_t(d.iteration)];
        Slot &slot = m_slots[size_t(it.slot)];
        // The last rows under the master row stay with the footers that follow it.
        const double after = k + 1 == s.details.size() ? tail : 0;
        resetScope(d.scope);
        it.line = 0;
        // Without rows, the empty band prints, keeping what follows the master row.
        if (rows.empty()) {
            printBand(d.empty, after);
            continue;
        }
        if (!slot.currentOnly)
            slot.row = rows.front();
        // The heading keeps the first data row, plus the footer and the tail when there is only
        // one row.
        printBand(d.header, d.data.def->height + (rows.size() == 1 ? nominalHeight(d.footer) + after : 0));
        for (size_t r = 0; r < rows.size(); ++r) {
            if (!slot.currentOnly)
                slot.row = rows[r];
            accumulate(d.iteration, false);
            ++it.line;
            // The last row keeps the detail footer and, for the last detail, the tail.
            const double keep = r + 1 == rows.size() ? nominalHeight(d.footer) + after : 0;
            printBand(d.data, PrintOptions{d.iteration, false, false, keep});
        }
        printBand(d.footer, after);
    }
}

void ReportEngine::endSection()
{
    Section &s = m_sections[size_t(m_section)];
    Slot &slot = m_slots[size_t(m_iterations[size_t(s.iteration)].slot)];
    // Footers read the last printed row. An optional section without rows prints nothing at all,
    // not even its footer.
    if (m_rowsPrinted > 0) {
        if (!slot.currentOnly)
            slot.row = m_lastRow;
        closeGroups(0);
    } else if (s.def->optional) {
        return;
    } else {
        // A mandatory section without rows still shows its heading, the empty band and the footer
        // together.
        printBand(s.header, nominalHeight(s.empty) + nominalHeight(s.footer));
        m_headerActive = true;
        printBand(s.empty, nominalHeight(s.footer));
    }
    printBand(s.footer);
    // The next section starts without a heading printed.
    m_headerActive = false;
}

} // namespace lerk
