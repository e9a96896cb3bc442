#pragma once

#include <QString>
#include <cstring>
#include <string>
#include <vector>

namespace lerk {

// Texts read before, by column: a small direct-mapped table from a text's stored UTF-8 bytes to the
// string made of them. A grid's text columns repeat a few hundred values (defect names, roads, dates of
// a protocol), so a walk through a table decodes each once instead of once per row, and rows share the
// one string. The table is bounded (SlotsPerColumn a column); a text whose slot holds another simply
// takes it over.
class TextMemo
{
public:
    static constexpr size_t SlotsPerColumn = 256;

    explicit TextMemo(int columns = 0) { resize(columns); }
    void resize(int columns)
    {
        m_slots.assign(size_t(columns), {});
        m_last.assign(size_t(columns), nullptr);
    }
    int columns() const { return int(m_last.size()); }

    const QString &text(int column, const char *bytes, size_t size)
    {
        // Rows of one protocol lie together: most texts repeat the row before, found without hashing.
        Slot *&last = m_last[size_t(column)];
        if (last && last->matches(bytes, size))
            return last->text;
        // Only the columns that hold texts get their table, when the first text comes.
        std::vector<Slot> &table = m_slots[size_t(column)];
        if (table.empty())
            table.resize(SlotsPerColumn);
        Slot &slot = table[hash(bytes, size) & (SlotsPerColumn - 1)];
        if (!slot.valid || !slot.matches(bytes, size)) {
            slot.bytes.assign(bytes, size);
            slot.text = QString::fromUtf8(bytes, qsizetype(size));
            slot.valid = true;
        }
        last = &slot;
        return slot.text;
    }

private:
    static size_t hash(const char *bytes, size_t size)
    {
        // FNV-1a; texts of a field are short.
        size_t h = 14695981039346656037ull;
        for (size_t i = 0; i < size; ++i)
            h = (h ^ uchar(bytes[i])) * 1099511628211ull;
        return h ^ (h >> 29);
    }

    struct Slot
    {
        bool matches(const char *b, size_t size) const
        {
            return bytes.size() == size && std::memcmp(bytes.data(), b, size) == 0;
        }
        std::string bytes;
        QString text;
        bool valid = false;
    };
    std::vector<std::vector<Slot>> m_slots; // by column
    std::vector<Slot *> m_last;             // by column: the slot of the text read last
};

} // namespace lerk
