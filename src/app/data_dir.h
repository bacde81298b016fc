#pragma once
// Where the program finds its data (scenes, templates, assets): beside itself, so that an
// installed or a moved program runs. In order:
//   <program's folder>/../share/games/hive-isles   (an install: games/ and share/ under one prefix)
//   <program's folder>/data                  (a folder carried around whole)
//   the source tree's data/                  (only for the program in the build folder it was built in)
// A folder counts when it holds scenes/build.json.
#include <string>

namespace hive {

// The data folder, or "" with the places looked at in whyNot.
std::string FindDataDir(std::string& whyNot);

}  // namespace hive
