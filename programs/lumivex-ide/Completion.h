#pragma once
// What the shell offers to complete a line with, from the table of commands and what
// the IDE shows now.

#include <string>
#include <string_view>
#include <vector>

namespace LumivexIde {

class TRunner;

// What the line typed so far may complete to, whole lines in order: command words,
// then the arguments that a row's completion names (the IDE's watch expressions, menu
// and modifier captions, tool buttons, keywords, commands for help, the package
// folder's modules, locales, file names).
std::vector<std::string> Completions(const TRunner& Runner, std::string_view Line);

} // namespace LumivexIde
