#pragma once
// Character references in the texts the client cuts out of a page ("&amp;", "&quot;", "&#20320;",
// "&#x4F60;"): a page writes them for characters that would otherwise be read as markup, so a
// name or text shown or used again must have them decoded. Thread-safe.

#include <string>
#include <string_view>

namespace corvale::text {

// The GBK text with every character reference decoded: the named references of HTML 4 (as
// libxml2 knows them, letter case significant) and numeric ones, decimal or hexadecimal, each
// ended by ";". "&nbsp;" becomes a blank, as GBK has no no-break space. A reference that names
// nothing, or a character GBK lacks, stays as it is, so nothing is lost. Decode once, after
// cutting a field out: decoding first could forge the markers the cut looks for.
std::string DecodeCharacterReferences(std::string_view gbkText);

}  // namespace corvale::text
