/*
 * Small builders shared by the catalogue windows: a grid column made from a field name and an
 * alignment, and a push button added to a window's toolbar.
 */
#include "CatalogueParts.h"

#include "CatalogueWindow.h"
#include "GridPanel.h"

#include <QPushButton>

namespace lerk::catalogue {

GridColumn column(const char *field, Qt::Alignment alignment)
{
    GridColumn c;
    c.field = QString::fromLatin1(field);
    c.alignment = alignment;
    return c;
}

QPushButton *addToolbarButton(CatalogueWindow &window, const char *objectName, const QString &text,
                              const QString &toolTip)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setToolTip(toolTip);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::NoFocus);
    // The button goes into the panel's toolbar; the pointer is returned so the caller can connect
    // its click.
    window.panel()->addToolbarWidget(button);
    return button;
}

} // namespace lerk::catalogue
