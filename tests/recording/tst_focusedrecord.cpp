// The record a person acts on in a grid is the one changed: a grid opened scrolled to its current record
// takes the first click on the row under the mouse, a click on a check box ticks that record and makes it
// current, and after a post that moves the record in the order the focus goes with it.

#include "DBNavigator.h"
#include "RecordingFixture.h"
#include "TDruhVForm.h"
#include "TOpravaForm.h"
#include "TZavadyForm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolButton>

using namespace lerk;
using namespace lerk::test;

namespace {

// Where a person clicks to tick a check-box cell: on the box as it is painted, not beside it.
QPoint checkBoxOf(GridView *view, const QModelIndex &index)
{
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.checkState = Qt::Unchecked;
    return view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view).center();
}

// Whether the row shows whole in the grid's viewport.
bool rowShown(GridView *view, int row)
{
    const int top = view->rowViewportPosition(row);
    return row >= 0 && top >= 0 && top + view->rowHeight(row) <= view->viewport()->height();
}

} // namespace

class tst_FocusedRecord : public QObject
{
    Q_OBJECT

    RecordingFixture f;
    std::unique_ptr<QDialog> window;

    void show(QDialog *w)
    {
        window.reset(w);
        window->resize(1000, 560);
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        settle();
    }

    // Defect types 001 to 080, none ticked; the catalogue stands on its last row, as a report leaves it.
    void typesOnLastRow()
    {
        QList<QVariantList> rows;
        for (int i = 1; i <= 80; ++i)
            rows << QVariantList{QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')),
                                 QStringLiteral("Druh %1").arg(i), false};
        f.db().exec(QStringLiteral("DELETE FROM Ciszav"));
        f.insert(QStringLiteral("Ciszav"),
                 {QStringLiteral("DRUH"), QStringLiteral("Popis"), QStringLiteral("Vyber")}, rows);
        f.dm->CDruhTable.open();
        f.dm->CDruhTable.last();
    }

    // Protocols 0001 to 0500 of one district; the protocol table stands on its last row.
    void protocolsOnLastRow()
    {
        QList<QVariantList> rows;
        for (int i = 1; i <= 500; ++i)
            rows << QVariantList{QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')),
                                 QStringLiteral("01"),
                                 RecordingFixture::day(1, 1 + i % 12),
                                 QStringLiteral("0105"),
                                 0,
                                 0};
        f.db().exec(QStringLiteral("DELETE FROM Zavady"));
        f.db().exec(QStringLiteral("DELETE FROM Protokol"));
        f.insert(QStringLiteral("Protokol"),
                 {QStringLiteral("CISLO"), QStringLiteral("OS"), QStringLiteral("DATUM"),
                  QStringLiteral("OKRUH"), QStringLiteral("PZ"), QStringLiteral("PN")},
                 rows);
        f.dm->ProtokolTable.open();
        f.dm->ProtokolTable.last();
    }

private slots:
    void cleanup()
    {
        window.reset();
        f.tearDownRegister();
    }

