#pragma once
// Reads a CSV and a JSON export back with Python's csv and json modules, as
// another program would: {"csv": [[...], ...], "json": [...]}; an empty
// object when python3 failed.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

inline QJsonObject ReadExportsBack(const QString &csvName, const QString &jsonName)
{
    static const char *script = R"(
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f))
with open(sys.argv[2], encoding='utf-8') as f:
    objs = json.load(f)
json.dump({'csv': rows, 'json': objs}, sys.stdout)
)";
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), csvName, jsonName});
    if (!python.waitForFinished(30000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}
