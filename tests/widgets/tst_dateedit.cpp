// A date typed or picked in a dialog reads and shows in the workstation's short date format, whatever
// that format is: separators with blanks, the year first, month names in Czech.
#include "DateEdit.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QtTest>

using namespace lerk;

namespace {

// Types text key by key as a person does; QTest::keyClicks takes only ASCII, a month name has accents.
void type(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

class TestDateEdit : public QObject
{
    Q_OBJECT

private slots:
    void typedInWorkstationFormat_data();
    void typedInWorkstationFormat();
    void calendarWritesWorkstationFormat();
};

void TestDateEdit::typedInWorkstationFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("shown"); // after setDate(date)
    QTest::newRow("default") << "d.M.yyyy"
                             << "13.12.2008" << QDate(2008, 12, 13) << "13.12.2008";
    QTest::newRow("blanks after the dots") << "d. M. yyyy"
                                           << "13. 12. 2008" << QDate(2008, 12, 13) << "13. 12. 2008";
    QTest::newRow("two digits with blanks") << "dd. MM. yyyy"
                                            << "03. 05. 2008" << QDate(2008, 5, 3) << "03. 05. 2008";
    QTest::newRow("year first") << "yyyy-MM-dd"
                                << "2008-05-03" << QDate(2008, 5, 3) << "2008-05-03";
    QTest::newRow("month name") << "d. MMMM yyyy"
                                << "3. května 2008" << QDate(2008, 5, 3) << "3. května 2008";
    QTest::newRow("day name") << "dddd d.M.yyyy"
                              << "sobota 3.5.2008" << QDate(2008, 5, 3) << "sobota 3.5.2008";
}

void TestDateEdit::typedInWorkstationFormat()
{
    QFETCH(QString, format);
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    QFETCH(QString, shown);
    Formats formats;
    formats.shortDate = format;
    DateEdit edit(formats);
    edit.show();
    type(&edit, typed);
    QCOMPARE(edit.text(), typed);
    QVERIFY(edit.isValidText());
    QCOMPARE(edit.date(), date);
    edit.setDate(date);
    QCOMPARE(edit.text(), shown);
}

// Picking a day in the calendar writes it as the workstation writes dates.
void TestDateEdit::calendarWritesWorkstationFormat()
{
    Formats formats;
    formats.shortDate = QStringLiteral("d. MMMM yyyy");
    DateEdit edit(formats);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.setDate(QDate(2008, 5, 3));
    edit.showCalendar();
    QCalendarWidget *calendar = edit.calendar();
    QVERIFY(calendar);
    QCOMPARE(calendar->selectedDate(), QDate(2008, 5, 3));
    auto *days = calendar->findChild<QAbstractItemView *>();
    QVERIFY(days);
    QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_Return);
    QCOMPARE(edit.text(), QStringLiteral("4. května 2008"));
}

QTEST_MAIN(TestDateEdit)
#include "tst_dateedit.moc"
