/*
 * Builds the push button that closes a window, with the style's close icon and the given object
 * name; auto-default is off, so Enter stays with the field.
 */
#include "CloseButton.h"

#include <QPushButton>
#include <QStyle>

namespace lerk {

QPushButton *makeCloseButton(QWidget *parent, const char *name)
{
    auto *b = new QPushButton(QStringLiteral("&Zavřít"), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QStringLiteral("Zavřít formulář"));
    b->setIcon(b->style()->standardIcon(QStyle::SP_DialogCloseButton));
    b->setAutoDefault(false);
    return b;
}

} // namespace lerk
