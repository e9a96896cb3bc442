#pragma once

// The main window started with the users, access log, data paths and organisation windows registered,
// and those windows driven by a script of what the person does in them while they are open.

#include "AppFixture.h"
#include "DataGrid.h"
#include "GridView.h"
#include "UserCommands.h"

#include <QApplication>
#include <QPushButton>

namespace lerk::test {

class UserWindowsFixture : public AppFixture
{
public:
    // Logs in with `login`, then registers the windows; each window a command opens is shown, active,
    // and handed to `script`; a script that leaves it open gets it closed with its close button.
    void startWithWindows(std::function<void(TPassForm &)> loginScript)
    {
        start(std::move(loginScript));
        // Room for every column: the data windows take the main window's bounds.
        main->resize(1200, 800);
        registerUserWindows(*main);
        main->setModalRunner([this](QDialog &dialog) {
            opened << dialog.objectName();
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            if (!QTest::qWaitForWindowActive(&dialog))
                qWarning("window %s not active", qPrintable(dialog.objectName()));
            if (script)
                script(dialog);
            if (dialog.isVisible())
                if (auto *close = dialog.findChild<QPushButton *>(QStringLiteral("BitBtn1")))
                    QTest::mouseClick(close, Qt::LeftButton);
            stayedOpen = dialog.isVisible();
            if (stayedOpen)
                dialog.hide(); // the run ends here either way
            return dialog.result();
        });
    }

    std::function<void(QDialog &)> script;
    QStringList opened;
    bool stayedOpen = false;
};

// Typing and keys as a person gives them, to whatever has the focus.
inline QWidget *focused(QWidget *fallback)
{
    return QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
}

inline void type(QWidget *fallback, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, focused(fallback), Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCoreApplication::processEvents();
}

inline void press(QWidget *fallback, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(focused(fallback), key, modifiers);
    QCoreApplication::processEvents();
}

// A grid as the person sees it: cells by field, clicks at a cell's centre.
struct GridDriver
{
    DataGrid *grid;

    GridView *view() const { return grid->view(); }
    QModelIndex index(int row, const QString &field) const
    {
        return grid->model()->index(row, grid->columnOf(field));
    }
    QString cell(int row, const QString &field) const
    {
        return grid->model()->data(index(row, field)).toString();
    }
    void click(int row, const QString &field) const
    {
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view()->visualRect(index(row, field)).center());
        QCoreApplication::processEvents();
    }
    // The rows of data shown (group rows left out), each as the texts of the fields asked for.
    QStringList rows(const QStringList &fields) const
    {
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            if (grid->model()->rowKind(r) != DataSetModel::RowKind::Data)
                continue;
            QStringList texts;
            for (const QString &f : fields)
                texts << cell(r, f);
            out << texts.join(QLatin1Char('|'));
        }
        return out;
    }
    // Replaces the text of an existing cell: F2, everything selected, the text, Enter.
    void retype(int row, const QString &field, const QString &text) const
    {
        click(row, field);
        press(view(), Qt::Key_F2);
        if (auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget()))
            editor->selectAll();
        type(view(), text);
        press(view(), Qt::Key_Return);
    }
    int rowOf(const QString &field, const QString &text) const
    {
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->rowKind(r) == DataSetModel::RowKind::Data && cell(r, field) == text)
                return r;
        return -1;
    }
};

} // namespace lerk::test
