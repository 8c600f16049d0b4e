#pragma once
// What a run takes from the main window: the options as its flags and controls stand when the
// run starts (handed to the core as plain data), and a run context on its progress bar, the
// event pump and its cancel flag.
#include <memory>
#include <string>

#include "engine/fieldstructure.h"
#include "engine/options.h"
#include "engine/runcontext.h"

namespace db {
class DBSERVER;
}

namespace ui {

class DTAMIRVANO;

engine::Options readOptions(const DTAMIRVANO& window);
std::unique_ptr<engine::RunContext> makeWindowRunContext(DTAMIRVANO& window);

// What keeps a new dBase table from holding `fields`, as ": " and the message that says it
// (to follow the message of the failed creation); "" when that is not the reason.
std::string refusalText(const DTAMIRVANO& window, const engine::FieldStructure& fields);

// Message 132 for the output `shown` in a sticky folder that the user may not replace.
std::string stickyText(const DTAMIRVANO& window, const std::string& shown, const std::string& folder);

// Makes the file in which a new output is written before it takes the place of `target` (links
// followed; the file the run's hold made, or the old output it replaces), held by the run's
// files (engine::prepareReplacement). Where the user could not replace the file in place the
// reason is told, naming `shown` (the output as the user named it) or the folder, and the
// result is "".
std::string makeReplacement(DTAMIRVANO& window, const std::string& target, const std::string& shown);

// Message 67 for a table whose header counts more records than the file holds whole; ""
// for a sound table.
std::string damagedTableText(const DTAMIRVANO& window, db::DBSERVER& table);

}  // namespace ui
