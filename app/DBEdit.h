#pragma once

#include <QLineEdit>
#include <QPointer>

namespace lerk {

class DataSet;
class Field;
class Ui;

// A line edit bound to a field of a dataset's current record: it shows the field's value, and what is
// typed puts the record into edit state (an empty table gets its first record) and goes into the field
// at once, so that whoever posts the record posts what the box shows. While the field or its dataset
// cannot be changed the box is read-only: typing is refused without a message.
class DBEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);

    void setDataField(DataSet *dataSet, const QString &fieldName);
    DataSet *dataSet() const;
    QString dataField() const { return m_fieldName; }
    // Where a refusal of the engine goes; unset: an error box.
    void setUi(Ui *ui) { m_ui = ui; }

    // Whether typing can change the field now.
    bool isFieldWritable() const;
    // Takes up a changed read-only mark of the field or the dataset.
    void updateReadOnly();

private:
    Field *field() const;
    void showValue();
    void write(const QString &text);

    QPointer<DataSet> m_dataSet;
    QString m_fieldName;
    QList<QMetaObject::Connection> m_connections;
    Ui *m_ui = nullptr;
    bool m_writing = false;
};

} // namespace lerk
