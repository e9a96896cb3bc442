/*
 * Keeps the pages in a hash keyed by page number, with m_age listing the same numbers from least
 * to most recently used. Each path that adds or drops a page updates both, so they always hold the
 * same keys.
 */
#include "PageCache.h"

#include <algorithm>

namespace lerk {

const Row *PageCache::row(int row)
{
    const int page = pageOf(row);
    auto it = m_pages.find(page);
    if (it == m_pages.end())
        return nullptr;
    // A page that is found is also in m_age, so last() is valid here. The page is moved only when
    // it is not already the newest, which spares a linear search on repeated reads of one page.
    if (m_age.last() != page) {
        m_age.removeOne(page);
        m_age.append(page);
    }
    // For example, row 600 is page 2, slot 88. A short final page gives nullptr past its end.
    const size_t at = size_t(row % PageSize);
    return at < it->size() ? &(*it)[at] : nullptr;
}

void PageCache::store(int page, std::vector<Row> rows)
{
    m_pages.insert(page, std::move(rows));
    m_age.removeOne(page);
    m_age.append(page);
    while (m_age.size() > MaxPages)
        m_pages.remove(m_age.takeFirst());
}

std::vector<Row> PageCache::takeOldestIfFull()
{
    if (m_age.size() < MaxPages)
        return {};
    return m_pages.take(m_age.takeFirst());
}

void PageCache::replace(int row, const Row &values)
{
    auto it = m_pages.find(pageOf(row));
    if (it != m_pages.end() && size_t(row % PageSize) < it->size())
        (*it)[size_t(row % PageSize)] = values;
}

void PageCache::dropFrom(int row)
{
    // Negative rows count as row 0, so dropFrom(-1) drops every page.
    const int first = pageOf(std::max(row, 0));
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        if (it.key() >= first) {
            m_age.removeOne(it.key());
            it = m_pages.erase(it);
        } else {
            ++it;
        }
    }
}

void PageCache::clear()
{
    m_pages.clear();
    m_age.clear();
}

} // namespace lerk
