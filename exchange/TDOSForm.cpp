/*
 * Builds the window that takes over the DOS version's dBase files. It has one button that imports
 * everything and four buttons that each import one group, plus a combo box for the code page of
 * files that name none. Every run makes a fresh DosImport, gives it the combo's code page as the
 * fallback when its key is recognised, and imports from the directory edit's text. Each button
 * handler runs through guarded. The combo's choice is also remembered in the session and restored
 * when the window is built. A label lists the directory's files without a code page and is updated
 * whenever the directory changes.
 */
#include "TDOSForm.h"

#include "CodePage.h"
#include "DirectoryEdit.h"
#include "DosImport.h"
#include "TDataModule1.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace lerk {

// Global pointer to the window, null until something assigns it.
TDOSForm *DOSForm = nullptr;

TDOSForm::TDOSForm(TDataModule1 &dataModule, Ui &ui, QWidget *parent)
    : ExchangeWindow(dataModule, ui,
                     {QStringLiteral("TDOSForm"), QStringLiteral("Import dat z DOS verze programu LERK"), 0,
                      QStringLiteral("Importovat z adresáře:"), QStringLiteral("Import")},
                     parent)
{
    setToolTip(QStringLiteral("Import dat z DOS verze programu LERK"));
    // The close button sits in the top panel Panel1, not in the body.
    BitBtn5 = closeButton("BitBtn5", Panel1);
    Panel1->layout()->addWidget(BitBtn5);

    // BitBtn4 runs the whole import. Its font is made bold and 1.25 times larger, so a 10 pt font
    // becomes 12.5 pt.
    BitBtn4 = runButton("BitBtn4", QStringLiteral("Import záva&d"), QStringLiteral("Import všech souborů"));
    BitBtn4->setMinimumHeight(56);
    QFont big = BitBtn4->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.25);
    BitBtn4->setFont(big);
    body()->addWidget(BitBtn4);
    body()->addSpacing(8);

    auto *groups = new QGridLayout;
    // Adds one group button with the file names beside it. The tooltip is the caption trimmed and
    // without its accelerator mark, so "Import &středisek OS" becomes "Import středisek OS". Rows
    // 0 to 3 give the labels the names Label2 to Label5.
    auto addGroup = [&](QPushButton *&button, const char *name, const QString &caption, const QString &files,
                        int row) {
        button = runButton(name, caption, caption.trimmed().remove(QLatin1Char('&')));
        button->setMinimumWidth(240);
        auto *label = new QLabel(files, this);
        label->setObjectName(QStringLiteral("Label%1").arg(row + 2));
        groups->addWidget(button, row, 0);
        groups->addWidget(label, row, 1);
    };
    addGroup(BitBtn1, "BitBtn1", QStringLiteral("Import &středisek OS"), QStringLiteral("OS.DBF"), 0);
    addGroup(BitBtn2, "BitBtn2", QStringLiteral("Import číselníku &závad"), QStringLiteral("CISZAV.DBF"), 1);
    addGroup(BitBtn3, "BitBtn3", QStringLiteral("Import &okruhů a úseků"),
             QStringLiteral("OKRUH.DBF -SILNICE.DBF"), 2);
    addGroup(BitBtn6, "BitBtn6", QStringLiteral("Import protokolů a závad"),
             QStringLiteral("PROTOKOL.DBF - ZAVADY.DBF"), 3);
    groups->setColumnStretch(1, 1);
    body()->addLayout(groups);
    body()->addSpacing(8);

    auto *codePage = new QHBoxLayout;
    auto *codePageLabel = new QLabel(QStringLiteral("Kódová stránka souborů, které ji neuvádějí:"), this);
    ComboBoxKodovani = new QComboBox(this);
    ComboBoxKodovani->setObjectName(QStringLiteral("ComboBoxKodovani"));
    // Each item keeps the page's key as its data. codePageChosen and runGroup turn that key back
    // into a CodePage with fromKey.
    for (CodePage page : codepage::all())
        ComboBoxKodovani->addItem(codepage::displayName(page), codepage::key(page));
    codePageLabel->setBuddy(ComboBoxKodovani);
    codePage->addWidget(codePageLabel);
    codePage->addWidget(ComboBoxKodovani);
    codePage->addStretch(1);
    body()->addLayout(codePage);
    LabelKodovani = new QLabel(this);
    LabelKodovani->setObjectName(QStringLiteral("LabelKodovani"));
    LabelKodovani->setWordWrap(true);
    body()->addWidget(LabelKodovani);
    body()->addStretch(1);

    // The remembered page is looked up by its position in codepage::all(), the same order in which
    // the items were added.
    const CodePage remembered = DosImport::rememberedCodePage(m_dm.session());
    ComboBoxKodovani->setCurrentIndex(int(codepage::all().indexOf(remembered)));
    // QComboBox::activated fires only on a user's choice, so setting the index above does not
    // store the page again.
    connect(ComboBoxKodovani, &QComboBox::activated, this, [this] { guarded([this] { codePageChosen(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn2Click(); }); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn3Click(); }); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn6Click(); }); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn4Click(); }); });
    connect(DirectoryEdit1, &DirectoryEdit::changed, this, [this] { showFilesWithoutCodePage(); });
    // Fills the label once for the directory the edit starts with; after that the changed signal
    // keeps it current.
    showFilesWithoutCodePage();
    resize(640, 420);
}

