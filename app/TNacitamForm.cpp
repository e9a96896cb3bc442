/*
 * A frameless splash window shown while the program loads its databases, with the program picture,
 * product name and version, a progress bar and a status strip, centred on the primary screen. The
 * loading code moves it forward through setGauge, which paints and lets pending non-input events
 * run so the bar moves even while loading keeps the event loop busy; gauge reads the current step
 * back.
 */
#include "TNacitamForm.h"

#include "AppIcon.h"
#include "AppInfo.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace lerk {

TNacitamForm::TNacitamForm(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_gauge(new QProgressBar(this))
{
    setObjectName(QStringLiteral("NacitamForm"));
    setWindowTitle(QStringLiteral("Start programu - načítám databáze"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xf4, 0xf6, 0xf8));
    setPalette(pal);

    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    auto *layout = new QVBoxLayout(frame);
    auto *top = new QHBoxLayout;
    auto *image = new QLabel(frame);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(AppIcon::programPixmap(128));
    top->addWidget(image);

    auto *versionBox = new QFrame(frame);
    versionBox->setObjectName(QStringLiteral("Panel2"));
    versionBox->setFrameShape(QFrame::StyledPanel);
    auto *versionLayout = new QVBoxLayout(versionBox);
    auto *product = new QLabel(QStringLiteral("WinLERK"), versionBox);
    product->setObjectName(QStringLiteral("Label1"));
    QFont big = product->font();
    big.setPointSize(big.pointSize() + 10);
    big.setBold(true);
    product->setFont(big);
    auto *version = new QLabel(AppInfo::Version, versionBox);
    version->setObjectName(QStringLiteral("Label2"));
    versionLayout->addWidget(product);
    versionLayout->addWidget(version);
    top->addWidget(versionBox, 0, Qt::AlignVCenter);
    layout->addLayout(top);

    m_gauge->setObjectName(QStringLiteral("Gauge1"));
    // The range is 0..5 and it starts at 1, so a first step shows as soon as the window appears;
    // setGauge(3), for example, fills three fifths.
    m_gauge->setRange(0, 5);
    m_gauge->setValue(1);
    m_gauge->setTextVisible(false);
    layout->addWidget(m_gauge);

    auto *bar = new QLabel(QStringLiteral("Načítám databáze ..."), frame);
    bar->setObjectName(QStringLiteral("Panel1"));
    bar->setAlignment(Qt::AlignCenter);
    bar->setAutoFillBackground(true);
    QPalette barPal = bar->palette();
    barPal.setColor(QPalette::Window, QColor(0x3b, 0x6e, 0xa5));
    barPal.setColor(QPalette::WindowText, Qt::white);
    bar->setPalette(barPal);
    bar->setMinimumHeight(26);
    layout->addWidget(bar);

    // Sizing the window to its layout first gives rect() its final size, so the centre offset
    // below is right.
    adjustSize();
    // With no primary screen the window is not moved.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TNacitamForm::setGauge(int value)
{
    m_gauge->setValue(value);
    // repaint draws at once, without waiting for the event loop; processEvents without user input
    // lets pending events through while clicks and keys are not handled during loading.
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

int TNacitamForm::gauge() const
{
    return m_gauge->value();
}

} // namespace lerk
