/*
 * Builds the program's about dialogs. AboutBox puts the program icon in the top-left cell of a
 * grid and stacks the given lines beside it, with an optional mailto link under them. An OK button
 * below spans both columns. Once everything is added, the dialog's size is fixed to its size hint,
 * and each showing recentres it on the primary screen. TOAplikaciForm and TAutorForm only pass
 * their own object name, caption, lines and mail to it.
 */
#include "AboutBox.h"

#include "AppIcon.h"
#include "AppInfo.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace lerk {

AboutBox::AboutBox(const QString &objectName, const QString &caption, const QStringList &lines,
                   const QString &mail, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    auto *layout = new QGridLayout(this);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setPixmap(AppIcon::programPixmap(64));
    layout->addWidget(icon, 0, 0, Qt::AlignTop);
    auto *text = new QVBoxLayout;
    // n counts labels from 1 and is incremented while the object name is made, so the first label
    // is Label1. The test n == 2 right after therefore picks exactly that first label for the bold
    // font two points larger.
    int n = 1;
    for (const QString &line : lines) {
        auto *label = new QLabel(line, this);
        label->setObjectName(QStringLiteral("Label%1").arg(n++));
        if (n == 2) {
            QFont f = label->font();
            f.setBold(true);
            f.setPointSize(f.pointSize() + 2);
            label->setFont(f);
        }
        text->addWidget(label);
    }
    if (!mail.isEmpty()) {
        // The address is HTML-escaped before it goes into both the href and the shown text; an
        // empty mail adds no link at all.
        auto *link =
            new QLabel(QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(mail.toHtmlEscaped()), this);
        link->setObjectName(QStringLiteral("LinkLabel1"));
        link->setOpenExternalLinks(true);
        text->addWidget(link);
    }
    layout->addLayout(text, 0, 1);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 1, 0, 1, 2, Qt::AlignHCenter);
    // Esc is QDialog's reject: the same button closes the box either way.
    setFixedSize(sizeHint());
}

void AboutBox::showEvent(QShowEvent *event)
{
    // The base handling runs first, so the dialog's size is settled before the move. Its centre
    // then goes to the centre of the screen's available area; with no primary screen the dialog
    // stays where it is.
    QDialog::showEvent(event);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TOAplikaciForm::TOAplikaciForm(QWidget *parent)
    : AboutBox(QStringLiteral("OAplikaciForm"), QStringLiteral("O aplikaci"),
               {AppInfo::Name, QStringLiteral("Verze ") + AppInfo::Version, QStringLiteral("© 2008"),
                QStringLiteral("Evidence závad silnic."),
                QStringLiteral("Určeno pro Správy a údržby silnic ČR.")},
               QString(), parent)
{}

TAutorForm::TAutorForm(QWidget *parent)
    : AboutBox(QStringLiteral("AutorForm"), QStringLiteral("Autor programu"),
               {AppInfo::Name + QLatin1Char('.'), QStringLiteral("Verze 2008 / R2.30"), AppInfo::AuthorName,
                AppInfo::AuthorPhone},
               AppInfo::AuthorMail, parent)
{}

} // namespace lerk