TDOSForm::~TDOSForm() = default;

void TDOSForm::codePageChosen()
{
    // When the item's key is not recognised, nothing is remembered.
    const std::optional<CodePage> page = codepage::fromKey(ComboBoxKodovani->currentData().toString());
    if (page)
        DosImport::rememberCodePage(m_dm.session(), *page);
}

void TDOSForm::showFilesWithoutCodePage()
{
    // An empty list clears the label instead of showing an empty heading.
    const QStringList files = DosImport::filesWithoutCodePage(DirectoryEdit1->text());
    LabelKodovani->setText(
        files.isEmpty()
            ? QString()
            : QStringLiteral("Kódovou stránku neuvádějí: %1").arg(files.join(QStringLiteral(", "))));
}

// The fallback comes from the combo at the moment of the run, not from the remembered value. The
// int is cast straight to DosImport::Group, so the buttons rely on the group numbers 1 to 4.
bool TDOSForm::runGroup(int group)
{
    DosImport dos(m_dm);
    if (const auto page = codepage::fromKey(ComboBoxKodovani->currentData().toString()))
        dos.setFallbackCodePage(*page);
    return dos.importGroup(DirectoryEdit1->text(), DosImport::Group(group));
}

bool TDOSForm::BitBtn1Click()
{
    return runGroup(1);
}

bool TDOSForm::BitBtn2Click()
{
    return runGroup(2);
}

bool TDOSForm::BitBtn3Click()
{
    return runGroup(3);
}

bool TDOSForm::BitBtn6Click()
{
    // BitBtn6 is group 4, protocols and defects, even though its number breaks the button order.
    return runGroup(4);
}

bool TDOSForm::BitBtn4Click()
{
    DosImport dos(m_dm);
    if (const auto page = codepage::fromKey(ComboBoxKodovani->currentData().toString()))
        dos.setFallbackCodePage(*page);
    // Unlike the single groups, the full import reports its progress steps to the gauge.
    return dos.importAll(DirectoryEdit1->text(), [this](int step) { setGauge(step); });
}

void TDOSForm::FormClose()
{
    m_dm.ZavadyTable.open();
}

void TDOSForm::showEvent(QShowEvent *event)
{
    ExchangeWindow::showEvent(event);
    // Calls the base handler first, then puts the focus in the directory's line edit so a path can
    // be typed at once.
    DirectoryEdit1->lineEdit()->setFocus(Qt::OtherFocusReason);
}

} // namespace lerk
