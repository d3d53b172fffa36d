#pragma once
// Window definitions: the static description of a window, its controls and its pop-up menus.
// The window model builds live windows from these; the ui/ folder holds the client's and the
// companion's definitions. Names and texts here are UTF-8 source literals; the model converts
// texts to GBK once, when it creates a window.

#include <string>
#include <vector>

namespace corvale::gui {

enum class ControlKind {
    Edit,
    Label,
    Button,
    CheckBox,
    ComboBox,
    ListBox,
    Tab,
    Timer,
    HtmlView,
    ProgressBar,
};

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct ControlDef {
    std::string name;  // as the window definitions name it: "编辑框1", "日志编辑框", ...
    ControlKind kind = ControlKind::Label;
    Rect rect;          // design position, relative to the window or to the tab control
    std::string text;   // initial text or caption
    bool visible = true;  // false: marked invisible (placement outside the container hides too)
    bool enabled = true;
    bool readOnly = false;
    bool password = false;  // edit box shown masked with "*"
    bool multiLine = false;
    bool hScroll = false;
    bool vScroll = false;
    int interval = 0;  // timers: milliseconds, 0 = stopped
    std::vector<std::string> items;  // list/combo initial items (data 0); tab: page captions
    int selection = -1;              // list/combo initial selection
    std::string tab;                 // name of the tab control holding it ("" = on the window)
    int tabPage = -1;                // page index on that tab control
    // The button that Enter presses while this control has the keyboard focus ("" = the
    // window's default button).
    std::string defaultButton;
    bool mouseTransparent = false;  // the mouse reaches what lies beneath (a transparent label)
};

struct MenuDef {
    std::string heading;             // "菜单", "文件", "目录", "搜索"
    std::string owner;               // the control it pops up on
    bool onRelease = false;          // right button released (true) or pressed (false)
    std::vector<std::string> items;  // captions in order
    std::string deleteKeyItem;       // the item the Delete key chooses on the owner ("" = none)
};

struct WindowDef {
    std::string name;   // driver name: "main", "login", ...
    std::string title;
    int width = 0;      // design size of the client area
    int height = 0;
    bool modal = false;
    std::string defaultButton;  // the button Enter presses ("" = none)
    bool escapeCloses = false;  // Escape closes it as its close box does
    std::vector<ControlDef> controls;
    std::vector<MenuDef> menus;
};

}  // namespace corvale::gui
