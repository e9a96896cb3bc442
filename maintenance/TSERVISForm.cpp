/*
 * Builds the service dialog: a lookup combo that edits the "OS" field of ParamTable with rows from
 * OSTable, a delete button, and close. Both tables are opened if they are not active; a failure to
 * open is shown and construction goes on. The delete button stores the choice (the combo's commit,
 * then the post) and passes the stored value to DataDeletion::deleteCentre. Closing stores the
 * choice too, but the window closes whatever that gives.
 */
#include "TSERVISForm.h"

#include "CloseButton.h"
#include "DataDeletion.h"
#include "EngineError.h"
#include "LookupCombo.h"
#include "PendingEdit.h"
#include "TDataModule1.h"
#include "Ui.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace lerk {

TSERVISForm::TSERVISForm(TDataModule1 &dm, Ui &ui, QWidget *parent) : QDialog(parent), m_dm(dm), m_ui(ui)
{
    setObjectName(QStringLiteral("TSERVISForm"));
    setWindowTitle(QStringLiteral("Servis"));

    try {
        if (!dm.ParamTable.isActive())
            dm.ParamTable.open();
        if (!dm.OSTable.isActive())
            dm.OSTable.open();
    } catch (const EngineError &e) {
        if (!e.isSilent())
            ui.error(e.message());
    }

    cxDBLookupComboBox1 = new LookupCombo(this);
    cxDBLookupComboBox1->setObjectName(QStringLiteral("cxDBLookupComboBox1"));
    LookupList list;
    list.source = &dm.OSTable;
    list.keyField = QStringLiteral("OS");
    list.listFields = {QStringLiteral("OS"), QStringLiteral("STREDISKO")};
    list.rows = 15;
    cxDBLookupComboBox1->setLookup(list);
    // The lambda holds ui by reference, so the Ui must outlive the combo.
    cxDBLookupComboBox1->onError = [&ui](const QString &message) { ui.error(message); };
    cxDBLookupComboBox1->setDataField(&dm.ParamTable, QStringLiteral("OS"));
    cxDBLookupComboBox1->setMinimumWidth(220);

    cxButton1 = new QPushButton(QStringLiteral("Smazat"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    cxButton1->setAutoDefault(false);
    BitBtn1 = makeCloseButton(this);

    auto *label = new QLabel(QStringLiteral("Středisko:"), this);
    label->setBuddy(cxDBLookupComboBox1);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(cxDBLookupComboBox1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cxButton1);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);

    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

TSERVISForm::~TSERVISForm() = default;

void TSERVISForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Re-centred on the primary screen's available area at each showing, using the frame so that
    // the title bar is counted. With no primary screen, the position stays as it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

bool TSERVISForm::storeChoice()
{
    // A refused commit stops before the post, so the post never sees a value the combo rejected.
    if (!cxDBLookupComboBox1->commit())
        return false;
    return postPendingEdit(m_dm.ParamTable, m_ui);
}

int TSERVISForm::cxButton1Click()
{
    if (!storeChoice())
        return -1;
    try {
        // The field is read after the post, so the deletion uses the value just stored. Returns −1
        // when storing fails or the engine throws.
        const QString centre = m_dm.ParamTable.fieldByName(QStringLiteral("OS")).asString();
        BusyScope busy(m_ui);
        return DataDeletion::deleteCentre(m_dm, centre);
    } catch (const EngineError &e) {
        if (!e.isSilent())
            m_ui.error(e.message());
    }
    return -1;
}

void TSERVISForm::done(int result)
{
    // The chosen centre stays in the workstation's parameters.
    storeChoice();
    QDialog::done(result);
}

} // namespace lerk
