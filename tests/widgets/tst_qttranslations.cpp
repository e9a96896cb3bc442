// Qt's own texts in the standard dialogs, buttons and context menus are Czech once the program has
// loaded Qt's translations.
#include "QtUi.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using namespace lerk;

// The whole class depends on initTestCase: when it fails, QtTest runs none of the other test
// functions, so each test below may assume the Czech catalogue is loaded.
class TestQtTranslations : public QObject
{
    Q_OBJECT

private slots:
    // QVERIFY2 stops the run here with the given message when installCzechTranslations returns
    // false.
    void initTestCase() { QVERIFY2(installCzechTranslations(), "Qt's Czech translations are not installed"); }

    // Each row pairs one standard button with its exact Czech text, including the ampersand that
    // marks the mnemonic, so "&Ano" is compared with the ampersand in place.
    void standardButtons_data()
    {
        QTest::addColumn<QDialogButtonBox::StandardButton>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("Cancel") << QDialogButtonBox::Cancel << QStringLiteral("Zrušit");
        QTest::newRow("Yes") << QDialogButtonBox::Yes << QStringLiteral("&Ano");
        QTest::newRow("No") << QDialogButtonBox::No << QStringLiteral("&Ne");
        QTest::newRow("Save") << QDialogButtonBox::Save << QStringLiteral("Uložit");
    }

    void standardButtons()
    {
        QFETCH(QDialogButtonBox::StandardButton, button);
        QFETCH(QString, text);
        // A box built with only this standard button, so box.button(button) returns that button,
        // labelled with the text Qt translated for it.
        QDialogButtonBox box(button);
        QCOMPARE(box.button(button)->text(), text);
    }

    // The file dialog of our own (no desktop portal) names its parts in Czech.
    void fileDialog()
    {
        QFileDialog dialog;
        // The non-native dialog is needed because the labels under test are the ones Qt's own
        // widget sets, not a platform dialog's.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // Directory mode is what makes the FileName label read as a folder, which is why
        // "Adresář:" is expected below.
        dialog.setFileMode(QFileDialog::Directory);
        QCOMPARE(dialog.labelText(QFileDialog::LookIn), QStringLiteral("Hledat v:"));
        QCOMPARE(dialog.labelText(QFileDialog::Reject), QStringLiteral("Zrušit"));
        // The picked-folder label that was "Folder" before.
        QCOMPARE(dialog.labelText(QFileDialog::FileName), QStringLiteral("Adresář:"));
    }

    void lineEditContextMenu()
    {
        QLineEdit edit(QStringLiteral("text"));
        // The caller owns the menu createStandardContextMenu returns; the unique_ptr deletes it
        // when the test ends.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (const QAction *a : menu->actions())
            if (!a->isSeparator())
                texts << a->text().section(QLatin1Char('\t'), 0, 0);
        // On failure the message lists every collected text joined by '|', so a changed
        // translation shows what the menu actually says.
        QVERIFY2(texts.contains(QStringLiteral("&Kopírovat")), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY2(texts.contains(QStringLiteral("&Vložit")), qPrintable(texts.join(QLatin1Char('|'))));
    }
};

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
