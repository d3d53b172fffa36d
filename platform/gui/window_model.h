#pragma once
// The window model: the one source of truth for every window and control property. Live windows
// are built from their definitions (texts converted to GBK once, at creation); a window created
// again starts from the definition's values.
//
// Thread contract: every member is safe from any thread. One lock guards all windows, so each
// call is applied whole and readers never see a half-made change. Lifecycle members (create,
// remove, setWindowVisible, setWindowModal) are meant for the Ui, which calls them on the window
// thread; front ends read snapshots.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gui/definition.h"
#include "platform/gui/ui.h"

namespace corvale::gui {

struct ControlState {
    std::string name;
    ControlKind kind = ControlKind::Label;
    Rect rect;
    std::string tab;   // tab control holding it, "" = on the window
    int tabPage = -1;  // its page on that tab control

    std::string text;  // GBK: edit content, or the caption of a label, button or check box
    bool markedVisible = true;
    bool outsideContainer = false;  // lies wholly outside its window or tab control
    bool enabled = true;
    bool readOnly = false;
    bool password = false;
    bool mouseTransparent = false;
    bool multiLine = false;
    bool hScroll = false;
    bool vScroll = false;
    bool checked = false;
    std::vector<Item> items;          // list and combo box entries
    std::vector<std::string> pages;   // tab control: page captions (GBK)
    int selection = -1;               // list/combo: selected entry; tab: current page
    int interval = 0;                 // timer, ms; 0 = stopped
    int progress = 0;                 // progress bar, 0..100
    std::string url;                  // HTML view address

    // Timers are never seen; other controls are hidden when marked so or placed outside.
    bool visible() const {
        return kind != ControlKind::Timer && markedVisible && !outsideContainer;
    }
    bool hasItems() const { return kind == ControlKind::ListBox || kind == ControlKind::ComboBox; }
};

struct WindowState {
    std::string name;
    std::string title;  // GBK
    int width = 0;
    int height = 0;
    bool visible = false;
    bool modal = false;           // defined modal, or shown modally
    std::uint64_t serial = 0;     // unique per creation; later windows have larger serials
    std::vector<ControlState> controls;  // in definition order
    std::unordered_map<std::string, std::size_t> index;  // control name -> position

    const ControlState* control(const std::string& name) const;
    ControlState* control(const std::string& name);
};

// Whether a control placed at rect lies wholly outside a container of the given size.
bool OutsideContainer(const Rect& rect, int containerWidth, int containerHeight);

class WindowModel {
public:
    explicit WindowModel(std::vector<WindowDef> definitions);
    WindowModel(const WindowModel&) = delete;
    WindowModel& operator=(const WindowModel&) = delete;

    // Definitions never change: no lock needed. nullptr when unknown.
    const WindowDef* definition(const std::string& win) const;
    const std::vector<WindowDef>& definitions() const { return definitions_; }
    // The menu with this heading in a window's definition; nullptr when it has none.
    const MenuDef* menu(const std::string& win, const std::string& heading) const;

    // --- Lifecycle (the Ui, on the window thread) ---
    // Builds the window from its definition. Returns its serial, or 0 when the window is
    // unknown or already exists.
    std::uint64_t create(const std::string& win);
    bool remove(const std::string& win);
    bool setWindowVisible(const std::string& win, bool visible);  // true when it changed
    void setWindowModal(const std::string& win, bool modal);
    // A fresh number from the sequence window serials come from (orders windows and blockers).
    std::uint64_t takeSerial();

    // --- Snapshots ---
    bool exists(const std::string& win) const;
    std::uint64_t serial(const std::string& win) const;  // 0 when absent
    bool windowVisible(const std::string& win) const;
    std::optional<WindowState> window(const std::string& win) const;
    std::vector<WindowState> windows() const;  // in creation order, controls left out
    std::optional<ControlState> control(const std::string& win, const std::string& ctl) const;

    // --- Property access: f runs on the control under the lock. False when absent. ---
    template <class F>
    bool read(const std::string& win, const std::string& ctl, F&& f) const {
        std::lock_guard lock(mutex_);
        const ControlState* c = find(win, ctl);
        if (!c) return false;
        f(*c);
        return true;
    }
    template <class F>
    bool write(const std::string& win, const std::string& ctl, F&& f) {
        std::lock_guard lock(mutex_);
        ControlState* c = find(win, ctl);
        if (!c) return false;
        f(*c);
        return true;
    }

private:
    const ControlState* find(const std::string& win, const std::string& ctl) const;
    ControlState* find(const std::string& win, const std::string& ctl);
    WindowState build(const WindowDef& def) const;

    const std::vector<WindowDef> definitions_;
    mutable std::mutex mutex_;
    std::map<std::string, WindowState> windows_;
    std::uint64_t nextSerial_ = 1;
};

}  // namespace corvale::gui
