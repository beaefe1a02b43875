#pragma once

#include <QString>
#include <QTextStream>

// One line per measured value for tools/run-benchmarks.sh, which gathers every value of a
// figure over all runs into one row of its table. The goal is "-" (none), "<N" (every value
// under N) or "±N" (every value within N either way).
inline void reportValue(QTextStream& out, const QString& figure, const QString& unit,
                        const QString& goal, double value)
{
    out << "RESULT\t" << figure << '\t' << unit << '\t' << goal << '\t'
        << QString::number(value, 'f', 4) << '\n';
}
