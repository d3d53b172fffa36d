#pragma once
// Internal to the download facility: the record of a download that can be continued. While a
// download runs, its bytes go to "<final name>.part" and this record says which of them are
// written, so that a later start of the same address into the same place fetches only the rest
// and checks that the server still serves the same file.
//
// Records live in a folder of their own (the facility is given it), one file per part file,
// named after a hash of the part file's path. A record is replaced as a whole (written beside,
// renamed over), so a reader finds the old or the new one, never a mix. A durable record (the
// task stopped, failed or completed) is written after the part file's bytes have reached the
// disk, and is itself synced; one written on the way claims the bytes written so far, which a
// killed program leaves in the system's cache.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvale::transfer::detail {

struct PartRecord {
    std::string url;                  // as the task gave it (before any redirect)
    std::filesystem::path partFile;   // absolute
    std::filesystem::path finalFile;  // the name the part file takes once complete
    std::int64_t size = -1;           // total bytes; -1 while unknown
    std::string etag;                 // the server's validators of the first answer
    std::string lastModified;
    std::vector<std::pair<std::int64_t, std::int64_t>> written;  // [start, end), sorted

    std::int64_t bytesWritten() const;
    // The byte ranges [start, end) of [0, size) not yet written; empty when size is unknown.
    std::vector<std::pair<std::int64_t, std::int64_t>> missing() const;
};

// Where the record of partFile lives in folder.
std::filesystem::path RecordFile(const std::filesystem::path& folder,
                                 const std::filesystem::path& partFile);

// Writes the record of record.partFile into folder (made when missing, mode 0700), synced to the
// disk when durable. False when it could not be written; an older record then stays as it was.
bool SaveRecord(const std::filesystem::path& folder, const PartRecord& record, bool durable = true);
// The record of partFile; nullopt when there is none or it cannot be read.
std::optional<PartRecord> LoadRecord(const std::filesystem::path& folder,
                                     const std::filesystem::path& partFile);
void RemoveRecord(const std::filesystem::path& folder, const std::filesystem::path& partFile);

// Every readable record in folder whose part file still exists.
std::vector<PartRecord> ListRecords(const std::filesystem::path& folder);

}  // namespace corvale::transfer::detail
