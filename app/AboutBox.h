#pragma once

#include <QDialog>
#include <QStringList>

namespace lerk {

// The common shape of the two about boxes: a small fixed dialog, centred on the screen, with the
// program icon, lines of text and an OK button that is both default and cancel button.
class AboutBox : public QDialog
{
    Q_OBJECT
public:
    AboutBox(const QString &objectName, const QString &caption, const QStringList &lines, const QString &mail,
             QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
};

class TOAplikaciForm : public AboutBox
{
    Q_OBJECT
public:
    explicit TOAplikaciForm(QWidget *parent = nullptr);
};

class TAutorForm : public AboutBox
{
    Q_OBJECT
public:
    explicit TAutorForm(QWidget *parent = nullptr);
};

} // namespace lerk
