/*
 * Each dialog call is recorded in calls as a kind and a text, and its answer is dequeued from the
 * matching script queue. Once that queue is empty, the answer is No, cancel (nullopt) or an empty
 * path. Messages then run the whileShown hook, and each progress object sends every advance
 * through onProgress.
 */
#include "ScriptedUi.h"

namespace lerk {

void ScriptedUi::information(const QString &text)
{
    calls.append({QStringLiteral("information"), text});
    if (whileShown)
        whileShown(text);
}

void ScriptedUi::warning(const QString &text)
{
    calls.append({QStringLiteral("warning"), text});
    if (whileShown)
        whileShown(text);
}

void ScriptedUi::error(const QString &text)
{
    calls.append({QStringLiteral("error"), text});
    if (whileShown)
        whileShown(text);
}

bool ScriptedUi::question(const QString &text)
{
    calls.append({QStringLiteral("question"), text});
    return answers.isEmpty() ? false : answers.dequeue();
}

std::optional<QString> ScriptedUi::inputBox(const QString &caption, const QString &prompt, const QString &,
                                            bool)
{
    // Caption and prompt are recorded joined by '|'; the default text and the hidden flag are not
    // recorded.
    calls.append({QStringLiteral("input"), caption + QLatin1Char('|') + prompt});
    return inputs.isEmpty() ? std::nullopt : inputs.dequeue();
}

QString ScriptedUi::chooseDirectory(const QString &title, const QString &)
{
    calls.append({QStringLiteral("directory"), title});
    return paths.isEmpty() ? QString() : paths.dequeue();
}

QString ScriptedUi::chooseOpenFile(const QString &title, const QString &, const QString &)
{
    calls.append({QStringLiteral("openFile"), title});
    return paths.isEmpty() ? QString() : paths.dequeue();
}

QString ScriptedUi::chooseSaveFile(const QString &title, const QString &, const QString &)
{
    calls.append({QStringLiteral("saveFile"), title});
    return paths.isEmpty() ? QString() : paths.dequeue();
}

void ScriptedUi::beep()
{
    ++beeps;
}

void ScriptedUi::setBusy(bool busy)
{
    // Counts nesting: each setBusy(true) adds one and each false takes one away, so a balanced run
    // ends at 0.
    busyDepth += busy ? 1 : -1;
}

bool ScriptedUi::openFile(const QString &path)
{
    calls.append({QStringLiteral("open"), path});
    return fileOpens;
}

std::unique_ptr<Progress> ScriptedUi::startProgress(const QString &title, qint64 total)
{
    calls.append({QStringLiteral("progress"), title + QLatin1Char('|') + QString::number(total)});
    struct Scripted : Progress
    {
        explicit Scripted(ScriptedUi &ui) : ui(ui) {}
        // Holds a reference to this ScriptedUi, so the progress must not outlive it. onProgress is
        // read at every advance, so setting it after the start still takes effect.
        bool advance(qint64 done) override { return !ui.onProgress || ui.onProgress(done); }
        ScriptedUi &ui;
    };
    return std::make_unique<Scripted>(*this);
}

QStringList ScriptedUi::texts(const QString &kind) const
{
    QStringList out;
    for (const Call &c : calls)
        if (kind.isEmpty() || c.kind == kind)
            out << c.text;
    return out;
}

} // namespace lerk
