/*
 * Binds a line edit to one field of a DataSet. setDataField connects the dataset's change signals
 * to showValue, which redraws the box and resets its read-only mark. textEdited runs write, which
 * puts the dataset into edit state and sets the field. m_writing holds back the redraws that the
 * field change itself causes while the typed text is being written.
 */
#include "DBEdit.h"

#include "DataSet.h"
#include "EngineError.h"
#include "QtUi.h"

namespace lerk {

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, &DBEdit::write);
    setReadOnly(true);
}

DataSet *DBEdit::dataSet() const
{
    return m_dataSet;
}

Field *DBEdit::field() const
{
    return m_dataSet ? m_dataSet->findField(m_fieldName) : nullptr;
}

void DBEdit::setDataField(DataSet *dataSet, const QString &fieldName)
{
    // Connections to a previous dataset are dropped first, so rebinding never leaves an old
    // dataset driving this box.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    m_fieldName = fieldName;
    if (dataSet) {
        for (auto signal :
             {&DataSet::currentChanged, &DataSet::rowsReset, &DataSet::stateChanged, &DataSet::afterPost})
            m_connections << connect(dataSet, signal, this, &DBEdit::showValue);
        m_connections << connect(dataSet, &DataSet::rowUpdated, this, [this](int) { showValue(); });
        m_connections << connect(dataSet, &DataSet::fieldChanged, this, [this](Field *changed) {
            if (changed == field())
                showValue();
        });
    }
    if (Field *f = field(); f && f->type() == FieldType::Text && f->size() > 0)
        setMaxLength(f->size());
    showValue();
}

bool DBEdit::isFieldWritable() const
{
    const Field *f = field();
    return f && m_dataSet->isActive() && m_dataSet->canModify() && !f->isReadOnly();
}

void DBEdit::updateReadOnly()
{
    setReadOnly(!isFieldWritable());
}

void DBEdit::showValue()
{
    updateReadOnly();
    if (m_writing)
        return;
    QString text;
    // An inactive dataset, or an empty one not being edited, shows an empty text.
    if (Field *f = field(); f && m_dataSet->isActive() && (m_dataSet->isEditing() || !m_dataSet->isEmpty()))
        text = f->asString();
    // Setting the text only when it differs leaves the cursor alone when nothing changed.
    if (text != QLineEdit::text())
        setText(text);
}

void DBEdit::write(const QString &text)
{
    Field *f = field();
    if (!f)
        return;
    m_writing = true;
    try {
        if (!m_dataSet->isEditing())
            m_dataSet->edit();
        f->setAsString(text);
    } catch (const EngineError &e) {
        m_writing = false;
        if (!e.isSilent())
            m_ui ? m_ui->error(e.message()) : QtUi(this).error(e.message());
        showValue();
        return;
    }
    m_writing = false;
}

} // namespace lerk
