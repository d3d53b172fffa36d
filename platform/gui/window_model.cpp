/*
 * Keeps the window definitions and the live state of each created window, built from its
 * definition with captions, texts and entries converted by text::Gbk. Creation and takeSerial draw
 * from one counter, so window serials and blocker sequences share a single ordering that blocking
 * and box ownership rely on. Every access to the live windows takes mutex_. Readers get copies
 * (window, control, windows), while the private find returns pointers and expects the caller to
 * hold mutex_.
 */
#include "platform/gui/window_model.h"

#include <algorithm>

#include "text/charset.h"

namespace corvale::gui {

const ControlState* WindowState::control(const std::string& name) const {
    auto it = index.find(name);
    return it == index.end() ? nullptr : &controls[it->second];
}

ControlState* WindowState::control(const std::string& name) {
    auto it = index.find(name);
    return it == index.end() ? nullptr : &controls[it->second];
}

// Outside means no overlap with 0..width by 0..height. With a container 100 wide, left 100 is
// outside; left -20 with width 20 ends at 0 and is outside; width 21 overlaps.
bool OutsideContainer(const Rect& rect, int containerWidth, int containerHeight) {
    return rect.left >= containerWidth || rect.top >= containerHeight ||
           rect.left + rect.width <= 0 || rect.top + rect.height <= 0;
}

WindowModel::WindowModel(std::vector<WindowDef> definitions)
    : definitions_(std::move(definitions)) {}

const WindowDef* WindowModel::definition(const std::string& win) const {
    for (const WindowDef& def : definitions_) {
        if (def.name == win) return &def;
    }
    return nullptr;
}

const MenuDef* WindowModel::menu(const std::string& win, const std::string& heading) const {
    const WindowDef* def = definition(win);
    if (!def) return nullptr;
    for (const MenuDef& m : def->menus) {
        if (m.heading == heading) return &m;
    }
    return nullptr;
}

WindowState WindowModel::build(const WindowDef& def) const {
    WindowState w;
    w.name = def.name;
    w.title = text::Gbk(def.title);
    w.width = def.width;
    w.height = def.height;
    w.modal = def.modal;
    w.controls.reserve(def.controls.size());
    for (const ControlDef& d : def.controls) {
        ControlState c;
        c.name = d.name;
        c.kind = d.kind;
        c.rect = d.rect;
        c.tab = d.tab;
        // -1 marks a control that is not on a tab page.
        c.tabPage = d.tab.empty() ? -1 : d.tabPage;
        c.markedVisible = d.visible;
        c.enabled = d.enabled;
        c.readOnly = d.readOnly;
        c.password = d.password;
        c.mouseTransparent = d.mouseTransparent;
        c.multiLine = d.multiLine;
        c.hScroll = d.hScroll;
        c.vScroll = d.vScroll;
        // Negative timer intervals become 0; non-timers always get 0.
        c.interval = d.kind == ControlKind::Timer ? std::max(0, d.interval) : 0;
        if (d.kind == ControlKind::Tab) {
            // For a tab control, items are page captions and the first page is selected, or -1
            // when there are none.
            for (const std::string& caption : d.items) c.pages.push_back(text::Gbk(caption));
            c.selection = c.pages.empty() ? -1 : 0;
        } else {
            c.text = text::Gbk(d.text);
            for (const std::string& entry : d.items) c.items.push_back({text::Gbk(entry), 0});
            // An out-of-range design selection is ignored and the default is kept.
            if (d.selection >= 0 && d.selection < static_cast<int>(c.items.size())) {
                c.selection = d.selection;
            }
        }
        // A duplicate name overwrites the index, leaving the earlier control in controls but
        // unreachable by name.
        w.index[c.name] = w.controls.size();
        w.controls.push_back(std::move(c));
    }
    // Placement: against the window's design size, or the tab control's for controls on a page.
    for (ControlState& c : w.controls) {
        int width = w.width;
        int height = w.height;
        if (!c.tab.empty()) {
            const ControlState* tab = w.control(c.tab);
            // A missing tab gives a 0 by 0 container, so any control with left at 0 or more counts
            // as outside.
            width = tab ? tab->rect.width : 0;
            height = tab ? tab->rect.height : 0;
        }
        c.outsideContainer = c.kind != ControlKind::Timer && OutsideContainer(c.rect, width, height);
    }
    return w;
}

// Returns 0 for an undefined or already created window; otherwise it returns the new serial.
std::uint64_t WindowModel::create(const std::string& win) {
    const WindowDef* def = definition(win);
    if (!def) return 0;
    WindowState built = build(*def);  // the GBK conversions happen outside the lock
    std::lock_guard lock(mutex_);
    // The existence check is made under the lock after building, so when two threads create the
    // same window only one is stored.
    if (windows_.count(win)) return 0;
    built.serial = nextSerial_++;
    std::uint64_t serial = built.serial;
    windows_.emplace(win, std::move(built));
    return serial;
}

bool WindowModel::remove(const std::string& win) {
    std::lock_guard lock(mutex_);
    return windows_.erase(win) > 0;
}

bool WindowModel::setWindowVisible(const std::string& win, bool visible) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(win);
    // Returns false for a missing window or no change, so callers react only to real changes.
    if (it == windows_.end() || it->second.visible == visible) return false;
    it->second.visible = visible;
    return true;
}

void WindowModel::setWindowModal(const std::string& win, bool modal) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(win);
    if (it != windows_.end()) it->second.modal = modal;
}

std::uint64_t WindowModel::takeSerial() {
    std::lock_guard lock(mutex_);
    return nextSerial_++;
}

bool WindowModel::exists(const std::string& win) const {
    std::lock_guard lock(mutex_);
    return windows_.count(win) > 0;
}

std::uint64_t WindowModel::serial(const std::string& win) const {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(win);
    // A missing window reads as serial 0.
    return it == windows_.end() ? 0 : it->second.serial;
}

bool WindowModel::windowVisible(const std::string& win) const {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(win);
    return it != windows_.end() && it->second.visible;
}

std::optional<WindowState> WindowModel::window(const std::string& win) const {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(win);
    if (it == windows_.end()) return std::nullopt;
    return it->second;
}

// Summaries carry no controls. The sort by serial, oldest first, is what boxOwnerNow's reverse
// walk depends on.
std::vector<WindowState> WindowModel::windows() const {
    std::vector<WindowState> out;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [name, w] : windows_) {
            WindowState summary;
            summary.name = w.name;
            summary.title = w.title;
            summary.width = w.width;
            summary.height = w.height;
            summary.visible = w.visible;
            summary.modal = w.modal;
            summary.serial = w.serial;
            out.push_back(std::move(summary));
        }
    }
    std::sort(out.begin(), out.end(),
              [](const WindowState& a, const WindowState& b) { return a.serial < b.serial; });
    return out;
}

std::optional<ControlState> WindowModel::control(const std::string& win,
                                                 const std::string& ctl) const {
    std::lock_guard lock(mutex_);
    const ControlState* c = find(win, ctl);
    if (!c) return std::nullopt;
    return *c;
}

// The caller holds mutex_; the pointer stays valid until that window is removed.
const ControlState* WindowModel::find(const std::string& win, const std::string& ctl) const {
    auto it = windows_.find(win);
    return it == windows_.end() ? nullptr : it->second.control(ctl);
}

ControlState* WindowModel::find(const std::string& win, const std::string& ctl) {
    auto it = windows_.find(win);
    return it == windows_.end() ? nullptr : it->second.control(ctl);
}

}  // namespace corvale::gui
