#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace lerk {

class THlavniForm;
class TDataModule1;
class Ui;

// The small dialog of the district and road reports: a label and a chooser bound to the workstation's
// PARAM row, "&Tisk sestavy" that prints and closes, "&Zavřít" that closes without printing. The PARAM
// row is stored when the dialog closes, so the choice is offered again next time.
class ReportChoiceDialog : public QDialog
{
    Q_OBJECT
public:
    ~ReportChoiceDialog() override;

    // The print of "&Tisk sestavy"; false when nothing was printed (the person has been told why) and
    // the dialog stays open.
    virtual bool BitBtn2Click() = 0;
    void FormActivate();

    QLabel *Label1 = nullptr;
    QPushButton *BitBtn2 = nullptr; // "&Tisk sestavy"
    QPushButton *BitBtn1 = nullptr; // "&Zavřít"

public slots:
    void done(int result) override;

protected:
    ReportChoiceDialog(THlavniForm &main, const QString &objectName, const QString &caption,
                       const QString &label);
    // Puts the chooser beside the label.
    void setChooser(QWidget *chooser);
    // A choice was made: on to "&Tisk sestavy" when it shows.
    void chosen();
    // The text of a PARAM field, after storing what the chooser holds when commit is set.
    QString paramText(const QString &field, bool commit = true);
    // Runs a step of the dialog; an error is shown, never passed on to Qt.
    bool guarded(const std::function<bool()> &step);

    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    virtual void commitChooser() {}

    THlavniForm &m_main;
    TDataModule1 &m_dm;
    Ui &m_ui;

private:
    bool m_printing = false;
};

} // namespace lerk
