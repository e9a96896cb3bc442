// The organisation window: the name protected by the service password for the rest of the run, Enter
// and Ctrl+B moving the focus, closing that stores the record and sets the main window's name label,
// a read-only user refused every edit, and a record changed meanwhile on another workstation.
#include "DBEdit.h"
#include "TPodnikForm.h"
#include "UserWindowsFixture.h"

#include <QToolButton>

using namespace lerk;
using namespace lerk::test;

namespace {

const QString Item = QStringLiteral("Datavlastnorganizace1");
const QString PasswordBox = QStringLiteral("Zadejte heslo|Heslo");

} // namespace

class TestOrganisation : public QObject
{
    Q_OBJECT

    UserWindowsFixture f;

    void startAs(int level, bool withRecord = true)
    {
        f.setUpUsers({{QStringLiteral("Karel"), QStringLiteral("k"), level, {}}});
        if (withRecord)
            f.insert(QStringLiteral("Podnik"),
                     {QStringLiteral("Podnik"), QStringLiteral("ICO"), QStringLiteral("DIC"),
                      QStringLiteral("Adresa"), QStringLiteral("Heslo"), QStringLiteral("Rok")},
                     {{"SÚS Kraje Vysočina", "00090450", "CZ00090450", "Kosovská 16, Jihlava", "xx", 2008}});
        f.startWithWindows(AppFixture::choosing(QStringLiteral("Karel"), QStringLiteral("k")));
        f.ui.clear();
    }

    QString stored(const char *field)
    {
        return f.value(QStringLiteral("SELECT %1 FROM Podnik").arg(QString::fromLatin1(field))).toString();
    }

    // The focus enters the name box with Ctrl+B from the IČO box, as a person moves there.
    static void enterNameBox(TPodnikForm &w)
    {
        w.DBEdit2->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        press(w.DBEdit2, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), w.DBEdit1);
    }

