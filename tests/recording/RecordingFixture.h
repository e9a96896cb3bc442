#pragma once

// A small register for the recording windows: two centres, three districts with their sections, defect
// types, protocols with defects, and the logged-in user's level in PARAM. Helpers type and click into the
// windows' grids as a person does.

#include "AccessLevel.h"
#include "DataGrid.h"
#include "DataSetModel.h"
#include "GridView.h"
#include "ReportDocument.h"
#include "ReportPreviewer.h"
#include "TTiskFastForm.h"
#include "data/DataFixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace lerk::test {

// Stands in for the preview window: notes the template and lets the test look at the data meanwhile.
class RecordingPreviewer : public ReportPreviewer
{
public:
    void showPreview(ReportDocument &document) override
    {
        templates << document.templateFile();
        if (onShow)
            onShow(document);
    }
    QStringList templates;
    std::function<void(ReportDocument &)> onShow;
};

class RecordingFixture : public DataFixture
{
public:
    static QDate day(int d, int m) { return QDate(2024, m, d); }

    // level: P_kod of the login; readOnly: the seven data tables read-only, as at level 1.
    void setUpRegister(int level = 2)
    {
        setUp(false);
        pinToday(QDate(2024, 6, 14));
        dm = std::make_unique<TDataModule1>(*session, ui);
        insert(QStringLiteral("Os"), {QStringLiteral("OS"), QStringLiteral("STREDISKO")},
               {{"01", "Jihlava"}, {"02", "Třebíč"}});
        insert(QStringLiteral("Okruh"),
               {QStringLiteral("OS"), QStringLiteral("OKRUH"), QStringLiteral("POCTYDEN"),
                QStringLiteral("CESTMISTR")},
               {{"01", "0105", 1, "Dvořák"}, {"01", "0106", 2, "Malý"}, {"02", "0201", 1, "Černý"}});
        insert(QStringLiteral("Silnice"),
               {QStringLiteral("OKRUH"), QStringLiteral("TRIDA"), QStringLiteral("SILNICE1"),
                QStringLiteral("PORADI"), QStringLiteral("POPIS"), QStringLiteral("Silnice")},
               {{"0105", "1", "38", 1, "Jihlava - Pávov", "I/38"},
                {"0105", "2", "602", 2, "Pávov - Luka", "II/602"},
                {"0105", "3", "4057", 3, "Luka - Vysoká", "III/4057"},
                {"0106", "2", "405", 1, "Brtnice", "II/405"},
                {"0201", "1", "23", 7, "Třebíč - západ", "I/23"}});
        insert(QStringLiteral("Ciszav"), {QStringLiteral("DRUH"), QStringLiteral("Popis")},
               {{"100", "Výtluk"}, {"200", "Trhlina"}, {"300", "Propad"}});
        // Protocols: 10/01 with three defects (one removed), 11/01 without defects, 20/02 with two.
        insertProtocol("10", "01", day(3, 5), "0105", 3, 2);
        insertProtocol("11", "01", day(10, 5), "0106", 0, 0);
        insertProtocol("20", "02", day(4, 5), "0201", 2, 2);
        insertDefect("10", "01", day(3, 5), "0105", 2, 5.5, false);
        insertDefect("10", "01", day(3, 5), "0105", 1, 12.0, true, QStringLiteral("odstraněná"));
        insertDefect("10", "01", day(3, 5), "0105", 1, 3.2, false);
        insertDefect("20", "02", day(4, 5), "0201", 7, 1.0, false);
        insertDefect("20", "02", day(4, 5), "0201", 7, 2.0, false);
        localDb().exec(QStringLiteral("INSERT INTO PARAM (P_jmeno, P_kod) VALUES ('Novák', ?)"), {level});
        dm->ParamTable.open();
        AccessLevel::setLoginLevel(*dm, QString::number(level));
        if (level < 2) {
            dm->SetReadOnlyTables();
        }
        tisk = std::make_unique<TTiskFastForm>(*dm, ui, previewer);
    }

    void insertDefect(const QString &cislo, const QString &os, const QDate &datum, const QString &okruh,
                      int poradi, double km, const QVariant &removed, const QString &text = QString())
    {
        insert(QStringLiteral("Zavady"),
               {QStringLiteral("CISLO"), QStringLiteral("OS"), QStringLiteral("DATUM"),
                QStringLiteral("OKRUH"), QStringLiteral("PORADI"), QStringLiteral("KM"),
                QStringLiteral("ODSTRANENO"), QStringLiteral("ZAVADA")},
               {{cislo, os, datum, okruh, poradi, km, removed, text.isEmpty() ? QVariant() : text}});
    }

    void tearDownRegister()
    {
        tisk.reset();
        previewer = RecordingPreviewer();
        tearDown();
    }

    RecordingPreviewer previewer;
    std::unique_ptr<TTiskFastForm> tisk;
};

// --- a person at the keyboard and the mouse

// What happens between two actions of a person: the event loop turns (a grid whose rows were read again
// settles on the next turn).
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

inline QWidget *focused(QWidget *fallback)
{
    return QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
}

inline void type(QWidget *fallback, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, focused(fallback), Qt::Key_unknown, QString(c), Qt::NoModifier);
    settle();
}

inline void press(QWidget *fallback, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(focused(fallback), key, modifiers);
    settle();
}

// Puts each message of ui up as a real box of the given window until OK closes it, as the program's
// boxes are the main window's: the focus leaves the window being worked in, and goes to the box's
// window when the box closes.
inline void showMessagesAsBoxes(ScriptedUi &ui, QWidget *boxesWindow)
{
    ui.whileShown = [boxesWindow](const QString &text) {
        QMessageBox box(QMessageBox::Warning, QString(), text, QMessageBox::Ok, boxesWindow);
        QTimer::singleShot(150, &box, [&box] { box.accept(); });
        box.exec();
    };
}

// The model row showing the record whose field reads text; -1 when none does.
inline int rowWith(DataGrid *grid, const QString &field, const QString &text)
{
    DataSetModel *m = grid->model();
    m->settle();
    const int column = grid->columnOf(field);
    for (int r = m->firstDataRow(); r < m->rowCount(); ++r)
        if (m->data(m->index(r, column)).toString() == text)
            return r;
    return -1;
}

inline QString cell(DataGrid *grid, int row, const QString &field)
{
    DataSetModel *m = grid->model();
    m->settle();
    return m->data(m->index(row, grid->columnOf(field))).toString();
}

inline QStringList columnTexts(DataGrid *grid, const QString &field)
{
    DataSetModel *m = grid->model();
    m->settle();
    QStringList out;
    for (int r = m->firstDataRow(); r < m->rowCount(); ++r)
        out << m->data(m->index(r, grid->columnOf(field))).toString();
    return out;
}

inline void clickCell(DataGrid *grid, int row, const QString &field)
{
    GridView *view = grid->view();
    const QModelIndex index = grid->model()->index(row, grid->columnOf(field));
    view->scrollTo(index);
    const bool current = view->currentIndex() == index;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    settle();
    // A click on the cell in focus opens its editor once it is clear that no double click follows; a
    // person types after that, not before.
    if (current)
        QTest::qWait(QApplication::doubleClickInterval() + 100);
}

// Opens the cell's editor with F2 and replaces its text by typing (an empty text clears it).
inline void retype(DataGrid *grid, int row, const QString &field, const QString &text)
{
    clickCell(grid, row, field);
    press(grid->view(), Qt::Key_F2);
    press(grid->view(), Qt::Key_A, Qt::ControlModifier);
    press(grid->view(), Qt::Key_Backspace);
    type(grid->view(), text);
}

} // namespace lerk::test
