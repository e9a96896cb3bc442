#pragma once

// The main window started on generated data with a logged-in user, the report preview replaced by a
// recorder of what each defect list printed (its titles and the defects of the query), the modal
// windows run by a script per window, and the defects asked of the database by SQL the test writes.

#include "DataGenerator.h"
#include "DefectQueries.h"
#include "ReportDocument.h"
#include "ReportExport.h"
#include "ReportPreviewer.h"
#include "TDataModule1.h"
#include "app/AppFixture.h"

#include <QApplication>
#include <QHash>
#include <algorithm>

namespace lerk::test {

// What one run of a report showed.
struct Printed
{
    QString templateFile;
    QString tisk;
    QString nazev;
    QString filter;           // the query's filter while it printed
    QList<qlonglong> defects; // IN of the rows, ascending
    QString pdf;              // the report written as PDF, when the recorder writes them
};

class PrintRecorder : public ReportPreviewer
{
public:
    void showPreview(ReportDocument &document) override
    {
        Printed p;
        p.templateFile = document.templateFile();
        Table &param = dm->ParamTable;
        p.tisk = param.fieldByName(QStringLiteral("Tisk")).asString();
        p.nazev = param.fieldByName(QStringLiteral("Nazev")).asString();
        Query &q = dm->ZavadyQuery;
        p.filter = q.isFiltered() ? q.filter() : QString();
        for (q.first(); !q.eof(); q.next())
            p.defects << q.fieldByName(QStringLiteral("IN")).value().toLongLong();
        std::sort(p.defects.begin(), p.defects.end());
        if (!pdfDir.isEmpty())
            p.pdf =
                ReportExport::write(document, ReportExport::Format::Pdf,
                                    QDir(pdfDir).filePath(QStringLiteral("tisk-%1").arg(prints.size() + 1)))
                    .value(0);
        prints << p;
    }

    TDataModule1 *dm = nullptr;
    QString pdfDir; // set: each report is also written there as PDF
    QList<Printed> prints;
};

class CommandFixture : public AppFixture
{
public:
    using Script = std::function<void(QDialog &)>;

    // A user (filter may be empty) on generated data; the main window started and logged in.
    void startOnData(const QString &userFilter, int protocols = 150)
    {
        setUpUsers({{QStringLiteral("Novák"), QStringLiteral("n"), 2, userFilter}});
        GeneratorOptions options;
        options.protocols = protocols;
        options.centres = 3;
        options.districts = 12;
        options.sections = 200;
        options.defectTypes = 12;
        generateData(*session, options);
        main = std::make_unique<THlavniForm>(*session, ui);
        main->setReportPreviewer(&recorder);
        main->setModalRunner([this](QDialog &dialog) {
            if (auto *pass = qobject_cast<TPassForm *>(&dialog)) {
                dialog.show();
                choosing(QStringLiteral("Novák"), QStringLiteral("n"))(*pass);
                if (dialog.isVisible())
                    QTest::keyClick(&dialog, Qt::Key_Escape);
                return dialog.result();
            }
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            QCoreApplication::processEvents();
            opened << dialog.objectName();
            const Script script = scripts.value(dialog.objectName());
            if (script)
                script(dialog);
            // A window the script leaves open is closed as its close button would.
            if (dialog.isVisible())
                dialog.done(QDialog::Rejected);
            return dialog.isVisible() ? int(QDialog::Rejected) : dialog.result();
        });
        main->setGeometry(20, 20, 1200, 800);
        main->show();
        main->activateWindow();
        QTRY_VERIFY(main->Started);
        QVERIFY(main->LoggedIn);
        data = main->dataModule();
        recorder.dm = data;
    }

    void tearDownCommands()
    {
        scripts.clear();
        opened.clear();
        recorder.prints.clear();
        recorder.dm = nullptr;
        recorder.pdfDir.clear();
        data = nullptr;
        tearDownApp();
    }

    // IN of the defects that pass the condition, ascending.
    QList<qlonglong> defectsWhere(const QString &where, const QVariantList &binds = {})
    {
        return test::defectsWhere(db(), where, binds);
    }

    // The PARAM row's text of a field, as stored.
    QString paramText(const QString &field)
    {
        QSqlQuery q = localDb().exec(QStringLiteral("SELECT ") + quoteIdentifier(field) +
                                     QStringLiteral(" FROM PARAM"));
        return q.next() ? q.value(0).toString() : QString();
    }

    template <typename T> static T *child(QWidget &window, const char *name)
    {
        auto *c = window.findChild<T *>(QString::fromLatin1(name));
        if (!c)
            qFatal("no control %s in %s", name, qPrintable(window.objectName()));
        return c;
    }

    TDataModule1 *data = nullptr; // the main window's
    PrintRecorder recorder;
    QHash<QString, Script> scripts; // by the window's object name
    QStringList opened;
};

} // namespace lerk::test