private slots:
    void cleanup()
    {
        f.script = {};
        f.opened.clear();
        f.tearDownApp();
    }

    void windowAndKeys()
    {
        startAs(2);
        f.script = [&](QDialog &d) {
            auto &w = static_cast<TPodnikForm &>(d);
            QCOMPARE(PodnikForm, &w);
            QCOMPARE(w.windowTitle(), QStringLiteral("Vlastní údaje firmy"));
            QCOMPARE(QApplication::focusWidget(), w.BitBtn1);
            QStringList shown;
            for (DBEdit *e : {w.DBEdit1, w.DBEdit2, w.DBEdit3, w.DBEdit4})
                shown << e->text();
            QCOMPARE(shown,
                     (QStringList{"SÚS Kraje Vysočina", "00090450", "CZ00090450", "Kosovská 16, Jihlava"}));
            // Enter goes on to the next box, Ctrl+B back; neither asks for anything outside the name.
            w.DBEdit2->setFocus(Qt::MouseFocusReason);
            press(w.DBEdit2, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), w.DBEdit3);
            press(w.DBEdit3, Qt::Key_Enter);
            QCOMPARE(QApplication::focusWidget(), w.DBEdit4);
            press(w.DBEdit4, Qt::Key_B, Qt::ControlModifier);
            QCOMPARE(QApplication::focusWidget(), w.DBEdit3);
            QCOMPARE(f.ui.texts(), QStringList());
            QVERIFY(w.isVisible());
            // Into the name box: the password is asked each time the focus enters it.
            press(w.DBEdit3, Qt::Key_B, Qt::ControlModifier);
            press(w.DBEdit2, Qt::Key_B, Qt::ControlModifier);
            QCOMPARE(QApplication::focusWidget(), w.DBEdit1);
            QCOMPARE(f.ui.texts(), QStringList{PasswordBox});
            press(w.DBEdit1, Qt::Key_Return);
            press(w.DBEdit2, Qt::Key_B, Qt::ControlModifier);
            QCOMPARE(f.ui.texts(), (QStringList{PasswordBox, PasswordBox}));
        };
        f.main->runCommand(Item);
        QCOMPARE(f.opened, QStringList{"TPodnikForm"});
        QVERIFY(!PodnikForm);
    }

    void nameNeedsTheServicePassword_data()
    {
        QTest::addColumn<QVariant>("answer"); // null: the box is cancelled
        QTest::addColumn<bool>("unlocked");
        QTest::newRow("service password") << QVariant(QStringLiteral("83")) << true;
        QTest::newRow("user's password") << QVariant(QStringLiteral("k")) << false;
        QTest::newRow("blank after") << QVariant(QStringLiteral("83 ")) << false;
        QTest::newRow("empty") << QVariant(QString()) << false;
        QTest::newRow("cancelled") << QVariant() << false;
    }
    // Unlocked once, the name stays writable for the rest of the run, in this window and the next,
    // whatever is answered later; closing shows the new name on the main window at once.
    void nameNeedsTheServicePassword()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, unlocked);
        startAs(2);
        const QString name = stored("Podnik");
        QCOMPARE(f.labelText("Label2"), name);
        f.script = [&](QDialog &d) {
            auto &w = static_cast<TPodnikForm &>(d);
            if (answer.isNull())
                f.ui.inputs << std::nullopt;
            else
                f.ui.inputs << answer.toString();
            enterNameBox(w);
            press(w.DBEdit1, Qt::Key_End);
            type(w.DBEdit1, QStringLiteral(" - Jih"));
            QCOMPARE(w.DBEdit1->text(), unlocked ? name + QStringLiteral(" - Jih") : name);
            // Refused without a word.
            QCOMPARE(f.ui.texts(), QStringList{PasswordBox});
        };
        f.main->runCommand(Item);
        const QString expected = unlocked ? name + QStringLiteral(" - Jih") : name;
        QCOMPARE(stored("Podnik"), expected);
        QCOMPARE(f.labelText("Label2"), expected);
        QCOMPARE(f.ui.texts(QStringLiteral("error")), QStringList());

        // The window again, through the toolbar button; a wrong answer now.
        f.ui.clear();
        f.script = [&](QDialog &d) {
            auto &w = static_cast<TPodnikForm &>(d);
            f.ui.inputs << QStringLiteral("špatně");
            enterNameBox(w);
            w.DBEdit1->selectAll();
            type(w.DBEdit1, QStringLiteral("Nová SÚS"));
        };
        QTest::mouseClick(f.main->findChild<QToolButton *>(QStringLiteral("SpeedButton8")), Qt::LeftButton);
        QCOMPARE(f.opened.size(), 2);
        QCOMPARE(f.ui.texts(), QStringList{PasswordBox});
        QCOMPARE(stored("Podnik"), unlocked ? QStringLiteral("Nová SÚS") : name);
        QCOMPARE(f.labelText("Label2"), unlocked ? QStringLiteral("Nová SÚS") : name);
    }

    // The address is stored; the name label keeps its content (and is set again from the record).
    void addressStoredNameLabelKept()
    {
        startAs(2);
        const QString name = f.labelText("Label2");
        f.script = [&](QDialog &d) {
            auto &w = static_cast<TPodnikForm &>(d);
            QTest::mouseClick(w.DBEdit4, Qt::LeftButton);
            w.DBEdit4->selectAll();
            type(w.DBEdit4, QStringLiteral("Kosovská 1072/16, 586 01 Jihlava"));
            // Still in the box when the window closes.
        };
        f.main->runCommand(Item);
        QCOMPARE(stored("Adresa"), QStringLiteral("Kosovská 1072/16, 586 01 Jihlava"));
        QCOMPARE(stored("Podnik"), name);
        QCOMPARE(f.labelText("Label2"), name);
        QCOMPARE(f.ui.texts(), QStringList());
        // Heslo and Rok, not shown, are left alone.
        QCOMPARE(stored("Heslo"), QStringLiteral("xx"));
        QCOMPARE(stored("Rok"), QStringLiteral("2008"));
    }

    void textsAtTheFieldLength_data()
    {
        QTest::addColumn<int>("edit");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("size");
        QTest::newRow("IČO") << 2 << "ICO" << 10;
        QTest::newRow("DIČ") << 3 << "DIC" << 14;
        QTest::newRow("address") << 4 << "Adresa" << 50;
    }
    // A box takes as many characters as its field holds and no more.
    void textsAtTheFieldLength()
    {
        QFETCH(int, edit);
        QFETCH(QString, field);
        QFETCH(int, size);
        startAs(2);
        const QString typed = QString(size + 5, QLatin1Char('7'));
        f.script = [&](QDialog &d) {
            auto *box = d.findChild<DBEdit *>(QStringLiteral("DBEdit%1").arg(edit));
            QTest::mouseClick(box, Qt::LeftButton);
            box->selectAll();
            type(box, typed);
            QCOMPARE(box->text(), typed.left(size));
        };
        f.main->runCommand(Item);
        QCOMPARE(stored(field.toLatin1().constData()), typed.left(size));
    }

    // A fresh installation without the record: typing creates it.
    void recordCreatedWhenMissing()
    {
        startAs(2, false);
        QCOMPARE(f.labelText("Label2"), QString());
        f.script = [&](QDialog &d) {
            auto &w = static_cast<TPodnikForm &>(d);
            f.ui.inputs << QStringLiteral("83");
            enterNameBox(w);
            type(w.DBEdit1, QStringLiteral("SÚS Pardubického kraje"));
            QTest::mouseClick(w.DBEdit2, Qt::LeftButton);
            type(w.DBEdit2, QStringLiteral("12345678"));
        };
        f.main->runCommand(Item);
        QCOMPARE(f.count(QStringLiteral("Podnik")), 1);
        QCOMPARE(stored("ICO"), QStringLiteral("12345678"));
        QCOMPARE(f.labelText("Label2"), QStringLiteral("SÚS Pardubického kraje"));
    }

    // Level 1: every box refuses typing, the name even after the service password; nothing is stored
    // and no message is given.
    void levelOneRefusedEveryEdit()
    {
        startAs(1);
        const QString name = stored("Podnik");
        f.script = [&](QDialog &d) {
            auto &w = static_cast<TPodnikForm &>(d);
            f.ui.inputs << QStringLiteral("83");
            enterNameBox(w);
            for (DBEdit *box : {w.DBEdit1, w.DBEdit2, w.DBEdit3, w.DBEdit4}) {
                const QString before = box->text();
                box->setFocus(Qt::MouseFocusReason);
                press(box, Qt::Key_End);
                type(box, QStringLiteral("X"));
                press(box, Qt::Key_Backspace);
                QCOMPARE(box->text(), before);
            }
            QCOMPARE(f.main->dataModule()->PodnikTable.state(), DataSetState::Browse);
        };
        f.main->runCommand(Item);
        QVERIFY(!f.stayedOpen);
        QCOMPARE(stored("Podnik"), name);
        QCOMPARE(stored("Adresa"), QStringLiteral("Kosovská 16, Jihlava"));
        QCOMPARE(f.ui.texts(QStringLiteral("error")), QStringList());
        QCOMPARE(f.labelText("Label2"), name);
    }

    // Another workstation changed the record meanwhile: closing is refused with the engine's message
    // and the window stays open; Esc drops the changes and the window closes on the record as stored.
    void changedMeanwhileElsewhere()
    {
        startAs(2);
        f.script = [&](QDialog &d) {
            auto &w = static_cast<TPodnikForm &>(d);
            QTest::mouseClick(w.DBEdit3, Qt::LeftButton);
            type(w.DBEdit3, QStringLiteral("9"));
            f.db().exec(QStringLiteral("UPDATE Podnik SET Adresa = 'Jinde 1', _RowVer = _RowVer + 1"));
            QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
            QVERIFY(w.isVisible());
            QCOMPARE(f.ui.texts(QStringLiteral("error")).size(), 1);
            press(w.DBEdit3, Qt::Key_Escape);
            QVERIFY(w.isVisible());
            QCOMPARE(w.DBEdit3->text(), QStringLiteral("CZ00090450"));
            QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
            QVERIFY(!w.isVisible());
            QCOMPARE(w.DBEdit4->text(), QStringLiteral("Jinde 1"));
        };
        f.main->runCommand(Item);
        QVERIFY(!f.stayedOpen);
        QCOMPARE(stored("DIC"), QStringLiteral("CZ00090450"));
        QCOMPARE(stored("Adresa"), QStringLiteral("Jinde 1"));
    }
};

QTEST_MAIN(TestOrganisation)
#include "tst_organisation.moc"
