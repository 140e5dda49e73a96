#pragma once
// File names of the load and save workflows.
#include <QString>

#include <string>

// The name with its extension (from the last dot of the file name) replaced by ext; a name
// without a dot gets ext appended.
QString ChangeFileExt(const QString& path, const QString& ext);
// The temporary file beside a chosen file: its extension replaced by ext. A chosen file whose
// extension already is ext gets ext appended instead, so a file is never decoded or encoded
// into itself and the user's file is never deleted as a temporary one.
QString TemporaryFileName(const QString& chosen, const QString& ext);
// A path as the C library wants it.
std::string LocalPath(const QString& path);

// Removes a file when it goes out of scope, whatever ended the scope.
class RemoveOnExit {
public:
    explicit RemoveOnExit(QString path) : path_(std::move(path)) {}
    ~RemoveOnExit();
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;

private:
    QString path_;
};

// A place to write a new version of a file so that it replaces the file in one step: a file of
// the same name in a fresh hidden folder beside it. Commit moves it over the file; the folder
// goes when the object does.
class StagedTarget {
public:
    explicit StagedTarget(const QString& target);
    ~StagedTarget();
    StagedTarget(const StagedTarget&) = delete;
    StagedTarget& operator=(const StagedTarget&) = delete;
    const QString& Path() const { return staged_; }
    // Replaces the target with the staged file; throws "Cannot create file ..." on failure.
    void Commit() const;

private:
    QString target_;
    QString folder_;
    QString staged_;
};