    void firstClickHitsRowUnderMouse_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("action"); // "tick", "click and type", "double-click and type"
        QTest::addColumn<QString>("key");    // the record clicked, by its key
        QTest::newRow("type selection, tick") << "TDruhVForm"
                                              << "tick"
                                              << "070";
        QTest::newRow("correction, click and type") << "TOpravaForm"
                                                    << "click and type"
                                                    << "0497";
        QTest::newRow("correction, double-click and type") << "TOpravaForm"
                                                           << "double-click and type"
                                                           << "0497";
    }

    // The window opens on the last record, scrolled to it; the person clicks a record shown a little
    // above it, and that record is the one changed.
    void firstClickHitsRowUnderMouse()
    {
        QFETCH(QString, which);
        QFETCH(QString, action);
        QFETCH(QString, key);
        f.setUpRegister();
        DataGrid *grid = nullptr;
        QString keyField;
        QString field;
        if (which == QLatin1String("TDruhVForm")) {
            typesOnLastRow();
            auto *w = new TDruhVForm(*f.dm, f.ui);
            show(w);
            grid = w->cxGrid1;
            keyField = QStringLiteral("DRUH");
            field = QStringLiteral("Vyber");
        } else {
            protocolsOnLastRow();
            auto *w = new TOpravaForm(*f.dm, f.ui, nullptr);
            show(w);
            grid = w->cxGrid2;
            keyField = QStringLiteral("CISLO");
            field = QStringLiteral("JMENO");
        }
        GridView *view = grid->view();
        DataSet *ds = grid->dataSet();
        QCOMPARE(ds->recNo(), ds->recordCount());
        // The grid shows the record the data stands on as the current one.
        QCOMPARE(grid->model()->datasetRowAt(view->currentIndex().row()), ds->currentRow());
        // The person sees the record, as painted, and clicks it.
        view->viewport()->repaint();
        const int row = rowWith(grid, keyField, key);
        QVERIFY(rowShown(view, row));
        const QModelIndex index = grid->model()->index(row, grid->columnOf(field));
        if (action == QLatin1String("tick")) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, checkBoxOf(view, index));
            settle();
        } else if (action == QLatin1String("click and type")) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                              view->visualRect(index).center());
            settle();
            type(view, QStringLiteral("Kos"));
            press(view, Qt::Key_Return);
        } else {
            // A double click comes as a click, then the second press.
            const QPoint at = view->visualRect(index).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            settle();
            press(view, Qt::Key_End);
            type(view, QStringLiteral("Kos"));
            press(view, Qt::Key_Return);
        }
        if (ds->isEditing())
            ds->post();
        const QString table =
            which == QLatin1String("TDruhVForm") ? QStringLiteral("Ciszav") : QStringLiteral("Protokol");
        const QString changed =
            action == QLatin1String("tick") ? QStringLiteral("Vyber = 1") : QStringLiteral("JMENO = 'Kos'");
        QCOMPARE(
            f.value(QStringLiteral("SELECT group_concat(%1) FROM %2 WHERE %3").arg(keyField, table, changed))
                .toString(),
            key);
        QCOMPARE(ds->fieldByName(keyField).asString(), key);
        QCOMPARE(grid->model()->datasetRowAt(view->currentIndex().row()), ds->currentRow());
    }

    void postMovesFocusWithRecord_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("posted"); // "navigator", "down", "into defects"
        QTest::newRow("entry, new protocol, navigator") << "TZavadyForm"
                                                        << "navigator";
        QTest::newRow("entry, new protocol, into defects") << "TZavadyForm"
                                                           << "into defects";
        QTest::newRow("correction, key changed, navigator") << "TOpravaForm"
                                                            << "navigator";
        QTest::newRow("correction, key changed, down") << "TOpravaForm"
                                                       << "down";
    }

    // A protocol stored under a key that puts it elsewhere in the order: the focused row, with its
    // drop-down buttons, is the protocol's row, in sight, and the keys act on it.
    void postMovesFocusWithRecord()
    {
        QFETCH(QString, which);
        QFETCH(QString, posted);
        f.setUpRegister();
        protocolsOnLastRow();
        f.dm->ProtokolTable.first();
        DataGrid *grid = nullptr;
        DBNavigator *navigator = nullptr;
        if (which == QLatin1String("TZavadyForm")) {
            auto *w = new TZavadyForm(*f.dm, f.ui, f.tisk.get(), nullptr);
            show(w);
            grid = w->cxGrid1;
            navigator = w->DBNavigator1;
            GridView *view = grid->view();
            clickCell(grid, 0, QStringLiteral("OS"));
            for (const char *text : {"01", "0450", "14.6.2024", "0105", "Kos"}) {
                type(view, QString::fromLatin1(text));
                press(view, Qt::Key_Return);
            }
        } else {
            auto *w = new TOpravaForm(*f.dm, f.ui, nullptr);
            show(w);
            grid = w->cxGrid2;
            navigator = w->DBNavigator1;
            retype(grid, rowWith(grid, QStringLiteral("CISLO"), QStringLiteral("0003")),
                   QStringLiteral("CISLO"), QStringLiteral("0450"));
            // The new key goes with the protocol; the other fields stay.
        }
        GridView *view = grid->view();
        Table &protokol = f.dm->ProtokolTable;
        QVERIFY(protokol.isEditing());
        if (posted == QLatin1String("navigator")) {
            QTest::mouseClick(navigator->button(DBNavigator::Post), Qt::LeftButton);
        } else if (posted == QLatin1String("down")) {
            press(view, Qt::Key_Down);
        } else {
            auto *w = static_cast<TZavadyForm *>(window.get());
            clickCell(w->cxGrid2, 0, QStringLiteral("USEK"));
        }
        settle();
        QCOMPARE(f.ui.texts(), QStringList());
        QCOMPARE(protokol.state(), DataSetState::Browse);
        QCOMPARE(f.count(QStringLiteral("Protokol"), QStringLiteral("CISLO = '0450'")), 2);
        // The record stays current, and the grid shows it as such.
        const QModelIndex current = view->currentIndex();
        QVERIFY(current.isValid());
        QCOMPARE(grid->model()->datasetRowAt(current.row()), protokol.currentRow());
        QCOMPARE(cell(grid, current.row(), QStringLiteral("CISLO")), QStringLiteral("0450"));
        QVERIFY(rowShown(view, current.row()));
        QCOMPARE(grid->model()->headerData(current.row(), Qt::Vertical).toString(), QStringLiteral("▶"));
    }
};

QTEST_MAIN(tst_FocusedRecord)
#include "tst_focusedrecord.moc"
