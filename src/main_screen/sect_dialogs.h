#pragma once

// The sect's dialogs on the main screen: the detail overview, the rank upgrade, the new
// department notice and the death notice.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "main_screen/main_screen_host.h"
#include "sect/department_split_rules.h"

namespace veltmar::main_screen {
class MainScreen;
}

namespace veltmar::main_screen {

void open_sect_detail_dialog(main_screen::MainScreenHost& host);
// `on_upgraded` runs after a climb (the caller shows its rewards and the main screen).
void open_sect_upgrade_dialog(main_screen::MainScreenHost& host,
                              std::function<void(const Dict& rewards)> on_upgraded = {});
void open_department_unlock_dialog(main_screen::MainScreenHost& host,
                                   const std::vector<std::string>& departments,
                                   const std::string& split_parent,
                                   std::function<void()> on_closed = {});

// Opens the first queued notice; confirming it opens the next, and the last one rebuilds
// the main screen.
void open_next_department_unlock_dialog(main_screen::MainScreenHost& host,
                                        std::deque<sect::DepartmentUnlockNotice>& queue,
                                        std::function<void()> rebuild_main_screen);

// True while a death notice is being opened.
bool death_notice_opening(const main_screen::MainScreen& screen);
// Pans to the first pending dead person's card and then shows the notice; the person
// leaves the saved list only once the popup is up. Returns whether it started.
bool open_next_lifespan_death_notice(main_screen::MainScreenHost& host,
                                     main_screen::MainScreen& screen);

}  // namespace veltmar::main_screen
