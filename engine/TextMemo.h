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
    static constexpr size_t SlotsPerColumn = 1024;

    explicit TextMemo(int columns = 0) : m_slots(size_t(columns) * SlotsPerColumn) {}
    void resize(int columns) { m_slots.assign(size_t(columns) * SlotsPerColumn, Slot()); }
    int columns() const { return int(m_slots.size() / SlotsPerColumn); }

    const QString &text(int column, const char *bytes, size_t size)
    {
        Slot &slot = m_slots[size_t(column) * SlotsPerColumn + (hash(bytes, size) & (SlotsPerColumn - 1))];
        if (!slot.valid || slot.bytes.size() != size || std::memcmp(slot.bytes.data(), bytes, size) != 0) {
            slot.bytes.assign(bytes, size);
            slot.text = QString::fromUtf8(bytes, qsizetype(size));
            slot.valid = true;
        }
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
        std::string bytes;
        QString text;
        bool valid = false;
    };
    std::vector<Slot> m_slots;
};

} // namespace lerk
