#pragma once
// Drives the load and save workflows of the real window offscreen: plain tables are encoded with
// the stand-in codec tool into a temporary folder, and the dialogs answer from a script.
#include "ScriptedDialogs.h"
#include "TestFiles.h"

#include "TMemoryStream.h"

#include <QFile>
#include <QPushButton>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

inline QString Q(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }

// Runs the stand-in codec tool; true when it succeeded.
inline bool RunTool(const QStringList& args)
{
    return QProcess::execute(Q(testfiles::BuiltProgram("l2encdec.exe")), args) == 0;
}

// Encodes plain bytes into an encoded file at path.
inline void EncodeTo(const std::string& path, const testfiles::Bytes& plain)
{
    testfiles::WriteAll(path + ".plain", plain);
    ASSERT_TRUE(RunTool({QStringLiteral("-e"), QStringLiteral("413"), Q(path + ".plain"), Q(path)}));
    QFile::remove(Q(path + ".plain"));
}

// Decodes an encoded file and returns its plain bytes.
inline testfiles::Bytes DecodeFile(const std::string& path)
{
    const std::string plain = path + ".decoded";
    EXPECT_TRUE(RunTool({QStringLiteral("-d"), Q(path), Q(plain)}));
    testfiles::Bytes b = testfiles::ReadAll(plain);
    QFile::remove(Q(plain));
    return b;
}

// Empty when the bytes are equal; otherwise both sizes and the first offset where they differ,
// a short message where a whole file would not read.
inline std::string ByteDifference(const testfiles::Bytes& actual, const testfiles::Bytes& expected)
{
    if (actual == expected) return {};
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return std::to_string(actual.size()) + " bytes where " + std::to_string(expected.size()) +
           " were expected, first difference at offset " + std::to_string(at);
}

template <class Table>
testfiles::Bytes PlainBytes(Table& t)
{
    tables::TMemoryStream s;
    t.Write(s, nullptr);
    return s.Bytes();
}

// The window with the real stand-in codec tool beside it (a link in a folder of the test's own).
struct PageTest : ::testing::Test {
    testfiles::TempDir dir;
    Windows w{StandInToolFolder()};
    TMainForm& f = *w.form;
    QStringList statuses;

    void SetUp() override
    {
        f.SetDecimalSeparator('.');
        QObject::connect(f.StatusBar1, &TStatusBar::TextChanged, [this](const QString& t) { statuses << t; });
    }
    std::string File(const std::string& name) const { return dir.File(name); }
    // Answers the next file dialog with path.
    void Choose(const std::string& path) { w.dialogs.files.push_back(Q(path)); }
    void Cancel() { w.dialogs.files.push_back(QString()); }
    // The grid's rows as texts joined by "|", for compact comparison.
    static std::string Row(const TStringGrid& g, int r)
    {
        std::string s;
        for (int c = 0; c < g.ColCount(); ++c) s += (c ? "|" : "") + g.Cells(c, r);
        return s;
    }
    // The files in the temporary folder.
    QStringList Files() const
    {
        QStringList names;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names << Q(e.path().filename().string());
        names.sort();
        return names;
    }
};

// A folder holding a fake codec tool: a shell script run in place of the real one.
struct FakeTool {
    testfiles::TempDir dir;
    explicit FakeTool(const std::string& script)
    {
        const std::string path = dir.File("l2encdec.exe");
        const std::string text = "#!/bin/sh\n" + script + "\n";
        testfiles::WriteAll(path, testfiles::Bytes(text.begin(), text.end()));
        QFile::setPermissions(Q(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString Folder() const { return Q(dir.Path()) + QLatin1Char('/'); }
};
