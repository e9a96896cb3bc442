/*
 * Keeps the report's named datasets and the caller's variables in plain lists that are searched
 * front to back, and every name lookup ignores case. add and setMain both drop any entry with the
 * same name before storing, so a name is held at most once. setMain also drops any earlier main
 * source and puts the new one first.
 */
#include "ReportSources.h"

#include "Clock.h"

namespace lerk {

ReportSources::ReportSources(const Formats &formats) : m_formats(formats), m_now(Clock::now()) {}

void ReportSources::add(const QString &name, DataSet *dataSet, bool currentRecordOnly)
{
    // A main source blocks add under its name: calling add("Zakazky", …) after setMain("ZAKAZKY",
    // …) changes nothing.
    if (const Source *s = find(name); s && s->main)
        return;
    m_sources.removeIf([&](const Source &s) { return s.name.compare(name, Qt::CaseInsensitive) == 0; });
    m_sources.append(Source{name, dataSet, currentRecordOnly, false});
}

void ReportSources::setMain(const QString &name, DataSet *dataSet)
{
    m_sources.removeIf(
        [&](const Source &s) { return s.main || s.name.compare(name, Qt::CaseInsensitive) == 0; });
    m_sources.prepend(Source{name, dataSet, false, true});
}

const ReportSources::Source *ReportSources::find(const QString &name) const
{
    for (const Source &s : m_sources)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

const ReportSources::Source *ReportSources::main() const
{
    for (const Source &s : m_sources)
        if (s.main)
            return &s;
    return nullptr;
}

void ReportSources::setVariable(const QString &name, const QVariant &value)
{
    for (auto &v : m_variables)
        if (v.first.compare(name, Qt::CaseInsensitive) == 0) {
            // An existing variable is overwritten in place and keeps the name spelling it was
            // first stored with.
            v.second = value;
            return;
        }
    m_variables.append({name, value});
}

bool ReportSources::hasVariable(const QString &name) const
{
    for (const auto &v : m_variables)
        if (v.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QVariant ReportSources::variable(const QString &name) const
{
    for (const auto &v : m_variables)
        if (v.first.compare(name, Qt::CaseInsensitive) == 0)
            return v.second;
    return {};
}

} // namespace lerk
