// The file-list page reading against a bare Boost.Regex loop with the same pattern.
//
//   file_list_parse_bench page ENTRIES well-formed|no-last-literal PAGE_FILE PATTERN_FILE
//       writes a file-list page (GBK) shaped like the service's, and the entry pattern
//   file_list_parse_bench ours PAGE_FILE     reads it as the client does (ReadFileListPage)
//   file_list_parse_bench bare PAGE_FILE     a plain regex_iterator loop over the page
//
// A "no-last-literal" page has entries that lack the pattern's last literal ("下载量："), the
// page on which a plain backtracking search turns quadratic. Each run prints the matches found
// and the time spent reading the page (the file itself is loaded before the clock starts).

#include <boost/regex.hpp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "bench/bench_clock.h"
#include "files/page_readers.h"
#include "text/charset.h"

namespace {

using corvale::text::Gbk;

// The initial texts of the main window's section-marker and entry-pattern fields.
const std::string kSectionMarker = R"(</script><div style="margin-bottom:3px;  height:30px;" id="c)";
std::string EntryPattern() {
    return Gbk(R"(<div style="float:left;">.*?&nbsp;.*?&nbsp.*?&nbsp;下载量：.*?)");
}

std::string ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "file_list_parse_bench: cannot read %s\n", path);
        std::exit(1);
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const char* path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) {
        std::fprintf(stderr, "file_list_parse_bench: cannot write %s\n", path);
        std::exit(1);
    }
}

std::string Page(long entries, bool wellFormed) {
    const std::string countLabel = Gbk(wellFormed ? "&nbsp;下载量：" : "&nbsp;下载次数：");
    std::ostringstream page;
    page << "<html><head><meta charset=\"gbk\"><title>" << Gbk("文件列表")
         << "</title></head><body>\n<script type=\"text/javascript\">var yms = 0;</script>"
         << "<div style=\"margin-bottom:3px;  height:30px;\" id=\"cdh\">demo" << Gbk("的文件：总共有")
         << (entries + 9) / 10 << Gbk("页，当前第0页。") << "</div>\n";
    for (long i = 0; i < entries; ++i) {
        page << "<div style=\"float:left;\"><a href=\"ym.php?pid=" << 100000 + i
             << "\" target=\"_blank\" style=\"margin-left:5px;\">" << Gbk("资料") << i
             << ".rar&nbsp;</a></div><div style=\"float:right;\">" << (i % 900) + 1
             << ".5 MB&nbsp;2024-05-0" << i % 9 + 1 << " 10:00:00" << countLabel << i % 97
             << "</div><div style=\"clear:both;\"></div>\n";
    }
    page << "</body></html>\n";
    return page.str();
}

int Ours(const std::string& page) {
    const std::string pattern = EntryPattern();
    corvale::bench::Stopwatch stopwatch;
    const corvale::files::FileListPage read =
        corvale::files::ReadFileListPage(page, kSectionMarker, pattern);
    const double ms = stopwatch.ElapsedMs();
    corvale::bench::PrintReport({{"matches", std::to_string(read.files.size())},
                                 {"pages", std::to_string(read.pageCount)},
                                 {"ms", std::to_string(ms)}});
    return 0;
}

int Bare(const std::string& page) {
    const std::string pattern = EntryPattern();
    corvale::bench::Stopwatch stopwatch;
    const boost::regex re(pattern, boost::regex::perl | boost::regex::mod_s | boost::regex::no_mod_m);
    long matches = 0;
    for (boost::sregex_iterator it(page.begin(), page.end(), re), end; it != end; ++it) ++matches;
    const double ms = stopwatch.ElapsedMs();
    corvale::bench::PrintReport({{"matches", std::to_string(matches)}, {"ms", std::to_string(ms)}});
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "page" && argc == 6) {
        const std::string kind = argv[3];
        if (kind != "well-formed" && kind != "no-last-literal") return 2;
        WriteAll(argv[4], Page(std::atol(argv[2]), kind == "well-formed"));
        WriteAll(argv[5], EntryPattern());
        return 0;
    }
    if (mode == "ours" && argc == 3) return Ours(ReadAll(argv[2]));
    if (mode == "bare" && argc == 3) return Bare(ReadAll(argv[2]));
    std::fprintf(stderr,
                 "usage: file_list_parse_bench page ENTRIES well-formed|no-last-literal PAGE "
                 "PATTERN\n       file_list_parse_bench ours|bare PAGE\n");
    return 2;
}
