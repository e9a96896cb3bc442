#pragma once

// A scratch installation with users in Hesla, and the main window started on it with the login window
// driven by a script of what the person does there.

#include "THlavniForm.h"
#include "TPassForm.h"
#include "data/DataFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace lerk::test {

struct User
{
    QString name;
    QString password;
    QVariant level; // null: no level
    QString filter;
};

class AppFixture : public DataFixture
{
public:
    void setUpUsers(const QList<User> &users)
    {
        setUp(false);
        // Every test logs in at the same moment unless it pins another.
        Clock::pin(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 5)));
        QList<QVariantList> rows;
        for (const User &u : users)
            rows << QVariantList{u.name, u.password, u.level, u.filter.isEmpty() ? QVariant() : u.filter};
        insert(
            QStringLiteral("Hesla"),
            {QStringLiteral("Jmeno"), QStringLiteral("Heslo"), QStringLiteral("Kod"), QStringLiteral("OS")},
            rows);
    }

    // Creates the main window and brings it to its first activation; the login window runs `login`.
    void start(std::function<void(TPassForm &)> login)
    {
        this->login = std::move(login);
        main = std::make_unique<THlavniForm>(*session, ui);
        main->setModalRunner([this](QDialog &dialog) {
            auto *pass = qobject_cast<TPassForm *>(&dialog);
            if (!pass) {
                ++otherModals;
                return int(QDialog::Rejected);
            }
            ++logins;
            dialog.show();
            if (this->login)
                this->login(*pass);
            // A script that leaves the window open gives up, as Esc does.
            if (dialog.isVisible())
                QTest::keyClick(&dialog, Qt::Key_Escape);
            return dialog.result();
        });
        main->show();
        main->activateWindow();
        QTRY_VERIFY(main->Started);
    }

    // The person types the password and presses Enter, into whatever has the focus, leaving the list as
    // it opened.
    static std::function<void(TPassForm &)> typing(const QString &password)
    {
        return [password](TPassForm &pass) {
            QWidget *focus = pass.focusWidget();
            QVERIFY(focus);
            QTest::keyClicks(focus, password);
            QTest::keyClick(pass.focusWidget(), Qt::Key_Return);
        };
    }

    // The person picks the user with the keyboard in the list, then types the password and presses Enter.
    static std::function<void(TPassForm &)> choosing(const QString &user, const QString &password)
    {
        return [user, password](TPassForm &pass) {
            QComboBox *list = pass.DBLookupComboBox1;
            list->setFocus(); // clicked on
            const int at = list->findText(user, Qt::MatchExactly | Qt::MatchCaseSensitive);
            QVERIFY2(at >= 0, qPrintable(user));
            QTest::keyClick(list, Qt::Key_Home);
            for (int i = 0; i < at; ++i)
                QTest::keyClick(list, Qt::Key_Down);
            QCOMPARE(list->currentText(), user);
            QCOMPARE(pass.focusWidget(), pass.Password);
            typing(password)(pass);
        };
    }

    QString labelText(const char *name) const
    {
        auto *label = main->findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<missing>");
    }

    void tearDownApp()
    {
        main.reset();
        tearDown();
    }

    std::unique_ptr<THlavniForm> main;
    std::function<void(TPassForm &)> login;
    int logins = 0;
    int otherModals = 0;
};

} // namespace lerk::test
