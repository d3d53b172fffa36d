/*
 * Looks up a control's initial text in the client's window definitions and returns it converted to
 * GBK, the form the page readers are given.
 */
#include "fields.h"

#include <cstdio>
#include <cstdlib>

#include "shell/config.h"
#include "text/charset.h"
#include "ui/client_windows.h"

namespace corvale::fuzz {

std::string Field(std::string_view window, std::string_view control) {
    // The definitions are built once, from a default Config, and reused by every later call.
    static const std::vector<gui::WindowDef> windows = ui::ClientWindows(shell::Config{});
    for (const gui::WindowDef& definition : windows) {
        if (definition.name != window) continue;
        for (const gui::ControlDef& field : definition.controls) {
            // A control with empty text does not match, so the search goes on and ends in the
            // abort if no other match follows.
            if (field.name == control && !field.text.empty()) return text::Gbk(field.text);
        }
    }
    std::fprintf(stderr, "no text for %.*s/%.*s\n", static_cast<int>(window.size()),
                 window.data(), static_cast<int>(control.size()), control.data());
    std::abort();
}

}  // namespace corvale::fuzz
