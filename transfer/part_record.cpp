/*
 * Stores each PartRecord as a small text file: a fixed first line, then one "key value" line per
 * field and one "written start end" line per range, with Escape keeping every value on a single
 * line. SaveRecord writes the text beside the record and renames it over it. LoadRecord and
 * ListRecords read it back through Parse, which rejects a record without an address, an absolute
 * part path or a final name, and sorts the ranges. The record's file name is a hash of the part
 * file's path, so LoadRecord and RemoveRecord check that the record read names that same part
 * file.
 */
#include "transfer/part_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace corvale::transfer::detail {

namespace {

namespace fs = std::filesystem;

// A file whose first line differs from this is not read as a record at all.
constexpr char kFirstLine[] = "corvale-part-record 1";
constexpr char kSuffix[] = ".part-record";

// Values are written on one line each: "%", CR and LF are escaped, all other bytes stay.
std::string Escape(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '%')
            out += "%25";
        else if (c == '\n')
            out += "%0A";
        else if (c == '\r')
            out += "%0D";
        else
            out += c;
    }
    return out;
}

std::string Unescape(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Only the three escapes that Escape writes are decoded; any other "%" stays as it is, so
        // "%41" remains three characters.
        if (value[i] == '%' && i + 2 < value.size()) {
            const std::string code = value.substr(i + 1, 2);
            if (code == "25" || code == "0A" || code == "0D") {
                out += code == "25" ? '%' : code == "0A" ? '\n' : '\r';
                i += 2;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

// FNV-1a: a stable name for the part file's record (the record names its part file itself, so
// a collision is recognised on reading).
std::string PathHash(const fs::path& partFile) {
    // The 64-bit FNV-1a starting value and multiplier; the same path always gives the same 16 hex
    // digits, so a part file's record is found again after a restart.
    std::uint64_t hash = 1469598103934665603ULL;
    for (unsigned char byte : partFile.string()) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        // A write of zero bytes also counts as a failure, so the loop cannot spin without
        // progress.
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

std::string Serialize(const PartRecord& record) {
    std::ostringstream out;
    out << kFirstLine << "\n";
    out << "url " << Escape(record.url) << "\n";
    out << "part " << Escape(record.partFile.string()) << "\n";
    out << "final " << Escape(record.finalFile.string()) << "\n";
    out << "size " << record.size << "\n";
    out << "etag " << Escape(record.etag) << "\n";
    out << "last-modified " << Escape(record.lastModified) << "\n";
    for (const auto& [start, end] : record.written)
        out << "written " << start << " " << end << "\n";
    return out.str();
}

std::optional<PartRecord> Parse(const std::string& bytes) {
    std::istringstream in(bytes);
    std::string line;
    if (!std::getline(in, line) || line != kFirstLine) return std::nullopt;
    PartRecord record;
    while (std::getline(in, line)) {
        // The key is the text before the first blank, and a line without a blank has an empty
        // value; unknown keys are passed over.
        const std::size_t blank = line.find(' ');
        const std::string key = line.substr(0, blank);
        const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (key == "url") {
            record.url = Unescape(value);
        } else if (key == "part") {
            record.partFile = Unescape(value);
        } else if (key == "final") {
            record.finalFile = Unescape(value);
        } else if (key == "size") {
            // std::stoll throws on a non-number or an out-of-range value, and ReadRecordFile turns
            // that into nullopt.
            record.size = std::stoll(value);
        } else if (key == "etag") {
            record.etag = Unescape(value);
        } else if (key == "last-modified") {
            record.lastModified = Unescape(value);
        } else if (key == "written") {
            std::istringstream numbers(value);
            std::int64_t start = -1, end = -1;
            // A malformed or reversed range rejects the whole record rather than just its line; an
            // empty range (start == end) is accepted.
            if (!(numbers >> start >> end) || start < 0 || end < start) return std::nullopt;
            record.written.emplace_back(start, end);
        }
    }
    if (record.url.empty() || !record.partFile.is_absolute() || record.finalFile.empty())
        return std::nullopt;
    // A written range while the size is unknown (-1) rejects the record, as does one reaching past
    // the size.
    for (const auto& range : record.written)
        if (record.size < 0 || range.second > record.size) return std::nullopt;
    // Sorted by start, then end, which missing() needs in order to walk the ranges once.
    std::sort(record.written.begin(), record.written.end());
    return record;
}

std::optional<PartRecord> ReadRecordFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    try {
        return Parse(bytes.str());
    } catch (const std::exception&) {  // a number out of range
        return std::nullopt;
    }
}

}  // namespace

std::int64_t PartRecord::bytesWritten() const {
    std::int64_t total = 0;
    // Sums the range lengths: [0,10) and [20,25) give 15.
    for (const auto& [start, end] : written) total += end - start;
    return total;
}

std::vector<std::pair<std::int64_t, std::int64_t>> PartRecord::missing() const {
    std::vector<std::pair<std::int64_t, std::int64_t>> gaps;
    if (size < 0) return gaps;
    std::int64_t at = 0;
    for (const auto& [start, end] : written) {
        // at is the end of the covered prefix, and max keeps a nested range from moving it back.
        // With size 30 and ranges [0,10) and [20,25), this yields the gaps [10,20) and [25,30).
        if (start > at) gaps.emplace_back(at, start);
        at = std::max(at, end);
    }
    if (at < size) gaps.emplace_back(at, size);
    return gaps;
}

fs::path RecordFile(const fs::path& folder, const fs::path& partFile) {
    return folder / (PathHash(partFile) + kSuffix);
}

bool SaveRecord(const fs::path& folder, const PartRecord& record, bool durable) {
    std::error_code error;
    // Errors from making the folder and from chmod are not checked; a folder that cannot be used
    // shows up as the open below failing.
    fs::create_directories(folder, error);
    ::chmod(folder.c_str(), 0700);
    const fs::path file = RecordFile(folder, record.partFile);
    const fs::path temporary = file.string() + ".new";
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // The rename comes only after the whole text is written (and synced when durable), so the
    // record's name never points at a half-written file.
    const bool written = WriteAll(fd, Serialize(record)) && (!durable || ::fsync(fd) == 0);
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::optional<PartRecord> LoadRecord(const fs::path& folder, const fs::path& partFile) {
    std::optional<PartRecord> record = ReadRecordFile(RecordFile(folder, partFile));
    // A record for a different part file whose path hashes to the same name counts as no record.
    if (!record || record->partFile != partFile) return std::nullopt;
    return record;
}

void RemoveRecord(const fs::path& folder, const fs::path& partFile) {
    const std::optional<PartRecord> record = LoadRecord(folder, partFile);
    // Unlinks only a readable record that names partFile, so a hash collision leaves the other
    // file's record in place.
    if (record) ::unlink(RecordFile(folder, partFile).c_str());
}

std::vector<PartRecord> ListRecords(const fs::path& folder) {
    std::vector<PartRecord> records;
    std::error_code error;
    // An iteration error ends the listing with what was gathered so far; a missing folder gives an
    // empty list.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // Temporaries of a save in progress end in ".new", so they are skipped here.
        if (it->path().extension() != kSuffix) continue;
        std::optional<PartRecord> record = ReadRecordFile(it->path());
        // Records whose part file is gone, or is not a regular file, are left out of the list but
        // not deleted.
        if (record && fs::is_regular_file(record->partFile, error))
            records.push_back(std::move(*record));
    }
    return records;
}

}  // namespace corvale::transfer::detail
