// Registering the tandem device bundle with the ReWire system: a symbolic link to the
// bundle in each ReWire folder of the user's and the system's data folders.
#pragma once

#include <string>

namespace adtandem {

// No link could be made.
constexpr long kRegisterFailed = 666;

// Links "<folder>/<name> Rewire Device" to the bundle in every ReWire folder that
// exists: kReWireOK when a link was made, kReWireAlreadyRegistered when one to the
// bundle was there, else kRegisterFailed. Only a symbolic link found at that path is
// replaced: a file or folder there is someone's own and stays.
long register_device(const std::string &bundle, const std::string &name);

}  // namespace adtandem
