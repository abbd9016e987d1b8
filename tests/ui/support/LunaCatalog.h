#pragma once

#include "FakeCatalogYtDlp.h"
#include "FakeHttpServer.h"

#include <QStringList>
#include <QTemporaryDir>

// A fake catalog on 127.0.0.1 that answers every search with three songs called "Luna", two by one artist,
// each resolving to the same 30 s tone served beside it: the whole window can search, open an artist and play.
class LunaCatalog
{
public:
    static const QStringList videoIDs;

    // Closes every other service and points the application's catalog and resolver here, before it starts;
    // false, with the reason logged, when the tone or the resolver could not be put in place.
    [[nodiscard]] bool install();
    // What the application asked of them.
    FakeHttpServer &catalog() { return m_catalog; }
    FakeCatalogYtDlp &ytdlp() { return m_ytdlp; }

private:
    QTemporaryDir m_resources;
    FakeHttpServer m_catalog;
    FakeHttpServer m_media;
    FakeCatalogYtDlp m_ytdlp;
};
