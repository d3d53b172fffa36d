#pragma once
// Which event of which control starts which operation.

namespace corvale::shell {
class App;
}

namespace corvale::ui {

// Binds every event of the client's windows to its operation. Call once, before the window
// thread runs.
void BindClientEvents(shell::App& app);

}  // namespace corvale::ui
