/*
 * Asks for a report period as two dates. The dates are preloaded from m_dm.ParamTable and, on
 * every close, checked, written back and turned into the period condition. done routes each exit
 * through FormClose and keeps the window open when FormClose fails. keyPressEvent makes Enter step
 * between the fields instead of triggering the dialog's default button.
 */
#include "TObdobiForm.h"

#include "DateEdit.h"
#include "DefectListPrint.h"
#include "EngineError.h"
#include "ReportFilters.h"
#include "Session.h"
#include "TDataModule1.h"
#include "Ui.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace lerk {

namespace {

// These are the PARAM field names: the constructor reads them and FormClose writes them.
const QString From = QStringLiteral("DatumPrOd");
const QString To = QStringLiteral("DatumPrDo");

} // namespace

TObdobiForm::TObdobiForm(TDataModule1 &dataModule, Ui &ui, QWidget *parent)
    : QDialog(parent), m_dm(dataModule), m_ui(ui)
{
    setObjectName(QStringLiteral("TObdobiForm"));
    setWindowTitle(QStringLiteral("Výběr období pro tisk"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    const Formats &formats = dataModule.session().formats();
    DatumOd = new DateEdit(formats, this);
    DatumOd->setObjectName(QStringLiteral("DatumOd"));
    DatumDo = new DateEdit(formats, this);
    DatumDo->setObjectName(QStringLiteral("DatumDo"));
    SpeedButton1 = new QPushButton(QStringLiteral("     &Tisk sestavy"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // Enter moves between the fields; only a press on the button (or Enter on it) prints.
    SpeedButton1->setAutoDefault(false);
    SpeedButton1->setDefault(false);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Od data:"), DatumOd);
    fields->addRow(QStringLiteral("Do data:"), DatumDo);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addLayout(fields);
    layout->addSpacing(8);
    layout->addWidget(SpeedButton1);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });

    Table &param = m_dm.ParamTable;
    // A failure to open or read PARAM is reported and leaves the dialog usable with its fields as
    // created; a silent error shows nothing.
    try {
        if (!param.isActive())
            param.open();
        // An empty PARAM table leaves both date fields as the DateEdit sets them up.
        if (!param.isEmpty()) {
            DatumOd->setDate(param.fieldByName(From).value().toDate());
            DatumDo->setDate(param.fieldByName(To).value().toDate());
        }
    } catch (const EngineError &e) {
        if (!e.isSilent())
            m_ui.error(e.message());
    }
}

TObdobiForm::~TObdobiForm() = default;

bool TObdobiForm::FormClose()
{
    // Emptiness of the trimmed text is checked before validity, so a blank field gets its own
    // message. Focus goes to the first empty field, DatumOd before DatumDo.
    if (DatumOd->text().trimmed().isEmpty() || DatumDo->text().trimmed().isEmpty()) {
        m_ui.warning(QStringLiteral("Zadejte obě data období: od data i do data."));
        (DatumOd->text().trimmed().isEmpty() ? DatumOd : DatumDo)->setFocus();
        return false;
    }
    // The fields are checked in order, so when both are invalid only DatumOd is named.
    for (DateEdit *edit : {DatumOd, DatumDo})
        if (!edit->isValidText()) {
            m_ui.warning(QStringLiteral("\"%1\" není platné datum.").arg(edit->text().trimmed()));
            edit->setFocus();
            return false;
        }
    const QDate from = DatumOd->date();
    const QDate to = DatumDo->date();
    try {
        // A failed edit or post is reported and returns false, so the window stays open and
        // m_condition keeps its previous value.
        Table &param = editParamRecord(m_dm);
        param.fieldByName(From).setValue(from);
        param.fieldByName(To).setValue(to);
        param.post();
    } catch (const EngineError &e) {
        if (!e.isSilent())
            m_ui.error(e.message());
        return false;
    }
    // The condition is built only after the dates are stored, so a failed post never leaves a new
    // condition behind.
    m_condition = ReportFilters::periodCondition(from, to, m_dm.session().formats());
    return true;
}

void TObdobiForm::done(int result)
{
    // m_closing blocks a nested call while QDialog::done runs.
    if (m_closing || !FormClose())
        return;
    m_closing = true;
    // Every way out leads to the report: the result is always an acceptance.
    Q_UNUSED(result);
    QDialog::done(QDialog::Accepted);
    m_closing = false;
}

void TObdobiForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter on the button clicks it, and the click goes through done. Anywhere else, Enter
        // moves to the next field. The event is accepted in both cases, so QDialog's
        // default-button handling never sees it.
        if (focusWidget() == SpeedButton1)
            SpeedButton1->click();
        else
            focusNextChild();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace lerk
