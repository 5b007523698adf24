// The export's composition root: the desktop's lasting store, opened to be read only, and
// the archive's export format from the app. What the store could not read whole is said on
// standard error, with how many matches could be read, and the exit code is then 1.

#include "programs/export/ExportProgram.h"

#include <string>
#include <vector>

#include "app/MatchArchive.h"
#include "backends/desktop/SqliteLastingStore.h"
#include "backends/desktop/UserFolders.h"

namespace programs {

int runExport(const AppOptions& o, std::ostream& out, std::ostream& err) {
    std::string path = o.store.empty() ? desktop::UserFolders::fromEnvironment().storeFile() : o.store;
    std::vector<std::string> skipped;
    auto opened = desktop::SqliteLastingStore::open(
        path, [&](const std::string& line) { skipped.push_back(line); },
        desktop::SqliteLastingStore::Access::ReadOnly, desktop::fileRetryInterval, {app::archiveShelf});
    if (!opened) {
        err << "kestrelmark: " << opened.error().message << "\n";
        return 1;
    }
    // Written as it is read, a page of the store at a time: the export holds one page, however
    // large the archive.
    const std::int64_t written = app::exportArchive(
        *opened.value(),
        o.exportFormat == ExportSetting::Csv ? app::ExportFormat::Csv : app::ExportFormat::Json,
        [&](const std::string& chunk) {
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        },
        &skipped);
    out.flush();
    if (skipped.empty()) return 0;
    // What the file holds that was not read whole, then what of it could be.
    for (const std::string& line : skipped) err << "kestrelmark: " << line << "\n";
    if (written == 0)
        err << "kestrelmark: no match could be read\n";
    else
        err << "kestrelmark: wrote the " << written << (written == 1 ? " match" : " matches")
            << " that could be read\n";
    return 1;
}

}  // namespace programs
