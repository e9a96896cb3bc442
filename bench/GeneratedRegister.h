#pragma once

// A register of generated protocols in a scratch directory, behind the program's two aliases, for the
// benchmarks that need the whole schema and realistic data.

#include "BenchUtil.h"
#include "DataGenerator.h"
#include "DefaultAliases.h"
#include "Schema.h"
#include "Session.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace bench {

struct GeneratedRegister
{
    explicit GeneratedRegister(int protocols)
    {
        QDir(tmp.path()).mkpath(QStringLiteral("data"));
        QDir(tmp.path()).mkpath(QStringLiteral("dataLO"));
        session = std::make_unique<lerk::Session>(tmp.filePath(QStringLiteral("config")));
        session->aliases().add(lerk::DataAlias, QStringLiteral("SQLITE"),
                               {QStringLiteral("PATH=") + tmp.filePath(QStringLiteral("data"))});
        session->aliases().add(lerk::LocalAlias, QStringLiteral("SQLITE"),
                               {QStringLiteral("PATH=") + tmp.filePath(QStringLiteral("dataLO"))});
        lerk::ensureSchema(*session);
        lerk::GeneratorOptions options;
        options.protocols = protocols;
        generatedIn = bench::seconds([&] { generated = lerk::generateData(*session, options); });
    }

    // What the report opens with: how much was generated and how long it took.
    QString summary() const
    {
        return QStringLiteral("Defects: %1 in %2 protocols (generated in %3 s)\n")
            .arg(generated.defects)
            .arg(generated.protocols)
            .arg(QString::number(generatedIn, 'f', 1));
    }

    QTemporaryDir tmp;
    std::unique_ptr<lerk::Session> session;
    lerk::GeneratorResult generated;
    double generatedIn = 0;
};

} // namespace bench
