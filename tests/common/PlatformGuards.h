#pragma once

// Guards for the seams of the platform layer (see TestGuards.h for the rules they follow).

#include "platform/FelicaLib.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// The card reader the program opens: a backend named as in install.ini ("file:PATH", "none",
// "pcsc", ...) instead of the installation's own; install.ini decides again when the guard goes.
class CardReaderGuard
{
public:
    explicit CardReaderGuard(const QString& backend) { Set(backend); }
    ~CardReaderGuard() { SetCardReaderBackend(QString()); }
    CardReaderGuard(const CardReaderGuard&) = delete;
    CardReaderGuard& operator=(const CardReaderGuard&) = delete;

    void Set(const QString& backend) { SetCardReaderBackend(backend); }
};

// The "file:" reader: a card lies on the reader while the file holds its IDm.
class CardFileGuard : public CardReaderGuard
{
public:
    explicit CardFileGuard(const QString& path) : CardReaderGuard(QStringLiteral("file:") + path), FPath(path)
    {
    }
    ~CardFileGuard() { Lift(); }

    QString Path() const { return FPath; }
    // Lays a card (its IDm in hexadecimal, or any content a test wants the reader to see).
    bool Put(const QByteArray& content) const
    {
        QFile f(FPath);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        return f.write(content) == content.size();
    }
    bool Put(const QString& cardId) const { return Put(cardId.toLatin1()); }
    void Lift() const { QFile::remove(FPath); }

private:
    QString FPath;
};
