/*
 * Binds a LookupBox to one field of a dataset. showValue puts the field's value into the box
 * whenever the current record, the state or that field changes. commit runs when a row is chosen
 * or editing ends, and writes the chosen key back, putting the record into edit state first.
 * m_updating blocks showValue while commit writes, so the field's own change signal cannot reset
 * the box mid-write.
 */
#include "LookupCombo.h"

#include "DataSet.h"
#include "ErrorText.h"

#include <QLineEdit>
#include <QScopedValueRollback>

namespace lerk {

LookupCombo::LookupCombo(QWidget *parent) : LookupBox(parent)
{
    setObjectName(QStringLiteral("lookupCombo"));
    connect(this, &QComboBox::activated, this, [this] { commit(); });
    connect(lineEdit(), &QLineEdit::editingFinished, this, [this] { commit(); });
}

void LookupCombo::setDataField(DataSet *dataSet, const QString &field)
{
    // Every connection to the previous dataset is dropped, so it stops updating this box.
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    m_field = field;
    if (dataSet) {
        connect(dataSet, &DataSet::currentChanged, this, &LookupCombo::showValue);
        connect(dataSet, &DataSet::stateChanged, this, &LookupCombo::showValue);
        connect(dataSet, &DataSet::fieldChanged, this, [this](Field *f) {
            if (f->name().compare(m_field, Qt::CaseInsensitive) == 0)
                showValue();
        });
    }
    showValue();
}

void LookupCombo::showValue()
{
    if (m_updating)
        return;
    try {
        Field *f = m_dataSet && m_dataSet->isActive() ? m_dataSet->findField(m_field) : nullptr;
        setKey(f ? f->value() : QVariant());
    } catch (const EngineError &e) {
        setKey(QVariant());
        if (!e.isSilent())
            reportError(e.message());
    }
}

bool LookupCombo::commit()
{
    Field *f = m_dataSet && m_dataSet->isActive() ? m_dataSet->findField(m_field) : nullptr;
    if (!f)
        return false;
    const auto k = key();
    // Text that is neither a key nor allowed free text is thrown away and the field's value shown
    // again.
    if (!k) {
        showValue();
        return false;
    }
    // Null and non-null values do not count as unchanged, even when they compare equal.
    if (f->value() == *k && f->value().isNull() == k->isNull())
        return true;
    QString error;
    bool silent = false;
    {
        // The rollback clears the flag on return and on exception, before the error is reported.
        const QScopedValueRollback<bool> updating(m_updating, true);
        try {
            if (!m_dataSet->isEditing())
                m_dataSet->edit();
            f->setValue(*k);
            return true;
        } catch (const EngineError &e) {
            error = e.message();
            silent = e.isSilent();
        } catch (const std::exception &e) {
            error = unexpectedErrorText(e);
        }
    }
    if (!silent)
        reportError(error);
    // After a refused write, the box shows the field's value again.
    showValue();
    return false;
}

} // namespace lerk
