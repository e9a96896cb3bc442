#pragma once

#include <QDialog>

class QPushButton;

namespace lerk {

class DateEdit;
class TDataModule1;
class Ui;

// The period window of the reports S1 to S3: two dates kept in the workstation's PARAM row. Closing it,
// by its button or otherwise, is the confirmation; it stays open until both dates are valid, then
// stores them and hands on the period as a selection condition.
class TObdobiForm : public QDialog
{
    Q_OBJECT
public:
    TObdobiForm(TDataModule1 &dataModule, Ui &ui, QWidget *parent = nullptr);
    ~TObdobiForm() override;

    // The closing steps; false (after telling the person why) when a date is missing or no date.
    bool FormClose();
    // " AND (DATUM>='from') AND (DATUM<='to')", set by a successful close.
    QString selectionCondition() const { return m_condition; }

    DateEdit *DatumOd = nullptr; // "Od data:" on PARAM.DatumPrOd
    DateEdit *DatumDo = nullptr; // "Do data:" on PARAM.DatumPrDo
    QPushButton *SpeedButton1 = nullptr;

public slots:
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TDataModule1 &m_dm;
    Ui &m_ui;
    QString m_condition;
    bool m_closing = false;
};

} // namespace lerk
