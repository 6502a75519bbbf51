/*
 * Runs the lnkinfo tool on a shortcut and picks the wanted values out of its printed text.
 * ReadLnkInfo waits for the tool to end, keeps all output for messages, judges success, and lets
 * Field find each value by its label.
 */
#include "tests/support/LnkInfo.h"

#include <QProcess>
#include <QStringList>

namespace {

// The value of a line "\tName\t\t\t: value".
std::string Field(const QString& output, const QString& name) {
    for (const QString& line : output.split('\n')) {
        QString trimmed = line.trimmed();
        if (!trimmed.startsWith(name))
            continue;
        int colon = trimmed.indexOf(':');
        // The whole label must match, not just its start. Only the first colon divides, so "Local
        // path : C:\Games" gives "C:\Games" with the drive's colon kept.
        if (colon < 0 || trimmed.left(colon).trimmed() != name)
            continue;
        return trimmed.mid(colon + 1).trimmed().toStdString();
    }
    return {};
}

} // namespace

LnkInfo ReadLnkInfo(const std::filesystem::path& file) {
    LnkInfo info;
    QProcess process;
    process.start("lnkinfo", {QString::fromStdString(file.string())});
    // Also false when the tool could not be started; ok then stays false.
    if (!process.waitForFinished(120000)) {
        info.output = "lnkinfo (Debian package liblnk-utils) could not be run: " +
                      process.errorString().toStdString();
        return info;
    }
    QString out = QString::fromUtf8(process.readAllStandardOutput());
    QString err = QString::fromUtf8(process.readAllStandardError());
    info.output = (out + err).toStdString();
    const QString all = (out + err).toLower();
    // The words are sought in everything printed, the shortcut's own texts included, so a test's
    // shortcut should not contain them.
    info.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
              !all.contains("warning") && !all.contains("error") && !all.contains("unable");
    info.localPath = Field(out, "Local path");
    info.description = Field(out, "Description");
    info.workingDirectory = Field(out, "Working directory");
    return info;
}
