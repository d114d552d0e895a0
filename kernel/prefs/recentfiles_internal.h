// The recent lists for the application's menus, which list them.
#pragma once

#include <string>
#include <vector>

namespace ruv_recent {

// The full paths of the recent files (or projects), most recent first.
std::vector<std::string> paths(bool projects);

}  // namespace ruv_recent
