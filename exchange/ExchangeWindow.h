#pragma once

#include "ExchangeOps.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace lerk {

class DirectoryEdit;
class TDataModule1;
class Ui;

// What the exchange windows share: the top panel with the directory chooser bound to a remembered
// directory of the workstation ("Export" or "Import"), the body the window fills, the close button and
// the six-step gauge along the bottom edge. Failures of a run reach the person through the Ui.
class ExchangeWindow : public QDialog
{
    Q_OBJECT
public:
    struct Settings
    {
        QString objectName;
        QString caption;
        int helpContext = 0;
        QString directoryLabel; // e.g. "Exportovat do :"
        QString paramField;     // "Export" or "Import"
    };

    ExchangeWindow(TDataModule1 &dataModule, Ui &ui, const Settings &settings, QWidget *parent = nullptr);
    ~ExchangeWindow() override;

    // Stores the chooser's text as the remembered directory.
    void DirectoryEdit1Change();
    void setGauge(int step);
    // What the window does when it closes, however it is closed.
    virtual void FormClose() {}

    QWidget *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    DirectoryEdit *DirectoryEdit1 = nullptr;
    QProgressBar *Gauge1 = nullptr;

public slots:
    void done(int result) override;

protected:
    // Runs a step of the window; an engine failure goes to the error box, never out of a slot.
    template <typename F> void guarded(F &&f);
    QVBoxLayout *body() const { return m_body; }
    // The button "&Zavřít" (hint "Zavřít formulář") under the given name; it closes the window.
    QPushButton *closeButton(const char *name, QWidget *parent);
    // A button of a run, with its caption and hint.
    QPushButton *runButton(const char *name, const QString &caption, const QString &hint);
    TDataModule1 &dataModule() const { return m_dm; }
    Ui &ui() const { return m_ui; }

    TDataModule1 &m_dm;
    Ui &m_ui;

private:
    Settings m_settings;
    QVBoxLayout *m_body = nullptr;
};

// What both import windows share: the heading, the run button, the labels of the two copies and the
// close button; which import runs is the subclass's.
class ImportWindow : public ExchangeWindow
{
    Q_OBJECT
public:
    ImportWindow(TDataModule1 &dataModule, Ui &ui, const Settings &settings, const QString &heading,
                 const QString &hint, QWidget *parent = nullptr);
    ~ImportWindow() override;

    // The import run; false when it was refused or failed.
    bool BitBtn1Click();

    QLabel *Label2 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *BitBtn2 = nullptr;

protected:
    virtual bool runImport(ExchangeOps &ops, QString &dir, const ExchangeOps::Gauge &gauge) = 0;
};

} // namespace lerk

#include "EngineError.h"
#include "Ui.h"

namespace lerk {

template <typename F> void ExchangeWindow::guarded(F &&f)
{
    try {
        f();
    } catch (const EngineError &e) {
        m_ui.setBusy(false);
        if (!e.isSilent())
            m_ui.error(e.message());
    } catch (const std::exception &e) {
        m_ui.setBusy(false);
        m_ui.error(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace lerk
