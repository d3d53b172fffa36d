#pragma once
// Entries read from the service's pages as the items of a list or combo box.

#include <vector>

#include "files/page_readers.h"
#include "platform/gui/ui.h"

namespace corvale::files {

inline std::vector<gui::Item> ToItems(const std::vector<Entry>& entries) {
    std::vector<gui::Item> items;
    items.reserve(entries.size());
    for (const Entry& entry : entries) items.push_back({entry.name, entry.id});
    return items;
}

}  // namespace corvale::files
