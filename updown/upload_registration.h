#pragma once
// The registration of an uploaded file with the service ("tjwj.php"), which files the FTP
// server's copy into one of the member's folders.

#include <string>
#include <string_view>

namespace corvale::shell {
class App;
}

namespace corvale::updown {

// Sends the registration of the file at path (GBK) into folderId and tells whether the service
// filed it: its answer holds the marker (RegistrationConfirmed). An answer that never came (no
// connection, or a time-out before any byte) is no refusal: the service may have filed the file
// all the same, and uploading it again would file it twice. Then the folder's file list is
// looked at (its first and its last page), and a file of that name there whose file page gives
// the local file's MD5 counts as filed. Blocking, off the window thread (no pumping).
bool RegisterUpload(shell::App& app, const std::string& path, int folderId);

// True when the registration answer holds the service's success marker "INSERT INTO `wenjian`"
// (exact case, backquotes included).
bool RegistrationConfirmed(std::string_view answer);

// A name as a list page shows it, with the character references a page writes for "&", "<",
// ">" and quotes turned back into those characters.
std::string NameFromListPage(std::string_view pageName);

}  // namespace corvale::updown
